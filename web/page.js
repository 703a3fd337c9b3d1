// The page's main thread: the document that shows the window and its dialogs. The program
// runs in a worker (egg-worker.js); this side only passes the user's input on as events and
// applies what the program sends back, in order, so that the page never waits for a draw.
'use strict';

const kEvent = {start: 1, command: 2, key: 3, resize: 4, close: 5};
const kKey = {enter: 1, escape: 2};
const kDialogFont = '11px "DejaVu Sans", sans-serif';

const canvas = document.getElementById('picture');
const client = document.getElementById('client');
const caption = document.getElementById('caption');
const notice = document.getElementById('notice');
const worker = new Worker('egg-worker.js');
let keys = [];  // {ctrl, shift, alt, key, id} from the program's key table
const openDialogs = new Map();  // serial -> {element, controls}

function send(event) {
    worker.postMessage(event);
}

// The dialog manager's base units for the dialog font: the rounded average width of the 52
// letters, and the font's height.
function baseUnits() {
    const context = document.createElement('canvas').getContext('2d');
    context.font = kDialogFont;
    const metrics = context.measureText('ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz');
    const letters = Math.round(metrics.width);
    const height = Math.round(metrics.fontBoundingBoxAscent + metrics.fontBoundingBoxDescent);
    return {baseX: Math.floor((Math.floor(letters / 26) + 1) / 2), baseY: height || 13};
}

function clientSize() {
    return {width: Math.max(0, client.clientWidth), height: Math.max(0, client.clientHeight)};
}

function showNotice(text) {
    notice.textContent = text;
    notice.hidden = false;
}

// ---- The window: menu, keys, client area ----

function commandButton(parent, text, id) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = text;
    button.dataset.command = id;
    button.addEventListener('click', () => send({kind: kEvent.command, id}));
    parent.appendChild(button);
    return button;
}

function parseKeys(text) {
    const parts = text.split('+');
    return {
        key: parts.pop().toLowerCase(),
        ctrl: parts.includes('Ctrl'),
        shift: parts.includes('Shift'),
        alt: parts.includes('Alt'),
    };
}

function onMenu(message) {
    const menu = document.getElementById('menu');
    menu.replaceChildren();
    for (const item of message.items) {
        commandButton(menu, item.text, item.id).setAttribute('role', 'menuitem');
    }
}

// The commands on the picture: its buttons and its keys.
function onPictureCommands(message) {
    const tools = document.getElementById('tools');
    tools.replaceChildren();
    for (const item of message.picture) {
        commandButton(tools, item.text, item.id);
    }
    keys = message.keys.map(k => ({...parseKeys(k.keys), id: k.id}));
}

document.addEventListener('keydown', event => {
    // While a dialog is open its fields keep the keys for themselves.
    if (openDialogs.size > 0) {
        return;
    }
    const found = keys.find(k => k.key === event.key.toLowerCase() && k.ctrl === event.ctrlKey &&
                                 k.shift === event.shiftKey && k.alt === event.altKey);
    if (found) {
        event.preventDefault();
        send({kind: kEvent.command, id: found.id});
    }
});

// A new size of the client area blanks the canvas at once; the program's picture follows.
new ResizeObserver(() => {
    const size = clientSize();
    if (size.width !== canvas.width || size.height !== canvas.height) {
        canvas.width = size.width;
        canvas.height = size.height;
        blank();
        send({kind: kEvent.resize, ...size});
    }
}).observe(client);

function blank() {
    const context = canvas.getContext('2d');
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
}

function onPicture(message) {
    if (message.width === 0 || message.height === 0) {
        return;
    }
    const pixels = new Uint8ClampedArray(message.bytes);
    canvas.getContext('2d').putImageData(new ImageData(pixels, message.width, message.height), 0, 0);
}

function onCaption(message) {
    document.title = message.text;
    caption.textContent = message.text;
}

// ---- Dialogs and message boxes ----

function place(element, rect) {
    element.style.left = `${rect.x}px`;
    element.style.top = `${rect.y}px`;
    element.style.width = `${rect.width}px`;
    element.style.height = `${rect.height}px`;
}

function controlElement(control, serial) {
    let element;
    switch (control.kind) {
        case 'static':
            element = document.createElement('div');
            element.textContent = control.text;
            break;
        case 'edit':
            element = document.createElement('input');
            element.type = 'text';
            element.value = control.text;
            element.spellcheck = false;
            element.autocomplete = 'off';
            break;
        case 'group': {
            element = document.createElement('fieldset');
            const legend = document.createElement('legend');
            legend.textContent = control.text;
            element.appendChild(legend);
            break;
        }
        case 'checkbox':
        case 'autocheckbox': {
            element = document.createElement('label');
            element.className = 'check';
            const box = document.createElement('input');
            box.type = 'checkbox';
            box.checked = control.checked;
            box.dataset.control = control.id;
            box.tabIndex = control.tabStop ? 0 : -1;
            // A plain check box keeps its mark until the program sets it.
            box.addEventListener('click', event => {
                if (control.kind === 'checkbox') {
                    event.preventDefault();
                }
                sendFromDialog(serial, {kind: kEvent.command, id: control.id});
            });
            element.append(box, document.createTextNode(control.text));
            place(element, control);
            return element;
        }
        default:
            element = document.createElement('button');
            element.type = 'button';
            element.textContent = control.text;
            if (control.kind === 'default') {
                element.className = 'default';
            }
            element.addEventListener(
                'click', () => sendFromDialog(serial, {kind: kEvent.command, id: control.id}));
    }
    element.dataset.control = control.id;
    if (control.kind === 'edit' || control.kind === 'button' || control.kind === 'default') {
        element.tabIndex = control.tabStop ? 0 : -1;
    }
    place(element, control);
    return element;
}

// Every event from a dialog carries the texts of its fields as they are now.
function sendFromDialog(serial, event) {
    const open = openDialogs.get(serial);
    const texts = [];
    if (open) {
        for (const field of open.element.querySelectorAll('input[type=text]')) {
            texts.push([Number(field.dataset.control), field.value]);
        }
    }
    send({...event, dialog: serial, texts});
}

function titleBar(text, onClose) {
    const bar = document.createElement('div');
    bar.className = 'title';
    const label = document.createElement('span');
    label.textContent = text;
    const close = document.createElement('button');
    close.type = 'button';
    close.textContent = '\u00d7';
    close.tabIndex = -1;
    close.setAttribute('aria-label', 'Close');
    close.addEventListener('click', onClose);
    bar.append(label, close);
    return bar;
}

function onDialog(message) {
    const serial = message.serial;
    const element = document.createElement('dialog');
    element.className = 'egg';
    element.dataset.serial = serial;
    element.setAttribute('aria-label', message.caption);
    const body = document.createElement('div');
    body.className = 'body';
    body.style.width = `${message.width}px`;
    body.style.height = `${message.height}px`;
    for (const control of message.controls) {
        body.appendChild(controlElement(control, serial));
    }
    element.append(titleBar(message.caption,
                            () => sendFromDialog(serial, {kind: kEvent.close, id: serial})),
                   body);
    element.addEventListener('cancel', event => event.preventDefault());
    element.addEventListener('keydown', event => {
        if (event.key !== 'Enter' && event.key !== 'Escape') {
            return;
        }
        event.preventDefault();
        event.stopPropagation();
        const focus = Number(document.activeElement?.dataset?.control || 0);
        sendFromDialog(serial, {kind: kEvent.key, key: event.key === 'Enter' ? kKey.enter : kKey.escape, focus});
    });
    // The template's position counts from the client area's top left corner.
    const origin = message.overClient ? client.getBoundingClientRect() : {left: 0, top: 0};
    element.style.left = `${origin.left + message.x}px`;
    element.style.top = `${origin.top + message.y}px`;
    document.body.appendChild(element);
    openDialogs.set(serial, {element});
    element.showModal();
}

function dialogControl(message) {
    const open = openDialogs.get(message.serial);
    return open ? open.element.querySelector(`[data-control="${message.id}"]`) : null;
}

function onControlText(message) {
    const control = dialogControl(message);
    if (!control) {
        return;
    }
    if (control instanceof HTMLInputElement) {
        control.value = message.text;
    } else if (control instanceof HTMLFieldSetElement) {
        control.querySelector('legend').textContent = message.text;
    } else {
        control.textContent = message.text;
    }
}

function onCheck(message) {
    const control = dialogControl(message);
    if (control instanceof HTMLInputElement) {
        control.checked = message.checked;
    }
}

function closeDialog(serial) {
    const open = openDialogs.get(serial);
    if (open) {
        openDialogs.delete(serial);
        open.element.close();
        open.element.remove();
    }
}

const kIcons = {stop: '\u00d7', question: '?', warning: '!', information: 'i'};

function onMessageBox(message) {
    const serial = message.serial;
    const element = document.createElement('dialog');
    element.className = 'egg message';
    element.dataset.serial = serial;
    element.setAttribute('role', 'alertdialog');
    element.setAttribute('aria-label', message.caption);
    const done = () => {
        closeDialog(serial);
        send({kind: kEvent.close, id: serial, dialog: serial});
    };
    const body = document.createElement('div');
    body.className = 'body';
    if (kIcons[message.icon]) {
        const icon = document.createElement('span');
        icon.className = `icon ${message.icon}`;
        icon.textContent = kIcons[message.icon];
        body.appendChild(icon);
    }
    const text = document.createElement('span');
    text.className = 'text';
    text.textContent = message.text;
    body.appendChild(text);
    const buttons = document.createElement('div');
    buttons.className = 'buttons';
    const ok = document.createElement('button');
    ok.type = 'button';
    ok.textContent = 'OK';
    ok.addEventListener('click', done);
    buttons.appendChild(ok);
    element.append(titleBar(message.caption, done), body, buttons);
    element.addEventListener('cancel', event => {
        event.preventDefault();
        done();
    });
    document.body.appendChild(element);
    openDialogs.set(serial, {element});
    element.showModal();
    // Centred over the page, as a box over its owner.
    const rect = element.getBoundingClientRect();
    element.style.left = `${Math.max(0, (window.innerWidth - rect.width) / 2)}px`;
    element.style.top = `${Math.max(0, (window.innerHeight - rect.height) / 3)}px`;
    ok.focus();
}

// ---- What the picture commands hand over ----

function pngBlob(message) {
    return new Blob([message.bytes], {type: 'image/png'});
}

function onDownload(message) {
    const anchor = document.createElement('a');
    anchor.href = URL.createObjectURL(pngBlob(message));
    anchor.download = message.name;
    document.body.appendChild(anchor);
    anchor.click();
    anchor.remove();
    setTimeout(() => URL.revokeObjectURL(anchor.href), 60000);
}

function toClipboard(write, what) {
    write().catch(error => showNotice(`The ${what} could not be copied: ${error.message}`));
}

function onLink(message) {
    const url = new URL(location.href);
    url.search = message.query;
    url.hash = '';
    const link = document.getElementById('link');
    link.href = url.href;
    link.textContent = url.href;
    document.getElementById('link-line').hidden = false;
    toClipboard(() => navigator.clipboard.writeText(url.href), 'link');
}

const handlers = {
    menu: onMenu,
    pictureCommands: onPictureCommands,
    caption: onCaption,
    picture: onPicture,
    notice: message => showNotice(message.text),
    dialog: onDialog,
    dialogEnd: message => closeDialog(message.serial),
    controlText: onControlText,
    check: onCheck,
    messageBox: onMessageBox,
    download: onDownload,
    clipboardImage: message => toClipboard(
        () => navigator.clipboard.write([new ClipboardItem({'image/png': pngBlob(message)})]),
        'picture'),
    clipboardText: message => toClipboard(() => navigator.clipboard.writeText(message.text), 'text'),
    link: onLink,
    ready: () => document.documentElement.dataset.ready = 'true',
    ended: message => showNotice(`The program ended with exit code ${message.code}.`),
};

worker.addEventListener('message', event => {
    const handler = handlers[event.data.type];
    if (handler) {
        handler(event.data);
    }
});
worker.addEventListener('error', event => showNotice(`The program failed: ${event.message}`));

// The link's settings go to the program as they came, name and value.
const query = [...new URLSearchParams(location.search)];
const size = clientSize();
canvas.width = size.width;
canvas.height = size.height;
blank();
send({kind: kEvent.start, ...size, ...baseUnits(), query});
