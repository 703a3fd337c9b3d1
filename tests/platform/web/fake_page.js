// The page as the window layer's worker port sees it, for programs that node runs: it keeps
// what the layer posts and has no events to give, so a test that would wait for the user
// fails at once instead of hanging.
Module.eggPort = {
    current: {},
    posted: [],
    nextEvent: async () => {
        throw new Error('the fake page has no events to give');
    },
    // No one asks to stop a draw.
    stopWaiting: async () => false,
    post: (message) => {
        Module.eggPort.posted.push(message);
    },
};
