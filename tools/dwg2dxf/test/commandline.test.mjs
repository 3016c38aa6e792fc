import assert from 'node:assert/strict';
import { test } from 'node:test';

import { dxfNameOf, isDrawingName, parseCommandLine } from '../commandline.mjs';

test('the command line the program passes is accepted', () => {
    const command = parseCommandLine(['/lib/a b', '/home/x/convert', 'ACAD2000', 'DXF', '0', '0', 'Valve 1.dwg']);
    assert.deepEqual(command, {
        inputFolder: '/lib/a b', outputFolder: '/home/x/convert', recurse: false, audit: false, fileName: 'Valve 1.dwg',
    });
});

test('without a file name every drawing of the folder is meant', () => {
    assert.equal(parseCommandLine(['/in', '/out', 'ACAD2000', 'DXF', '1', '0']).fileName, null);
});

test('a file name with wildcard and list characters is kept as it is', () => {
    for (const name of ['v?.dwg', 'a*.dwg', 'a;b.dwg', '*.DWG', '[x].dwg']) {
        assert.equal(parseCommandLine(['/in', '/out', 'ACAD2000', 'DXF', '0', '0', name]).fileName, name);
    }
});

test('the serving mode is asked for alone', () => {
    assert.deepEqual(parseCommandLine(['--serve']), { serve: true });
    assert.ok(parseCommandLine(['--serve', 'x']).error);
});

const refused = [
    ['too few arguments', ['/in', '/out', 'ACAD2000', 'DXF', '0']],
    ['too many arguments', ['/in', '/out', 'ACAD2000', 'DXF', '0', '0', 'a.dwg', 'b.dwg']],
    ['DWG output', ['/in', '/out', 'ACAD2000', 'DWG', '0', '0', 'a.dwg']],
    ['unknown version', ['/in', '/out', 'ACAD3000', 'DXF', '0', '0', 'a.dwg']],
    ['recurse flag not 0 or 1', ['/in', '/out', 'ACAD2000', 'DXF', 'yes', '0', 'a.dwg']],
    ['empty input folder', ['', '/out', 'ACAD2000', 'DXF', '0', '0', 'a.dwg']],
    ['empty file name', ['/in', '/out', 'ACAD2000', 'DXF', '0', '0', '']],
    ['a path, not a name', ['/in', '/out', 'ACAD2000', 'DXF', '0', '0', '../a.dwg']],
    ['the parent folder', ['/in', '/out', 'ACAD2000', 'DXF', '0', '0', '..']],
];
for (const [name, args] of refused) {
    test(`refused: ${name}`, () => assert.ok(parseCommandLine(args).error));
}

test('drawings of a folder are found by their extension in any letter case', () => {
    const cases = [['a.dwg', true], ['A.DWG', true], ['a.Dwg', true], ['a.dxf', false], ['a.dwg.bak', false], ['dwg', false]];
    for (const [name, expected] of cases) {
        assert.equal(isDrawingName(name), expected, name);
    }
});

test('the output name is the base name with .dxf', () => {
    assert.equal(dxfNameOf('Valve 1.dwg'), 'Valve 1.dxf');
    assert.equal(dxfNameOf('a.b.DWG'), 'a.b.dxf');
    assert.equal(dxfNameOf('noext'), 'noext.dxf');
});
