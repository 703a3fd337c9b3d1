// A drawing context as the client area it draws on sees it: what it has drawn can be put on
// the screen.
#pragma once

#include <vector>

class OpenContext {
public:
    virtual void Flush() = 0;

protected:
    ~OpenContext() = default;
};

// The drawing contexts open on one client area.
class OpenContexts {
public:
    void Opened(OpenContext *context) { contexts_.push_back(context); }
    // Returns whether no context is left open.
    bool Closed(OpenContext *context) {
        std::erase(contexts_, context);
        return contexts_.empty();
    }
    void FlushAll() const {
        for (OpenContext *context : contexts_) {
            context->Flush();
        }
    }
    bool empty() const { return contexts_.empty(); }

private:
    std::vector<OpenContext *> contexts_;
};
