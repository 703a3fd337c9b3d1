// The messages between the page and the program's worker, in both directions, with their
// fields: the one list that page.js, egg-worker.js and the program's page port
// (platform/web/page_port.cpp) all go by. The worker checks every message against it on its
// way, so that a name or a field that one side spells differently fails at once, loudly,
// instead of being dropped. A classic script: a <script> element on the page,
// importScripts in the worker.
'use strict';

// Field kinds: 'int', 'number', 'string', 'bool', 'list' (an array of anything); '?' after
// one: the field may be left out. `type` and `kind` name the message and are no field's.
// From the page to the program, named by `kind`.
const kEggEvents = {
    // The page is ready: the client size, the dialog font's base units, the link's settings.
    start: {width: 'int', height: 'int', baseX: 'int', baseY: 'int', query: 'list'},
    // A menu command, or a click on a dialog's button or check box (`dialog`: its serial).
    command: {id: 'int', dialog: 'int?', texts: 'list?'},
    // Enter or Escape in a dialog, and the control that had the focus.
    key: {key: 'int', focus: 'int', dialog: 'int', texts: 'list'},
    // The client area has a new size.
    resize: {width: 'int', height: 'int'},
    // A dialog's or message box's close button: `id` is the serial of what is closed.
    close: {id: 'int', dialog: 'int', texts: 'list?'},
    // The user asks to stop the draw that runs; the program sees it between chunks.
    stop: {},
};

const kEggKeys = {enter: 1, escape: 2};

// From the program to the page, named by `type`; `bytes` says the message carries an
// ArrayBuffer of its own.
const kEggMessages = {
    menu: {items: 'list'},
    // The picture's buttons ({text, id}) and keys ({key, ctrl, shift, alt, id}, `key` as
    // KeyboardEvent.key gives it in lower case).
    pictureCommands: {picture: 'list', keys: 'list'},
    caption: {text: 'string'},
    // A part of a picture of width x height: columns x rows pixels from (left, top), as RGBA
    // bytes; or all of one colour, 0xRRGGBB.
    picture: {width: 'int', height: 'int', left: 'int', top: 'int', columns: 'int', rows: 'int',
              bytes: true},
    fill: {width: 'int', height: 'int', left: 'int', top: 'int', columns: 'int', rows: 'int',
           colour: 'int'},
    notice: {text: 'string'},
    dialog: {serial: 'int', overClient: 'bool', caption: 'string', x: 'int', y: 'int',
             width: 'int', height: 'int', controls: 'list'},
    dialogEnd: {serial: 'int'},
    controlText: {serial: 'int', id: 'int', text: 'string'},
    check: {serial: 'int', id: 'int', checked: 'bool'},
    // `cancel`: the box has a Cancel button beside OK, and closing it cancels; OK then comes
    // as the command IDOK (1) from the box, all else as its close.
    messageBox: {serial: 'int', text: 'string', caption: 'string', icon: 'string', cancel: 'bool'},
    // Where to save is the browser's; the page asks for the type of file ({name, extension}
    // each), and answers with a command of IDOK whose one text is the extension chosen, or
    // with a close.
    saveAs: {serial: 'int', caption: 'string', types: 'list'},
    // A file the program wrote for the user, as the browser's download.
    download: {name: 'string', mediaType: 'string', bytes: true},
    // The picture for the clipboard, as RGBA bytes; the page encodes it as the browser wants.
    clipboardImage: {width: 'int', height: 'int', bytes: true},
    clipboardText: {text: 'string'},
    // The settings a link gives for the picture shown (or for the next DRAW when none is),
    // and the picture's size.
    link: {query: 'string', width: 'int', height: 'int'},
    // A DRAW begins with these settings.
    drawing: {query: 'string'},
    // How far the DRAW's grid has come: the percentage of its cells decided, as text ("37",
    // "99.999999981"), which the page shows as it stands.
    progress: {percent: 'string'},
    // The DRAW is over; `stopped`: it ended early, as the user asked.
    drawEnd: {stopped: 'bool'},
    // The worker loaded the program in this form (its folder under program/).
    loading: {form: 'string'},
    ready: {},
    ended: {code: 'int'},
};

// Null when the message fits its kind in the definition, else what is wrong with it.
function eggMessageFault(definitions, name, message, hasBytes) {
    const fields = definitions[name];
    if (!fields) {
        return `"${name}" is not a message`;
    }
    if ('type' in fields || 'kind' in fields) {
        return `"${name}" has a field named as the message's name`;
    }
    for (const [field, kind] of Object.entries(fields)) {
        if (field === 'bytes') {
            if (!hasBytes) {
                return `"${name}" comes without its bytes`;
            }
            continue;
        }
        const optional = kind.endsWith('?');
        const value = message[field];
        if (value === undefined) {
            if (optional) {
                continue;
            }
            return `"${name}" has no ${field}`;
        }
        const want = optional ? kind.slice(0, -1) : kind;
        const fits = want === 'int' ? Number.isInteger(value) :
                     want === 'number' ? typeof value === 'number' :
                     want === 'string' ? typeof value === 'string' :
                     want === 'bool' ? typeof value === 'boolean' :
                     Array.isArray(value);
        if (!fits) {
            return `"${name}": ${field} is not ${want === 'int' ? 'an' : 'a'} ${want}`;
        }
    }
    for (const field of Object.keys(message)) {
        if (field !== 'type' && field !== 'kind' && field !== 'sent' && !(field in fields)) {
            return `"${name}" has no field ${field}`;
        }
    }
    return null;
}

if (typeof module !== 'undefined') {
    module.exports = {kEggEvents, kEggKeys, kEggMessages, eggMessageFault};
}
