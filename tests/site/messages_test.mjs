// The list of the messages between the page and the program's worker, and its check: what
// fits the list passes, and every way a message can miss it is named.
import assert from 'node:assert/strict';
import {createRequire} from 'node:module';
import {test} from 'node:test';

const {kEggEvents, kEggMessages, eggMessageFault} = createRequire(import.meta.url)('../../site/messages.js');

const kCases = [
    {name: 'a message as listed', type: 'caption', message: {text: 'x'}, fault: null},
    {name: 'with its bytes', type: 'clipboardImage', message: {width: 1, height: 1}, bytes: true, fault: null},
    {name: 'without its bytes', type: 'clipboardImage', message: {width: 1, height: 1},
     fault: '"clipboardImage" comes without its bytes'},
    {name: 'an unknown message', type: 'caption2', message: {}, fault: '"caption2" is not a message'},
    {name: 'a field missing', type: 'check', message: {serial: 1, id: 2},
     fault: '"check" has no checked'},
    {name: 'a field of another kind', type: 'check', message: {serial: 1, id: 2, checked: 1},
     fault: '"check": checked is not a bool'},
    {name: 'a fraction for an integer', type: 'ended', message: {code: 1.5},
     fault: '"ended": code is not an int'},
    {name: 'a field not listed', type: 'ready', message: {extra: 1},
     fault: '"ready" has no field extra'},
    {name: 'the stamp the worker adds', type: 'ready', message: {sent: 12.5}, fault: null},
];
for (const c of kCases) {
    test(`program to page: ${c.name}`, () => {
        assert.equal(eggMessageFault(kEggMessages, c.type, {type: c.type, ...c.message}, Boolean(c.bytes)),
                     c.fault);
    });
}

test('page to program: optional fields may be left out, not given wrong', () => {
    assert.equal(eggMessageFault(kEggEvents, 'command', {kind: 'command', id: 200}, false), null);
    assert.equal(eggMessageFault(kEggEvents, 'command', {kind: 'command', id: 200, dialog: 'x'}, false),
                 '"command": dialog is not an int');
});

test('no message has a field named as a message name is', () => {
    for (const list of [kEggEvents, kEggMessages]) {
        for (const [name, fields] of Object.entries(list)) {
            assert.ok(!('type' in fields) && !('kind' in fields), name);
        }
    }
});
