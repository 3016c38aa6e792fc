// The converter as a program: its command line on real drawings, names that
// look like patterns, the limits, and the serving mode.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const script = path.join(here, '..', 'dwg2dxf.mjs');
const shared = path.join(here, '..', '..', '..', '..', 'shared');
const corpus = path.join(shared, 'corpus', 'dwg');
const truncated = path.join(shared, 'findings', 'truncated-r2.6.dwg');
const small = path.join(corpus, 'AC1015', 'libredwg__sample_2000.dwg');
const unreadable = path.join(corpus, 'AC1018', 'libredwg__example_2004.dwg');

function temporaryFolder() {
    return fs.mkdtempSync(path.join(os.tmpdir(), 'dwg2dxf-test-'));
}

function run(args, env = {}, input = undefined) {
    const result = spawnSync(process.execPath, ['--liftoff-only', script, ...args], {
        env: { ...process.env, ...env }, input, encoding: 'utf8', timeout: 120000,
    });
    return { code: result.status, out: result.stdout, err: result.stderr };
}

function convertOne(folder, name, output, env = {}) {
    return run([folder, output, 'ACAD2000', 'DXF', '0', '0', name], env);
}

function files(folder) {
    return fs.existsSync(folder) ? fs.readdirSync(folder).sort() : [];
}

test('a name holding *, ? or ; converts exactly that drawing', () => {
    const library = temporaryFolder();
    const names = ['v?.dwg', 'v1.dwg', 'a*.dwg', 'ab.dwg', 'a;b.dwg', 'b.dwg'];
    for (const name of names) {
        fs.copyFileSync(small, path.join(library, name));
    }
    for (const name of ['v?.dwg', 'a*.dwg', 'a;b.dwg']) {
        const output = temporaryFolder();
        const result = convertOne(library, name, output);
        assert.equal(result.code, 0, result.err);
        assert.equal(result.err, '');
        assert.deepEqual(files(output), [name.replace('.dwg', '.dxf')]);
    }
});

test('a name that matches no file is not a drawing, even when it would match as a pattern', () => {
    const library = temporaryFolder();
    fs.copyFileSync(small, path.join(library, 'v1.dwg'));
    const output = temporaryFolder();
    const result = convertOne(library, 'v?.dwg', output);
    assert.equal(result.code, 1);
    assert.match(result.err, /^tessaline-dwg2dxf: .*v\?\.dwg: no such drawing\n$/);
    assert.deepEqual(files(output), []);
});

test('without a name every drawing of the tree is converted by one worker', () => {
    const library = temporaryFolder();
    fs.mkdirSync(path.join(library, 'sub'));
    fs.copyFileSync(small, path.join(library, 'One.DWG'));
    fs.copyFileSync(small, path.join(library, 'sub', 'two.dwg'));
    fs.writeFileSync(path.join(library, 'notes.txt'), 'x');
    const output = temporaryFolder();
    const result = run([library, output, 'ACAD2000', 'DXF', '1', '0']);
    assert.equal(result.code, 0, result.err);
    assert.deepEqual(files(output), ['One.dxf', 'sub']);
    assert.deepEqual(files(path.join(output, 'sub')), ['two.dxf']);
});

// Each refusal: exit code 1, one line naming the drawing and the reason, and
// no file (no temporary one either).
const refusals = [
    ['a truncated drawing goes over the memory limit', truncated, {}, /over the memory limit of 512 MB$/],
    ['LibreDWG traps', unreadable, {}, /: table index is out of bounds$/],
    ['a drawing over the time limit', small, { TESSALINE_DWG2DXF_TIME_S: '0.001' },
        /over the time limit of 0\.001 s$/],
    ['a smaller memory limit from the environment', small, { TESSALINE_DWG2DXF_MEMORY_MB: '8' },
        /over the memory limit of 8 MB$/],
];
for (const [name, drawing, env, reason] of refusals) {
    test(`refused with one line: ${name}`, () => {
        const output = temporaryFolder();
        const result = convertOne(path.dirname(drawing), path.basename(drawing), output, env);
        assert.equal(result.code, 1);
        const lines = result.err.split('\n').filter(Boolean);
        assert.equal(lines.length, 1, result.err);
        assert.ok(lines[0].startsWith(`tessaline-dwg2dxf: ${drawing}: `), lines[0]);
        assert.match(lines[0], reason);
        assert.deepEqual(files(output), []);
    });
}

// Requests in, answers out, through a running "--serve" converter.
function serveAll(requests, env = {}) {
    const result = run(['--serve'], env, requests.map((r) => (typeof r === 'string' ? r : JSON.stringify(r))).join('\n'));
    assert.equal(result.code, 0, result.err);
    return result.out.split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

test('the serving converter answers each request in order and goes on after a refused drawing', () => {
    const output = temporaryFolder();
    const answers = serveAll([
        { id: 1, input: small, output: path.join(output, 'a.dxf') },
        { id: 'x', input: truncated, output: path.join(output, 'b.dxf') },
        'not json',
        { id: 3, input: unreadable, output: path.join(output, 'c.dxf') },
        { input: small, output: path.join(output, 'deeper', 'd.dxf') },
        { id: 5, output: path.join(output, 'e.dxf') },
    ]);
    assert.deepEqual(answers, [
        { id: 1, input: small, output: path.join(output, 'a.dxf'), ok: true },
        { id: 'x', input: truncated, output: path.join(output, 'b.dxf'), ok: false,
            reason: 'over the memory limit of 512 MB', limit: 'memory' },
        { ok: false, reason: 'bad request: not JSON', limit: '' },
        { id: 3, input: unreadable, output: path.join(output, 'c.dxf'), ok: false,
            reason: 'table index is out of bounds', limit: '' },
        { input: small, output: path.join(output, 'deeper', 'd.dxf'), ok: true },
        { id: 5, output: path.join(output, 'e.dxf'), ok: false, reason: 'bad request: no "input" path', limit: '' },
    ]);
    assert.deepEqual(files(output), ['a.dxf', 'deeper']);
    assert.deepEqual(files(path.join(output, 'deeper')), ['d.dxf']);
    assert.equal(fs.readFileSync(path.join(output, 'a.dxf')).length,
        fs.readFileSync(path.join(output, 'deeper', 'd.dxf')).length);
});

test('the serving converter takes names that are not UTF-8 as bytes', () => {
    const library = temporaryFolder();
    const output = temporaryFolder();
    // "Ventil-\xe9" in Latin-1: not UTF-8.
    const name = Buffer.concat([Buffer.from('Ventil-'), Buffer.from([0xe9])]);
    const input = Buffer.concat([Buffer.from(`${library}/`), name, Buffer.from('.dwg')]);
    fs.copyFileSync(small, input);
    const dxf = Buffer.concat([Buffer.from(`${output}/`), name, Buffer.from('.dxf')]);
    const request = { id: 1, input_bytes: input.toString('base64'), output_bytes: dxf.toString('base64') };
    assert.deepEqual(serveAll([request]), [{ ...request, ok: true }]);
    const written = fs.readdirSync(output, { encoding: 'buffer' });
    assert.deepEqual(written.map((b) => b.toString('hex')), [Buffer.concat([name, Buffer.from('.dxf')]).toString('hex')]);
});

test('the serving converter ends with its input, and with it its worker', async () => {
    const child = spawn(process.execPath, ['--liftoff-only', script, '--serve'], { stdio: ['pipe', 'pipe', 'pipe'] });
    const output = temporaryFolder();
    let answers = '';
    child.stdout.setEncoding('utf8');
    const answered = new Promise((resolve) => {
        child.stdout.on('data', (text) => {
            answers += text;
            if (answers.includes('\n')) resolve();
        });
    });
    child.stdin.write(`${JSON.stringify({ input: small, output: path.join(output, 'a.dxf') })}\n`);
    await answered;
    const workers = fs.readFileSync(`/proc/${child.pid}/task/${child.pid}/children`, 'utf8').trim().split(/\s+/);
    assert.equal(workers.length, 1);
    const exited = new Promise((resolve) => child.on('exit', resolve));
    child.stdin.end();
    assert.equal(await exited, 0);
    assert.equal(JSON.parse(answers).ok, true);
    assert.equal(fs.existsSync(`/proc/${workers[0]}`), false);
});

// A converter told to stop ends its worker, also one in the middle of a
// drawing (here one that would take seconds and gigabytes without its limit).
test('a converter told to stop ends its worker', async () => {
    const output = temporaryFolder();
    const child = spawn(process.execPath, ['--liftoff-only', script, path.dirname(truncated), output,
        'ACAD2000', 'DXF', '0', '0', path.basename(truncated)], {
        stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, TESSALINE_DWG2DXF_MEMORY_MB: '4000' },
    });
    const childrenOf = (pid) => fs.readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim();
    let worker = '';
    while (!worker) {
        await new Promise((resolve) => setTimeout(resolve, 100));
        worker = childrenOf(child.pid);
    }
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
    child.kill('SIGTERM');
    assert.deepEqual(await exited, { code: 143, signal: null });
    let gone = false;
    for (let i = 0; i < 50 && !gone; i++) {
        gone = !fs.existsSync(`/proc/${worker}`) || fs.readFileSync(`/proc/${worker}/stat`, 'utf8').includes(') Z ');
        if (!gone) await new Promise((resolve) => setTimeout(resolve, 100));
    }
    assert.ok(gone, `worker ${worker} still runs`);
    assert.deepEqual(files(output), []);
});

// Every drawing of the corpus converts within the default limits (those
// LibreDWG cannot read fail for that reason, never for a limit), in one
// serving converter.
test('no drawing of the corpus goes over a limit', () => {
    const drawings = [];
    const walk = (folder) => {
        for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
            const full = path.join(folder, entry.name);
            if (entry.isDirectory()) walk(full);
            else if (entry.name.toLowerCase().endsWith('.dwg')) drawings.push(full);
        }
    };
    walk(corpus);
    assert.ok(drawings.length > 50);
    const output = temporaryFolder();
    const answers = serveAll(drawings.map((input, i) => ({ id: i, input, output: path.join(output, `${i}.dxf`) })));
    assert.equal(answers.length, drawings.length);
    const overLimit = answers.filter((a) => a.limit !== undefined && a.limit !== '');
    assert.deepEqual(overLimit, []);
    const converted = answers.filter((a) => a.ok).length;
    assert.ok(converted >= drawings.length - 2, `${converted} of ${drawings.length}`);
});
