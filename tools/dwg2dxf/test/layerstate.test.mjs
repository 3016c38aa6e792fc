import assert from 'node:assert/strict';
import { test } from 'node:test';

import { applyLayerStates } from '../layerstate.mjs';

// A TABLES section with the LAYER records given as [handle, name, colour],
// and an ENTITIES section whose LINE carries a group 62 of its own.
function dxf(layers, lineBreak = '\r\n') {
    const pairs = [['0', 'SECTION'], ['2', 'TABLES'], ['0', 'TABLE'], ['2', 'LAYER']];
    for (const [handle, name, colour] of layers) {
        pairs.push(['0', 'LAYER'], ['5', handle], ['100', 'AcDbLayerTableRecord'], ['2', name],
            ['70', '     0'], ['62', String(colour).padStart(6, ' ')], ['6', 'Continuous']);
    }
    pairs.push(['0', 'ENDTAB'], ['0', 'ENDSEC'], ['0', 'SECTION'], ['2', 'ENTITIES'],
        ['0', 'LINE'], ['8', 'A'], ['62', '    -3'], ['0', 'ENDSEC'], ['0', 'EOF']);
    return pairs.map(([code, value]) => `${code.padStart(3, ' ')}${lineBreak}${value}`).join(lineBreak) + lineBreak;
}

function colours(text) {
    const lines = text.split(/\r?\n/);
    const found = [];
    for (let i = 0; i + 1 < lines.length; i += 2) {
        if (lines[i].trim() === '62') found.push(lines[i + 1]);
    }
    return found;
}

const cases = [
    {
        name: 'layers reported on lose the minus sign the writer gave them',
        layers: [['10', '0', -7], ['81', 'Tavolo 1', -2]],
        states: [{ handle: '10', off: false }, { handle: '81', off: false }],
        expected: ['     7', '     2', '    -3'],
    },
    {
        name: 'a layer reported off gets the minus sign',
        layers: [['10', '0', 7], ['1A', 'Hidden', 5]],
        states: [{ handle: '10', off: false }, { handle: '1a', off: true }],
        expected: ['     7', '    -5', '    -3'],
    },
    {
        name: 'matched by name when the handle is unknown',
        layers: [['FF', 'Walls', -1]],
        states: [{ handle: '77', name: 'Walls', off: false }],
        expected: ['     1', '    -3'],
    },
    {
        name: 'a layer the database does not know keeps what was written',
        layers: [['10', '0', -7]],
        states: [],
        expected: ['    -7', '    -3'],
    },
];

for (const c of cases) {
    test(c.name, () => {
        for (const lineBreak of ['\r\n', '\n']) {
            const out = applyLayerStates(dxf(c.layers, lineBreak), c.states);
            assert.deepEqual(colours(out), c.expected);
            assert.ok(out.endsWith(`EOF${lineBreak}`));
        }
    });
}

test('bytes of any code page pass through unchanged', () => {
    const name = Buffer.from([0x93, 0xfa, 0x96, 0x7b]).toString('latin1'); // Shift-JIS bytes
    const text = dxf([['10', name, -7]]);
    const out = applyLayerStates(text, [{ handle: '10', off: false }]);
    assert.equal(out, text.replace('    -7', '     7'));
});
