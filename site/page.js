// The page's main thread: the document that shows the window and its dialogs. The program
// runs in a worker (egg-worker.js); this side only passes the user's input on as events and
// applies what the program sends back, in order, so that the page never waits for a draw.
// The messages both ways are those of messages.js.
'use strict';

const kProgramName = "Orbelin's Egg by Quellbrook";
const kDialogFont = '11px "DejaVu Sans", sans-serif';
// The longest notice shown whole; a longer one (a link's value can be any length) is cut.
const kNoticeLength = 400;

const canvas = document.getElementById('picture');
const client = document.getElementById('client');
const caption = document.getElementById('caption');
const progress = document.getElementById('progress');
const stopButton = document.getElementById('stop');
const notice = document.getElementById('notice');
let worker = null;
let keys = [];  // {ctrl, shift, alt, key, id} from the program's key table
const openDialogs = new Map();  // serial -> {element}
let ready = false;
let programForm = null;
// While a DRAW runs: when it began, and the ticking of the caption bar's clock.
let drawing = null;
// What the canvas shows, for its accessible name.
let shown = {query: null, unfinished: false};

function send(kind, fields = {}) {
    worker?.postMessage({kind, ...fields});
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

// The client area's size in whole pixels. The style sheet gives it a height that only the
// window's own size changes (see page.css), so this changes only when the window does.
function clientSize() {
    const rect = client.getBoundingClientRect();
    return {width: Math.max(0, Math.floor(rect.width)), height: Math.max(0, Math.floor(rect.height))};
}

function showNotice(text) {
    const shortened = text.length > kNoticeLength ? `${text.slice(0, kNoticeLength)}\u2026` : text;
    notice.querySelector('.text').textContent = shortened;
    notice.hidden = false;
}

notice.querySelector('button').addEventListener('click', () => notice.hidden = true);
document.querySelector('#link-line button').addEventListener(
    'click', () => document.getElementById('link-line').hidden = true);

// The page cannot go on: the message takes the place of the picture.
function showFailure(text) {
    const failure = document.getElementById('failure');
    failure.textContent = text;
    failure.hidden = false;
    document.getElementById('loading').hidden = true;
    document.documentElement.dataset.failed = 'true';
}

// ---- The window: menu, keys, client area ----

function commandButton(parent, text, id, role) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = text;
    button.dataset.command = id;
    button.disabled = !ready;
    if (role) {
        button.setAttribute('role', role);
    }
    button.addEventListener('click', () => send('command', {id}));
    parent.appendChild(button);
    return button;
}

// A row of buttons that the arrow keys walk, with one tab stop for the row: the one last
// focused.
function rovingRow(row) {
    const buttons = [...row.querySelectorAll('button')];
    buttons.forEach((button, i) => {
        button.tabIndex = i === 0 ? 0 : -1;
        button.addEventListener('focus', () => {
            for (const other of buttons) {
                other.tabIndex = other === button ? 0 : -1;
            }
        });
    });
    row.onkeydown = event => {
        const at = buttons.indexOf(document.activeElement);
        if (at < 0) {
            return;
        }
        const next = {ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0, End: buttons.length - 1}[event.key];
        if (next === undefined) {
            return;
        }
        event.preventDefault();
        buttons[(next + buttons.length) % buttons.length].focus();
    };
}

function onMenu(message) {
    const menu = document.getElementById('menu');
    menu.replaceChildren();
    for (const item of message.items) {
        commandButton(menu, item.text, item.id, 'menuitem');
    }
    rovingRow(menu);
}

// The commands on the picture: its buttons and its keys.
function onPictureCommands(message) {
    const tools = document.getElementById('tools');
    tools.replaceChildren();
    for (const item of message.picture) {
        commandButton(tools, item.text, item.id);
    }
    rovingRow(tools);
    keys = message.keys;
}

// Text the user has selected on the page, which Ctrl+C is for when there is some.
function hasSelection() {
    const active = document.activeElement;
    if (active instanceof HTMLInputElement && active.selectionStart !== active.selectionEnd) {
        return true;
    }
    const selection = window.getSelection();
    return selection !== null && !selection.isCollapsed && selection.toString() !== '';
}

document.addEventListener('keydown', event => {
    if (!ready) {
        return;
    }
    if (event.key === 'Escape' && drawing && openDialogs.size === 0) {
        event.preventDefault();
        stopDraw();
        return;
    }
    const found = keys.find(k => k.key === event.key.toLowerCase() && k.ctrl === event.ctrlKey &&
                                 k.shift === event.shiftKey && k.alt === event.altKey);
    if (!found) {
        return;
    }
    // A key the browser gives selected text (Ctrl+C) is the browser's while there is some.
    if (found.key === 'c' && hasSelection()) {
        return;
    }
    // The program's keys are its own, never the browser's (Save Page for Ctrl+S), also while
    // a dialog is open or a draw runs; the window takes them only when neither is.
    event.preventDefault();
    if (openDialogs.size === 0 && !drawing) {
        send('command', {id: found.id});
    }
});

// A new size of the client area blanks the canvas at once; the program's picture follows.
new ResizeObserver(() => {
    const size = clientSize();
    if (size.width !== canvas.width || size.height !== canvas.height) {
        canvas.width = size.width;
        canvas.height = size.height;
        blank();
        describeCanvas({query: null, unfinished: false});
        send('resize', size);
    }
}).observe(client);

function blank() {
    const context = canvas.getContext('2d');
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
}

// The canvas's accessible name says what it shows: the settings of the egg, or nothing.
function describeCanvas(what) {
    shown = what;
    const size = `${canvas.width} by ${canvas.height} pixels`;
    if (!what.query) {
        canvas.setAttribute('aria-label', `The picture, black, ${size}: no egg drawn on it`);
        return;
    }
    const settings = [...new URLSearchParams(what.query)].map(([name, value]) => `${name} ${value}`);
    canvas.setAttribute('aria-label', `The egg${what.unfinished ? ', unfinished,' : ''} with ` +
                                      `${settings.join(', ')}, ${size}`);
}

// Parts for a size the canvas no longer has are for a picture already replaced.
function fitsCanvas(message) {
    return message.width === canvas.width && message.height === canvas.height &&
           message.columns > 0 && message.rows > 0;
}

function onPicture(message) {
    if (fitsCanvas(message)) {
        const pixels = new Uint8ClampedArray(message.bytes);
        canvas.getContext('2d').putImageData(new ImageData(pixels, message.columns, message.rows),
                                             message.left, message.top);
    }
}

function onFill(message) {
    if (fitsCanvas(message)) {
        const context = canvas.getContext('2d');
        context.fillStyle = `#${message.colour.toString(16).padStart(6, '0')}`;
        context.fillRect(message.left, message.top, message.columns, message.rows);
    }
}

function onCaption(message) {
    document.title = message.text === kProgramName ? kProgramName : `${message.text} \u2013 ${kProgramName}`;
    caption.textContent = message.text;
}

// ---- A draw, and its Stop ----

// The caption bar's clock and how much of the grid is drawn.
function tick() {
    const seconds = Math.floor((performance.now() - drawing.start) / 1000);
    const time = `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
    progress.textContent = drawing.percent === null ? time : `${drawing.percent}% ${time}`;
}

function onProgress(message) {
    if (drawing) {
        drawing.percent = message.percent;
        tick();
    }
}

// The window's commands, which take no input while a draw runs: shown so, and dropped by the
// worker if one came before the page knew (see egg-worker.js).
function commandButtons() {
    return [...document.querySelectorAll('header button[data-command]')];
}

function onDrawing(message) {
    // The address names the picture drawn, for a reload, a bookmark or Back to draw it again.
    const url = new URL(location.href);
    url.search = message.query;
    history.replaceState(history.state, '', url.href);
    describeCanvas({query: message.query, unfinished: false});
    drawing = {start: performance.now(), clock: setInterval(tick, 1000), percent: null};
    tick();
    progress.hidden = false;
    stopButton.hidden = false;
    stopButton.disabled = false;
    canvas.classList.add('drawing');
    // The focus on a command that is disabled now goes to the Stop, the one control that works.
    const focused = commandButtons().includes(document.activeElement);
    for (const button of commandButtons()) {
        button.disabled = true;
    }
    if (focused) {
        stopButton.focus();
    }
}

function onDrawEnd(message) {
    if (drawing) {
        clearInterval(drawing.clock);
    }
    drawing = null;
    canvas.classList.remove('drawing');
    const lost = document.activeElement === stopButton || document.activeElement === document.body ||
                 document.activeElement === null;
    for (const button of commandButtons()) {
        button.disabled = false;
    }
    progress.hidden = true;
    stopButton.hidden = true;
    // The focus left with the Stop (or with the command disabled under it) comes back to the
    // menu, on the command it shows as its tab stop: DRAW unless another was used last.
    if (lost) {
        document.querySelector('#menu button[tabindex="0"]')?.focus();
    }
    // The program says what a stopped picture is, in its caption and a notice.
    if (message.stopped) {
        describeCanvas({query: shown.query, unfinished: true});
    }
}

function stopDraw() {
    stopButton.disabled = true;
    send('stop');
}

stopButton.addEventListener('click', stopDraw);

// ---- Dialogs and message boxes ----

function place(element, rect) {
    element.style.left = `${rect.x}px`;
    element.style.top = `${rect.y}px`;
    element.style.width = `${rect.width}px`;
    element.style.height = `${rect.height}px`;
}

// The label of an edit field: the text beside it on its left, as the eye pairs them.
function labelsOf(controls) {
    const labels = new Map();
    for (const edit of controls.filter(c => c.kind === 'edit')) {
        let best = null;
        for (const label of controls.filter(c => c.kind === 'static')) {
            const overlaps = label.y < edit.y + edit.height && edit.y < label.y + label.height;
            if (overlaps && label.x + label.width <= edit.x + 1 &&
                (!best || label.x + label.width > best.x + best.width)) {
                best = label;
            }
        }
        if (best && ![...labels.values()].includes(best)) {
            labels.set(edit.id, best);
        }
    }
    return labels;
}

function controlElement(control, serial, label) {
    let element;
    switch (control.kind) {
        case 'static':
            element = document.createElement(label ? 'label' : 'div');
            element.textContent = control.text;
            if (label) {
                element.htmlFor = `dialog-${serial}-${label}`;
            }
            break;
        case 'edit':
            element = document.createElement('input');
            element.type = 'text';
            element.id = `dialog-${serial}-${control.id}`;
            element.value = control.text;
            element.spellcheck = false;
            element.autocomplete = 'off';
            // The program's fields are numbers, with a sign and an exponent: a phone's keyboard
            // for numbers, but the text as typed.
            element.inputMode = 'decimal';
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
                sendFromDialog(serial, 'command', {id: control.id});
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
            element.addEventListener('click', () => sendFromDialog(serial, 'command', {id: control.id}));
    }
    element.dataset.control = control.id;
    element.dataset.kind = control.kind;
    if (control.kind === 'edit' || control.kind === 'button' || control.kind === 'default') {
        element.tabIndex = control.tabStop ? 0 : -1;
    }
    place(element, control);
    return element;
}

// Every event from a dialog carries the texts of its fields as they are now.
function sendFromDialog(serial, kind, fields) {
    const open = openDialogs.get(serial);
    const texts = [];
    if (open) {
        for (const field of open.element.querySelectorAll('input[type=text]')) {
            texts.push([Number(field.dataset.control), field.value]);
        }
    }
    send(kind, {...fields, dialog: serial, texts});
}

function titleBar(text, id, onClose) {
    const bar = document.createElement('div');
    bar.className = 'title';
    const label = document.createElement('span');
    label.id = id;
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

// A dialog wider than the screen, or on a screen for fingers, flows its controls in rows
// instead of placing them where the template does.
function flowsOnThisScreen(width) {
    return width + 16 > window.innerWidth || matchMedia('(pointer: coarse)').matches;
}

// A dialog element of the program's, named by its caption.
function dialogElement(serial, className, caption) {
    const element = document.createElement('dialog');
    element.className = className;
    element.dataset.serial = serial;
    element.setAttribute('aria-label', caption);
    return element;
}

function onDialog(message) {
    const serial = message.serial;
    const element = dialogElement(serial, 'egg', message.caption);
    const flowing = flowsOnThisScreen(message.width);
    element.classList.toggle('flow', flowing);
    const body = document.createElement('div');
    body.className = 'body';
    if (!flowing) {
        body.style.width = `${message.width}px`;
        body.style.height = `${message.height}px`;
    }
    // Each label goes just before its field: the order a screen reader and a flowing layout
    // read; the tab order, the fields' own, stays the template's.
    const labels = labelsOf(message.controls);
    const labelled = new Map([...labels].map(([edit, label]) => [label.id, edit]));
    for (const control of message.controls) {
        if (labelled.has(control.id)) {
            continue;
        }
        const label = labels.get(control.id);
        if (label) {
            body.appendChild(controlElement(label, serial, control.id));
        }
        body.appendChild(controlElement(control, serial));
    }
    element.append(titleBar(message.caption, `dialog-${serial}-caption`,
                            () => sendFromDialog(serial, 'close', {id: serial})),
                   body);
    element.addEventListener('cancel', event => event.preventDefault());
    element.addEventListener('keydown', event => {
        if (event.key !== 'Enter' && event.key !== 'Escape') {
            return;
        }
        event.preventDefault();
        event.stopPropagation();
        const focus = Number(document.activeElement?.dataset?.control || 0);
        sendFromDialog(serial, 'key', {key: event.key === 'Enter' ? kEggKeys.enter : kEggKeys.escape, focus});
    });
    if (!flowing) {
        // The template's position counts from the client area's top left corner.
        const origin = message.overClient ? client.getBoundingClientRect() : {left: 0, top: 0};
        element.style.left = `${Math.max(0, Math.min(origin.left + message.x, window.innerWidth - message.width - 4))}px`;
        element.style.top = `${origin.top + message.y}px`;
    }
    document.body.appendChild(element);
    openDialogs.set(serial, {element});
    element.showModal();
    // As the dialog manager does: the focus on the first control that takes it, its text
    // selected, so that typing replaces it.
    const first = body.querySelector('[tabindex="0"]');
    if (first) {
        first.focus();
        if (first instanceof HTMLInputElement && first.type === 'text') {
            first.select();
        }
    }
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

// Shows a box modal, centred over the page as a box over its owner.
function showBox(serial, element) {
    document.body.appendChild(element);
    openDialogs.set(serial, {element});
    element.showModal();
    const rect = element.getBoundingClientRect();
    element.style.left = `${Math.max(0, (window.innerWidth - rect.width) / 2)}px`;
    element.style.top = `${Math.max(0, (window.innerHeight - rect.height) / 3)}px`;
}

const kIcons = {stop: '\u00d7', question: '?', warning: '!', information: 'i'};
// The command that OK of a message box with Cancel sends.
const kIdOk = 1;

function onMessageBox(message) {
    const serial = message.serial;
    const element = document.createElement('dialog');
    element.className = 'egg message';
    element.dataset.serial = serial;
    element.setAttribute('role', 'alertdialog');
    element.setAttribute('aria-label', message.caption);
    element.setAttribute('aria-describedby', `message-${serial}-text`);
    const done = () => {
        closeDialog(serial);
        send('close', {id: serial, dialog: serial});
    };
    const body = document.createElement('div');
    body.className = 'body';
    if (kIcons[message.icon]) {
        const icon = document.createElement('span');
        icon.className = `icon ${message.icon}`;
        icon.textContent = kIcons[message.icon];
        icon.setAttribute('aria-hidden', 'true');
        body.appendChild(icon);
    }
    const text = document.createElement('span');
    text.className = 'text';
    text.id = `message-${serial}-text`;
    text.textContent = message.text;
    body.appendChild(text);
    const buttons = document.createElement('div');
    buttons.className = 'buttons';
    const ok = document.createElement('button');
    ok.type = 'button';
    ok.textContent = 'OK';
    ok.addEventListener('click', message.cancel ? () => {
        closeDialog(serial);
        send('command', {id: kIdOk, dialog: serial});
    } : done);
    buttons.appendChild(ok);
    if (message.cancel) {
        const cancel = document.createElement('button');
        cancel.type = 'button';
        cancel.textContent = 'Cancel';
        cancel.addEventListener('click', done);
        buttons.appendChild(cancel);
    }
    element.append(titleBar(message.caption, `message-${serial}-caption`, done), body, buttons);
    element.addEventListener('cancel', event => {
        event.preventDefault();
        done();
    });
    showBox(serial, element);
    ok.focus();
}

// The type of file a save writes: a list of the types offered, Save and Cancel.
function onSaveAs(message) {
    const serial = message.serial;
    const element = dialogElement(serial, 'egg message save', message.caption);
    const cancel = () => {
        closeDialog(serial);
        send('close', {id: serial, dialog: serial});
    };
    const body = document.createElement('label');
    body.className = 'body';
    body.append('Save as type ');
    const select = document.createElement('select');
    for (const type of message.types) {
        const option = document.createElement('option');
        option.value = type.extension;
        option.textContent = type.name;
        select.appendChild(option);
    }
    body.appendChild(select);
    const buttons = document.createElement('div');
    buttons.className = 'buttons';
    const button = (text, onClick) => {
        const element = document.createElement('button');
        element.type = 'button';
        element.textContent = text;
        element.addEventListener('click', onClick);
        buttons.appendChild(element);
        return element;
    };
    const save = button('Save', () => {
        closeDialog(serial);
        send('command', {id: kIdOk, dialog: serial, texts: [[0, select.value]]});
    });
    button('Cancel', cancel);
    element.append(titleBar(message.caption, `save-${serial}-caption`, cancel), body, buttons);
    element.addEventListener('cancel', event => {
        event.preventDefault();
        cancel();
    });
    select.addEventListener('keydown', event => {
        if (event.key === 'Enter') {
            event.preventDefault();
            save.click();
        }
    });
    showBox(serial, element);
    select.focus();
}

// ---- What the picture commands hand over ----

function onDownload(message) {
    const anchor = document.createElement('a');
    anchor.href = URL.createObjectURL(new Blob([message.bytes], {type: message.mediaType}));
    anchor.download = message.name;
    document.body.appendChild(anchor);
    anchor.click();
    anchor.remove();
    setTimeout(() => URL.revokeObjectURL(anchor.href), 60000);
}

function toClipboard(write, what) {
    write().catch(error => showNotice(`The ${what} could not be copied: ${error.message}`));
}

// The picture as a PNG, encoded by the browser, as its clipboard takes images.
function onClipboardImage(message) {
    const image = new ImageData(new Uint8ClampedArray(message.bytes), message.width, message.height);
    const scratch = new OffscreenCanvas(message.width, message.height);
    scratch.getContext('2d').putImageData(image, 0, 0);
    toClipboard(() => navigator.clipboard.write(
                    [new ClipboardItem({'image/png': scratch.convertToBlob({type: 'image/png'})})]),
                'picture');
}

function onLink(message) {
    const url = new URL(location.href);
    url.search = message.query;
    url.hash = '';
    const link = document.getElementById('link');
    link.href = url.href;
    link.textContent = url.href;
    document.getElementById('link-size').textContent = ` (${message.width}\u00d7${message.height})`;
    document.getElementById('link-line').hidden = false;
    toClipboard(() => navigator.clipboard.writeText(url.href), 'link');
}

// The page offers to load the new version once the browser holds it whole: the user chooses
// when, and nothing changes under a picture meanwhile.
function offerNewVersion() {
    const button = document.getElementById('update');
    button.hidden = false;
    button.onclick = () => location.reload();
}

// After the first visit the page comes from the browser's own copy, also offline. A new
// version is taken quietly: a new service worker that took over, or files that the one in
// charge found changed when the page asked it (see service-worker.js).
function keepForOffline() {
    if (!('serviceWorker' in navigator) || !programForm) {
        return;
    }
    const workers = navigator.serviceWorker;
    workers.addEventListener('message', event => {
        if (event.data?.type === 'newVersion') {
            offerNewVersion();
        }
    });
    let controlled = workers.controller !== null;
    workers.addEventListener('controllerchange', () => {
        if (controlled) {
            offerNewVersion();
        }
        controlled = true;
    });
    workers.startMessages();
    const version = document.querySelector('meta[name="egg-site-version"]')?.content;
    workers.controller?.postMessage({type: 'check', version});
    workers.register(`service-worker.js?form=${programForm}`).catch(error => {
        console.warn(`The page cannot be kept for offline use: ${error.message}`);
    });
}

function onReady() {
    ready = true;
    document.getElementById('loading').hidden = true;
    for (const button of document.querySelectorAll('header button[data-command]')) {
        button.disabled = false;
    }
    document.documentElement.dataset.ready = 'true';
    keepForOffline();
}

const handlers = {
    menu: onMenu,
    pictureCommands: onPictureCommands,
    caption: onCaption,
    picture: onPicture,
    fill: onFill,
    notice: message => showNotice(message.text),
    dialog: onDialog,
    dialogEnd: message => closeDialog(message.serial),
    controlText: onControlText,
    check: onCheck,
    messageBox: onMessageBox,
    saveAs: onSaveAs,
    download: onDownload,
    clipboardImage: onClipboardImage,
    clipboardText: message => toClipboard(() => navigator.clipboard.writeText(message.text), 'text'),
    link: onLink,
    drawing: onDrawing,
    progress: onProgress,
    drawEnd: onDrawEnd,
    loading: message => programForm = message.form,
    ready: onReady,
    ended: message => showFailure(`The program ended with exit code ${message.code}. Reload the page to start it again.`),
};

function start() {
    if (location.protocol === 'file:') {
        showFailure('This page runs only from a web server: its program is loaded by scripts and ' +
                    'workers that a browser does not start from a file. Serve the folder ' +
                    '(make serve-web) and open its address.');
        return;
    }
    if (typeof Worker !== 'function' || typeof WebAssembly !== 'object') {
        showFailure('This browser cannot run the page\'s program: it needs Web Workers and WebAssembly.');
        return;
    }
    worker = new Worker('egg-worker.js');
    worker.addEventListener('message', event => {
        const handler = handlers[event.data.type];
        if (!handler) {
            showFailure(`The program sent "${event.data.type}", which this page does not know.`);
            return;
        }
        if (!ready && event.data.type === 'notice' && /could not start/.test(event.data.text)) {
            showFailure(event.data.text);
            return;
        }
        handler(event.data);
    });
    worker.addEventListener('error', event => {
        event.preventDefault();
        showFailure(ready ? `The program failed: ${event.message}` :
                            `The program could not start: ${event.message || 'its script did not load'}.`);
    });
    // Only the five settings count: a link that went through a mail or a site keeps its
    // picture whatever else was added to it.
    const kSettings = ['resolution', 'radius', 'alpha', 'modulus', 'equation'];
    const query = [...new URLSearchParams(location.search)].filter(([name]) => kSettings.includes(name));
    const size = clientSize();
    canvas.width = size.width;
    canvas.height = size.height;
    blank();
    describeCanvas({query: null, unfinished: false});
    send('start', {...size, ...baseUnits(), query});
}

start();
