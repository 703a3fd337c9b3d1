// The page and its worker as the window layer's worker port sees them, for programs that node
// runs. It keeps what the layer posts and models what the page's document would hold from it
// (site/page.js): the menu, the picture's commands, the caption, the canvas's pixels, the
// clipboard, the downloads, and the open dialogs, message boxes and save dialogs with their
// controls' texts, checks and the focus. A user's action (Module.eggPage, which the drivers in
// tests/dialogs/web and tests/platform/web call) changes the document as the browser would and
// queues the events page.js sends for it, in its shapes, which are checked against
// site/messages.js as the worker checks them; the worker's own rules (a Stop taken between
// chunks, a window command dropped while a draw runs) are kept too. An event is given only when
// one is queued: a loop that would wait for the user with none fails at once instead of
// hanging. (Written for the build's own minifier, which takes neither spread objects nor
// optional chaining.)
'use strict';

(() => {
    const kIdOk = 1;
    const kFocusable = ['edit', 'button', 'default', 'checkbox', 'autocheckbox'];
    const queue = [];
    let stopAsked = false;
    let drawRuns = false;

    const page = {
        menu: [],
        picture: [],  // the picture's buttons
        keys: [],     // the program's keys
        caption: '',
        canvas: {width: 0, height: 0, rgba: new Uint8Array(0)},
        clipboard: {text: null, image: null},
        downloads: [],
        notices: [],
        // The dialogs, message boxes and save dialogs open, the topmost last, each
        // {serial, kind: 'dialog' | 'messageBox' | 'saveAs', caption, ...}.
        open: [],
        // The element with the focus: {serial, id} for a dialog's control, {serial, button} for a
        // box's; null for none of them.
        focus: null,
        // All of a text field is selected, so that typing replaces it.
        selected: false,
    };

    function send(event) {
        const fault = eggMessageFault(kEggEvents, event.kind, event, false);
        if (fault) {
            throw new Error(`the fake page sent an event the program does not know: ${fault}`);
        }
        // egg-worker.js: a Stop is taken between chunks of a draw, and a command of the window
        // that came while a draw runs is dropped.
        if (event.kind === 'stop') {
            stopAsked = true;
            return;
        }
        if (drawRuns && event.kind === 'command' && event.dialog === undefined) {
            return;
        }
        queue.push(event);
    }

    function top() {
        return page.open.length > 0 ? page.open[page.open.length - 1] : null;
    }

    function openNamed(serial) {
        return page.open.find(open => open.serial === serial) || null;
    }

    // A control of an open dialog, or null.
    function controlIn(serial, id) {
        const open = openNamed(serial);
        return open && open.controls ? open.controls.find(c => c.id === id) || null : null;
    }

    // A field's value, null where it is not there.
    function valueOf(object, name) {
        return object && object[name] !== undefined ? object[name] : null;
    }

    function close(serial) {
        page.open = page.open.filter(open => open.serial !== serial);
        if (page.focus && page.focus.serial === serial) {
            page.focus = null;
        }
        // The focus goes back to where it was in the box or dialog below, as showModal's does.
        const below = top();
        if (below && below.lastFocus) {
            page.focus = below.lastFocus;
        }
    }

    function focusOn(open, target) {
        if (page.focus && page.focus.serial !== open.serial) {
            const previous = openNamed(page.focus.serial);
            if (previous) {
                previous.lastFocus = page.focus;
            }
        }
        page.focus = target;
        open.lastFocus = target;
        page.selected = false;
    }

    // A dialog's control, and whether the user can reach it: only the topmost window is not
    // inert while a modal one is shown.
    function controlOf(id) {
        const open = top();
        if (!open || open.kind !== 'dialog') {
            throw new Error(`no dialog on top to find control ${id} in`);
        }
        const control = open.controls.find(c => c.id === id);
        if (!control) {
            throw new Error(`no control ${id} in the dialog on top`);
        }
        return {open, control};
    }

    // What page.js's sendFromDialog adds: the fields' texts as they are now.
    function sendFromDialog(open, kind, fields) {
        const texts = open.controls.filter(c => c.kind === 'edit').map(c => [c.id, c.text]);
        send(Object.assign({kind}, fields, {dialog: open.serial, texts}));
    }

    // The click event of a control, which a mouse click and the space bar on a button give.
    function clickControl(open, control) {
        switch (control.kind) {
            case 'checkbox':
            case 'autocheckbox':
                // A plain check box keeps its mark until the program sets it.
                if (control.kind === 'autocheckbox') {
                    control.checked = !control.checked;
                }
                sendFromDialog(open, 'command', {id: control.id});
                return;
            case 'button':
            case 'default':
                sendFromDialog(open, 'command', {id: control.id});
                return;
            default:
                return;
        }
    }

    function closeBox(open) {
        close(open.serial);
        send({kind: 'close', id: open.serial, dialog: open.serial});
    }

    // A message box's or save dialog's button, by its text.
    function pressBoxButton(open, button) {
        if (open.kind === 'messageBox') {
            if (button === 'OK' && open.cancel) {
                close(open.serial);
                send({kind: 'command', id: kIdOk, dialog: open.serial});
            } else {
                closeBox(open);
            }
            return;
        }
        if (button === 'Save') {
            close(open.serial);
            send({kind: 'command', id: kIdOk, dialog: open.serial, texts: [[0, open.chosen]]});
        } else {
            closeBox(open);
        }
    }

    function focusedControl(open) {
        if (!page.focus || page.focus.serial !== open.serial || page.focus.id === undefined) {
            return null;
        }
        return open.controls.find(c => c.id === page.focus.id) || null;
    }

    function fitsCanvas(message) {
        return message.width === page.canvas.width && message.height === page.canvas.height &&
               message.columns > 0 && message.rows > 0;
    }

    function blank(width, height) {
        page.canvas = {width, height, rgba: new Uint8Array(width * height * 4)};
        for (let i = 3; i < page.canvas.rgba.length; i += 4) {
            page.canvas.rgba[i] = 255;
        }
    }

    // What page.js does with each message of the program.
    const handlers = {
        menu: message => page.menu = message.items,
        pictureCommands: message => {
            page.picture = message.picture;
            page.keys = message.keys;
        },
        caption: message => page.caption = message.text,
        picture: (message, bytes) => {
            if (!fitsCanvas(message)) {
                return;
            }
            const source = new Uint8Array(bytes);
            for (let row = 0; row < message.rows; ++row) {
                const at = ((message.top + row) * page.canvas.width + message.left) * 4;
                page.canvas.rgba.set(source.subarray(row * message.columns * 4,
                                                     (row + 1) * message.columns * 4), at);
            }
        },
        fill: message => {
            if (!fitsCanvas(message)) {
                return;
            }
            const rgb = [message.colour >> 16 & 255, message.colour >> 8 & 255, message.colour & 255, 255];
            for (let y = message.top; y < message.top + message.rows; ++y) {
                for (let x = message.left; x < message.left + message.columns; ++x) {
                    page.canvas.rgba.set(rgb, (y * page.canvas.width + x) * 4);
                }
            }
        },
        notice: message => page.notices.push(message.text),
        dialog: message => {
            const open = {
                serial: message.serial,
                kind: 'dialog',
                caption: message.caption,
                overClient: message.overClient,
                controls: message.controls.map(c => Object.assign({}, c)),
            };
            page.open.push(open);
            // As the dialog manager does: the focus on the first control that takes it, its text
            // selected, so that typing replaces it.
            const first = open.controls.find(c => kFocusable.includes(c.kind) && c.tabStop);
            if (first) {
                focusOn(open, {serial: open.serial, id: first.id});
                page.selected = first.kind === 'edit';
            }
        },
        dialogEnd: message => close(message.serial),
        controlText: message => {
            const control = controlIn(message.serial, message.id);
            if (control) {
                control.text = message.text;
            }
        },
        check: message => {
            const control = controlIn(message.serial, message.id);
            if (control && (control.kind === 'checkbox' || control.kind === 'autocheckbox')) {
                control.checked = message.checked;
            }
        },
        messageBox: message => {
            const open = Object.assign({}, message, {kind: 'messageBox'});
            page.open.push(open);
            focusOn(open, {serial: open.serial, button: 'OK'});
        },
        saveAs: message => {
            const open = Object.assign({}, message, {
                kind: 'saveAs',
                chosen: message.types.length > 0 ? message.types[0].extension : '',
            });
            page.open.push(open);
            focusOn(open, {serial: open.serial, button: 'select'});
        },
        download: (message, bytes) => page.downloads.push({name: message.name, mediaType: message.mediaType,
                                                           bytes: new Uint8Array(bytes)}),
        // The browser's clipboard holds one thing: an image replaces a text, and the other way.
        clipboardImage: (message, bytes) => page.clipboard = {
            text: null,
            image: {width: message.width, height: message.height, rgba: new Uint8Array(bytes)},
        },
        clipboardText: message => page.clipboard = {text: message.text, image: null},
        // The page's own address with the link's query.
        link: message => page.clipboard = {text: `?${message.query}`, image: null},
        drawing: () => drawRuns = true,
        progress: () => {},
        drawEnd: () => drawRuns = false,
        loading: () => {},
        ready: () => {},
        ended: () => {},
    };

    // The user's actions, and what the document shows, for the drivers.
    Module.eggPage = {
        page,
        queued: () => queue.length,

        // ---- The window ----
        menuCount: () => page.menu.length,
        menuText: index => page.menu[index].text,
        pictureCount: () => page.picture.length,
        pictureText: index => page.picture[index].text,
        pictureId: index => page.picture[index].id,
        // The key of the program's key table for a command: its name, and its modifiers as
        // bits (1 Ctrl, 2 Shift, 4 Alt); "" for none.
        keyOf: id => {
            const key = page.keys.find(k => k.id === id);
            return key ? key.key : '';
        },
        keyModifiersOf: id => {
            const key = page.keys.find(k => k.id === id);
            return key ? (key.ctrl ? 1 : 0) | (key.shift ? 2 : 0) | (key.alt ? 4 : 0) : 0;
        },
        drawRuns: () => drawRuns,
        caption: () => page.caption,
        canvasWidth: () => page.canvas.width,
        canvasHeight: () => page.canvas.height,
        canvasRgba: () => page.canvas.rgba,
        clearClipboard: () => page.clipboard = {text: null, image: null},
        clipboardHasText: () => page.clipboard.text !== null,
        clipboardText: () => page.clipboard.text,
        clipboardHasImage: () => page.clipboard.image !== null,
        clipboardWidth: () => page.clipboard.image.width,
        clipboardHeight: () => page.clipboard.image.height,
        clipboardRgba: () => page.clipboard.image.rgba,
        downloads: () => page.downloads.length,
        downloadField: (index, name) => page.downloads[index][name],
        clearDownloads: () => page.downloads = [],
        // The window's commands take clicks and keys only while no dialog is open (the rest of
        // the document is inert under one) and no draw runs (page.js disables them then).
        takesInput: () => page.open.length === 0,
        start: (width, height) => {
            blank(width, height);
        },
        chooseMenuItem: index => {
            if (page.open.length === 0 && !drawRuns && index < page.menu.length) {
                send({kind: 'command', id: page.menu[index].id});
            }
        },
        choosePictureCommand: id => {
            if (page.open.length === 0 && !drawRuns && page.picture.some(item => item.id === id)) {
                send({kind: 'command', id});
            }
        },
        // A key with its modifiers as KeyboardEvent gives them, on the document.
        pressKey: (key, ctrl, shift, alt) => {
            const found = page.keys.find(k => k.key === key.toLowerCase() && k.ctrl === ctrl &&
                                              k.shift === shift && k.alt === alt);
            if (key === 'Escape' && drawRuns && page.open.length === 0) {
                send({kind: 'stop'});
                return;
            }
            if (found && page.open.length === 0 && !drawRuns) {
                send({kind: 'command', id: found.id});
            }
        },
        // The Stop beside the progress of a draw.
        stop: () => send({kind: 'stop'}),
        resize: (width, height) => {
            if (width !== page.canvas.width || height !== page.canvas.height) {
                blank(width, height);
                send({kind: 'resize', width, height});
            }
        },

        // An event that no loop acts on, a key from no dialog: it lets a waiting loop look at
        // its state again, as the drivers' steps are played between the user's events.
        nudge: () => send({kind: 'key', key: 0, focus: 0, dialog: 0, texts: []}),

        // ---- The topmost dialog or box ----
        topSerial: () => top() ? top().serial : 0,
        // A field of an open dialog or box ('caption', 'text', 'icon', 'cancel', 'overClient'),
        // of one of its controls ('text', 'checked', 'kind'), null where there is none.
        openField: (serial, name) => valueOf(openNamed(serial), name),
        controlField: (serial, id, name) =>
            valueOf(controlIn(serial, id), name),
        // The serial of the dialog or box under this one, 0 for none.
        below: serial => {
            const at = page.open.findIndex(open => open.serial === serial);
            return at > 0 ? page.open[at - 1].serial : 0;
        },
        // The control of this dialog with the focus, 0 for none.
        focusIn: serial => page.focus && page.focus.serial === serial && page.focus.id ? page.focus.id : 0,
        // Closes the boxes over this dialog from the topmost down, as their close buttons do,
        // and tells what each said.
        closeBoxesOver: serial => {
            const closed = [];
            for (let at = page.open.length - 1; at >= 0 && page.open[at].serial !== serial; --at) {
                closed.push(page.open[at].text || page.open[at].caption);
                closeBox(page.open[at]);
            }
            return closed.join('\n');
        },
        topKind: () => top() ? top().kind : '',
        isOpen: serial => openNamed(serial) !== null,
        click: id => {
            const {open, control} = controlOf(id);
            if (kFocusable.includes(control.kind)) {
                focusOn(open, {serial: open.serial, id});
            }
            clickControl(open, control);
        },
        // Clicks into the field, selects all its text and types over it.
        typeInto: (id, text) => {
            const {open, control} = controlOf(id);
            if (control.kind !== 'edit') {
                throw new Error(`control ${id} is no text field`);
            }
            focusOn(open, {serial: open.serial, id});
            control.text = text;
        },
        // As Tab or a click would; a text field focused so holds its text selected.
        focusOn: id => {
            const {open, control} = controlOf(id);
            if (!kFocusable.includes(control.kind)) {
                throw new Error(`control ${id} takes no focus`);
            }
            focusOn(open, {serial: open.serial, id});
            page.selected = control.kind === 'edit';
        },
        // Characters typed into the focused element: a field takes them over its selection;
        // anything else types nothing.
        typeKeys: text => {
            const open = top();
            const control = open && open.kind === 'dialog' ? focusedControl(open) : null;
            if (!control) {
                throw new Error('no focused control for the keys');
            }
            if (control.kind === 'edit') {
                control.text = page.selected ? text : control.text + text;
                page.selected = false;
            }
        },
        // Enter, Escape, Space or Tab, to the focused element of the topmost dialog or box.
        pressDialogKey: key => {
            const open = top();
            if (!open) {
                throw new Error('no dialog or box for the key');
            }
            if (open.kind === 'dialog') {
                const control = focusedControl(open);
                if (key === 'Enter' || key === 'Escape') {
                    sendFromDialog(open, 'key', {
                        key: key === 'Enter' ? kEggKeys.enter : kEggKeys.escape,
                        focus: control ? control.id : 0,
                    });
                } else if (key === ' ') {
                    if (control && control.kind === 'edit') {
                        Module.eggPage.typeKeys(' ');
                    } else if (control) {
                        clickControl(open, control);
                    }
                } else if (key === 'Tab') {
                    // The next tab stop in the document's order, which is the template's.
                    const stops = open.controls.filter(c => kFocusable.includes(c.kind) && c.tabStop);
                    if (stops.length > 0) {
                        const at = control ? stops.indexOf(control) : -1;
                        const next = stops[(at + 1) % stops.length];
                        focusOn(open, {serial: open.serial, id: next.id});
                        page.selected = next.kind === 'edit';
                    }
                }
                return;
            }
            // A box: Escape is the dialog element's cancel, Enter and Space the focused button's
            // click.
            if (key === 'Escape') {
                closeBox(open);
            } else if ((key === 'Enter' || key === ' ') && page.focus && page.focus.serial === open.serial) {
                pressBoxButton(open, page.focus.button === 'select' ? 'Save' : page.focus.button);
            }
        },
        // The close button of the topmost title bar.
        closeFromTitleBar: () => {
            const open = top();
            if (!open) {
                throw new Error('no dialog or box to close');
            }
            if (open.kind === 'dialog') {
                sendFromDialog(open, 'close', {id: open.serial});
            } else {
                closeBox(open);
            }
        },
        // A button of the topmost box: 'OK', 'Cancel', 'Save'.
        pressBoxButton: button => {
            const open = top();
            if (!open || open.kind === 'dialog') {
                throw new Error(`no box on top for its ${button}`);
            }
            pressBoxButton(open, button);
        },
        // The name of the type the topmost save dialog's list shows chosen.
        chosenTypeName: () => {
            const open = top();
            const type = open && open.kind === 'saveAs' ?
                         open.types.find(t => t.extension === open.chosen) : null;
            return type ? type.name : '';
        },
        offersType: extension => {
            const open = top();
            return Boolean(open && open.kind === 'saveAs' && open.types.some(t => t.extension === extension));
        },
        // The type chosen in the topmost save dialog's list, by its extension.
        chooseType: extension => {
            const open = top();
            if (!open || open.kind !== 'saveAs' || !open.types.some(t => t.extension === extension)) {
                throw new Error(`no type ${extension} to choose`);
            }
            open.chosen = extension;
        },
        // Puts the text into a field, as a paste would.
        putText: (serial, id, text) => {
            const control = controlIn(serial, id);
            if (!control || control.kind !== 'edit') {
                throw new Error(`no text field ${id}`);
            }
            control.text = text;
        },
    };

    Module.eggPort = {
        current: {},
        nextEvent: async () => {
            if (queue.length === 0) {
                throw new Error('the fake page has no events to give');
            }
            Module.eggPort.current = queue.shift();
        },
        stopWaiting: async () => {
            const asked = stopAsked;
            stopAsked = false;
            return asked;
        },
        post: (message, bytes) => {
            const fault = eggMessageFault(kEggMessages, message.type, message, Boolean(bytes));
            if (fault) {
                throw new Error(`the program sent a message the page does not know: ${fault}`);
            }
            handlers[message.type](message, bytes);
        },
    };
})();
