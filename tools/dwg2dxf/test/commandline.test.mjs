import assert from 'node:assert/strict';
import { test } from 'node:test';

import { dxfNameOf, filterMatcher, parseCommandLine } from '../commandline.mjs';

test('the command line the program passes is accepted', () => {
    const command = parseCommandLine(['/lib/a b', '/home/x/convert', 'ACAD2000', 'DXF', '0', '0', 'Valve 1.dwg']);
    assert.deepEqual(command, {
        inputFolder: '/lib/a b', outputFolder: '/home/x/convert', recurse: false, audit: false, filter: 'Valve 1.dwg',
    });
});

const refused = [
    ['too few arguments', ['/in', '/out', 'ACAD2000', 'DXF', '0']],
    ['too many arguments', ['/in', '/out', 'ACAD2000', 'DXF', '0', '0', 'a.dwg', 'b.dwg']],
    ['DWG output', ['/in', '/out', 'ACAD2000', 'DWG', '0', '0', 'a.dwg']],
    ['unknown version', ['/in', '/out', 'ACAD3000', 'DXF', '0', '0', 'a.dwg']],
    ['recurse flag not 0 or 1', ['/in', '/out', 'ACAD2000', 'DXF', 'yes', '0', 'a.dwg']],
    ['empty input folder', ['', '/out', 'ACAD2000', 'DXF', '0', '0', 'a.dwg']],
];
for (const [name, args] of refused) {
    test(`refused: ${name}`, () => assert.ok(parseCommandLine(args).error));
}

test('the filter matches names without regard to case, with wildcards and lists', () => {
    const cases = [
        ['Valve 1.dwg', 'valve 1.DWG', true],
        ['Valve 1.dwg', 'Valve 10.dwg', false],
        ['*.DWG', 'a.dwg', true],
        ['*.DWG', 'a.dxf', false],
        ['a?.dwg;*.txt', 'ab.dwg', true],
        ['a?.dwg;*.txt', 'abc.dwg', false],
        ['(x)$.dwg', '(x)$.dwg', true],
    ];
    for (const [filter, name, expected] of cases) {
        assert.equal(filterMatcher(filter)(name), expected, `${filter} ~ ${name}`);
    }
});

test('the output name is the base name with .dxf', () => {
    assert.equal(dxfNameOf('Valve 1.dwg'), 'Valve 1.dxf');
    assert.equal(dxfNameOf('a.b.DWG'), 'a.b.dxf');
    assert.equal(dxfNameOf('noext'), 'noext.dxf');
});
