// The worker's supervision with a stand-in worker that converts, hangs or
// crashes as the drawing's text tells it: one drawing at a time, a hung or
// crashed worker ended and replaced, that drawing alone failed.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { PassThrough } from 'node:stream';
import { test } from 'node:test';

import { serve } from '../serve.mjs';
import { ConversionWorker } from '../supervisor.mjs';

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'dwg2dxf-supervisor-'));

// The stand-in speaks the worker's messages; a drawing's text says what it does.
const standIn = path.join(folder, 'stand-in-worker.mjs');
fs.writeFileSync(standIn, `
import fs from 'node:fs';
const fromWire = (w) => (w.bytes !== undefined ? Buffer.from(w.bytes, 'base64') : w.path);
process.on('message', ({ id, input: inputWire, temporary: temporaryWire }) => {
    const input = fromWire(inputWire);
    const temporary = fromWire(temporaryWire);
    const what = fs.readFileSync(input, 'utf8');
    if (what === 'hang') for (;;) {}
    if (what === 'crash') process.kill(process.pid, 'SIGSEGV');
    if (what === 'noise') {
        process.stderr.write('var createModule=(()=>{' + 'x'.repeat(5000) + '\\nfirst\\nlast words\\n');
        process.exit(7);
    }
    if (what === 'fail') return process.send({ id, ok: false, reason: 'cannot read', limit: '' });
    fs.writeFileSync(temporary, 'DXF of ' + what);
    process.send({ id, ok: true });
});
if (process.env.STAND_IN_SLOW_START) for (;;) {}
process.send({ ready: true });
`);

function drawing(name, text) {
    const file = path.join(folder, name);
    fs.writeFileSync(file, text);
    return file;
}

function worker(env = {}, timeS = 2, startTimeMs = 30000) {
    return new ConversionWorker({
        workerScript: standIn, env: { ...process.env, ...env }, startTimeMs,
        limits: { memoryMb: 64, memoryBytes: 64 << 20, timeS, timeMs: timeS * 1000 },
    });
}

function alive(pid) {
    try {
        process.kill(pid, 0);
        return true;
    } catch {
        return false;
    }
}

function leftovers(outputFolder) {
    return fs.readdirSync(outputFolder).filter((name) => name.endsWith('.tmp'));
}

test('a drawing that hangs or crashes fails alone and the next one gets a new worker', async () => {
    const cases = [
        ['hang', { ok: false, reason: 'over the time limit of 2 s', limit: 'time' }],
        ['crash', { ok: false, reason: 'the conversion process ended (signal SIGSEGV)', limit: '' }],
        ['noise', { ok: false, reason: 'the conversion process ended (exit code 7): last words', limit: '' }],
        ['fail', { ok: false, reason: 'cannot read', limit: '' }],
    ];
    for (const [what, expected] of cases) {
        const out = fs.mkdtempSync(path.join(folder, 'out-'));
        const converter = worker();
        try {
            assert.deepEqual(await converter.convert(drawing('one.dwg', 'one'), path.join(out, 'one.dxf')), { ok: true });
            const first = converter.pid;
            assert.deepEqual(await converter.convert(drawing(`${what}.dwg`, what), path.join(out, 'bad.dxf')), expected, what);
            assert.deepEqual(await converter.convert(drawing('two.dwg', 'two'), path.join(out, 'two.dxf')), { ok: true });
            assert.equal(converter.starts, what === 'fail' ? 1 : 2, what);
            if (what !== 'fail') {
                assert.equal(alive(first), false, `${what}: the first worker is gone`);
            }
            assert.deepEqual(fs.readdirSync(out).sort(), ['one.dxf', 'two.dxf'], what);
            assert.equal(fs.readFileSync(path.join(out, 'two.dxf'), 'utf8'), 'DXF of two');
        } finally {
            converter.close();
        }
    }
});

test('a worker that never gets ready is ended', async () => {
    const out = fs.mkdtempSync(path.join(folder, 'out-'));
    const converter = worker({ STAND_IN_SLOW_START: '1' }, 0.3, 1500);
    try {
        const answer = await converter.convert(drawing('one.dwg', 'one'), path.join(out, 'one.dxf'));
        assert.deepEqual(answer, { ok: false, reason: 'the conversion process did not start within 1.5 s', limit: '' });
        assert.equal(converter.pid, 0);
        assert.deepEqual(fs.readdirSync(out), []);
    } finally {
        converter.close();
    }
});

test('the serving mode answers through a crash and a hang, one line per request', async () => {
    const out = fs.mkdtempSync(path.join(folder, 'out-'));
    const input = new PassThrough();
    const output = new PassThrough();
    let text = '';
    output.on('data', (chunk) => { text += chunk; });
    const served = serve(input, output, worker());
    const requests = [['a', 'a'], ['crash', 'crash'], ['hang', 'hang'], ['b', 'b']];
    for (const [name, what] of requests) {
        input.write(`${JSON.stringify({ id: name, input: drawing(`${name}.dwg`, what), output: path.join(out, `${name}.dxf`) })}\n`);
    }
    input.end();
    assert.equal(await served, 0);
    const answers = text.trim().split('\n').map((line) => JSON.parse(line));
    assert.deepEqual(answers.map((a) => [a.id, a.ok, a.limit ?? null]),
        [['a', true, null], ['crash', false, ''], ['hang', false, 'time'], ['b', true, null]]);
    assert.deepEqual(fs.readdirSync(out).sort(), ['a.dxf', 'b.dxf']);
    assert.deepEqual(leftovers(out), []);
});
