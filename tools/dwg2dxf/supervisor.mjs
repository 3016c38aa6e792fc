// The parent's side of the conversion worker (worker.mjs): one drawing at a
// time, each within the time limit. A worker that crashes or goes over the
// time limit is ended and that drawing alone fails; the next drawing starts a
// new worker. The DXF is written to a temporary file beside the output and
// renamed over it, so the output is written whole or not at all.
import { fork } from 'node:child_process';
import fs from 'node:fs';
import { fileURLToPath } from 'node:url';

import { conversionLimits } from './limits.mjs';
import { absolute, folderOf, temporaryBeside, toWire } from './paths.mjs';

const WORKER = fileURLToPath(new URL('./worker.mjs', import.meta.url));

// The worker's Node options: no background recompilation (it would hold the
// process for seconds), and a garbage collector the worker calls after each
// drawing.
export const WORKER_NODE_OPTIONS = ['--liftoff-only', '--expose-gc'];

// How long a worker may take to start (Node and compiling LibreDWG take well
// under a second).
const START_TIME_MS = 30000;

// Every worker process running, so that a converter that is told to stop
// can end them first (a worker in the middle of a drawing would go on).
const running = new Set();

// Ends every worker at once.
export function endAllWorkers() {
    for (const child of running) {
        child.kill('SIGKILL');
    }
    running.clear();
}

function seconds(ms) {
    return `${Number((ms / 1000).toFixed(3))} s`;
}

export class ConversionWorker {
    // options: { workerScript, env, limits, startTimeMs } (limits as
    // conversionLimits(); startTimeMs: how long a worker may take to start,
    // not counted in any drawing's time).
    constructor(options = {}) {
        this.workerScript = options.workerScript ?? WORKER;
        this.env = options.env ?? process.env;
        this.limits = options.limits ?? conversionLimits(this.env);
        this.startTimeMs = options.startTimeMs ?? Math.max(START_TIME_MS, this.limits.timeMs);
        this.child = null;
        this.ready = null;
        this.pending = null;
        this.nextId = 1;
        this.starts = 0;
        this.readyAt = 0; // performance.now() when the last worker was ready
        this.sentAt = 0; // performance.now() when the last drawing was sent
    }

    // The worker's process id, or 0 when none runs.
    get pid() {
        return this.child?.pid ?? 0;
    }

    start() {
        const child = fork(this.workerScript, [], {
            execArgv: WORKER_NODE_OPTIONS,
            env: { ...this.env, TESSALINE_DWG2DXF_MEMORY_MB: String(this.limits.memoryMb) },
            stdio: ['ignore', 'ignore', 'pipe', 'ipc'],
            serialization: 'json',
        });
        this.starts++;
        this.child = child;
        running.add(child);
        // The last line the worker wrote on stderr, for the reason when it ends.
        let lastLine = '';
        let partial = '';
        child.stderr.setEncoding('utf8');
        child.stderr.on('data', (text) => {
            const lines = (partial + text).split('\n');
            partial = lines.pop().slice(-1000);
            const complete = lines.map((line) => line.trim()).filter(Boolean);
            if (complete.length > 0) {
                lastLine = complete[complete.length - 1];
            }
        });
        const lastError = () => (partial.trim() || lastLine).slice(0, 200);
        this.ready = new Promise((resolve) => {
            const onMessage = (message) => {
                if (message && message.ready) {
                    child.off('message', onMessage);
                    this.readyAt = performance.now();
                    resolve(true);
                }
            };
            child.on('message', onMessage);
            child.once('exit', () => resolve(false));
            child.once('error', () => resolve(false));
        });
        child.on('message', (message) => this.onAnswer(child, message));
        // 'close' comes after the exit and the end of its stderr.
        child.on('close', (code, signal) => {
            running.delete(child);
            this.onExit(child, code, signal, lastError());
        });
        child.on('error', (error) => this.onError(child, error));
        // A worker that does not get ready hangs too.
        this.readyTimer = setTimeout(
            () => this.fail(child, `the conversion process did not start within ${seconds(this.startTimeMs)}`, ''),
            this.startTimeMs);
        this.ready.then(() => clearTimeout(this.readyTimer));
    }

    onAnswer(child, message) {
        const pending = this.pending;
        if (child !== this.child || !pending || !message || message.id !== pending.id) {
            return;
        }
        this.finish(message.ok ? { ok: true } : { ok: false, reason: message.reason || 'failed', limit: message.limit || '' });
    }

    onExit(child, code, signal, lastError) {
        if (child !== this.child) {
            return;
        }
        this.child = null;
        clearTimeout(this.readyTimer);
        if (this.pending) {
            const how = signal ? `signal ${signal}` : `exit code ${code}`;
            const detail = lastError ? `: ${lastError}` : '';
            this.finish({ ok: false, reason: `the conversion process ended (${how})${detail}`, limit: '' });
        }
    }

    // The worker could not be started (or signalled): as if it had ended.
    onError(child, error) {
        if (child !== this.child) {
            return;
        }
        this.child = null;
        clearTimeout(this.readyTimer);
        child.kill('SIGKILL');
        if (this.pending) {
            this.finish({ ok: false, reason: `the conversion process failed: ${error.message}`, limit: '' });
        }
    }

    // Ends child and answers the pending drawing with reason.
    fail(child, reason, limit = 'time') {
        if (child !== this.child) {
            return;
        }
        this.child = null;
        child.kill('SIGKILL');
        if (this.pending) {
            this.finish({ ok: false, reason, limit });
        }
    }

    finish(answer) {
        const pending = this.pending;
        this.pending = null;
        clearTimeout(pending.timer);
        if (answer.ok) {
            try {
                fs.renameSync(pending.temporary, pending.output);
            } catch (error) {
                answer = { ok: false, reason: error.message, limit: '' };
            }
        }
        if (!answer.ok) {
            fs.rmSync(pending.temporary, { force: true });
        }
        pending.resolve(answer);
    }

    // Converts the DWG at input into the DXF file output (paths as strings,
    // or Buffers for names that are not UTF-8; the output's folder is made
    // when missing): { ok: true } or { ok: false, reason, limit } where limit
    // is 'memory', 'time' or ''. One drawing at a time.
    async convert(input, output) {
        if (this.pending) {
            throw new Error('one drawing at a time');
        }
        try {
            fs.mkdirSync(folderOf(output), { recursive: true });
        } catch (error) {
            return { ok: false, reason: error.message, limit: '' };
        }
        const id = this.nextId++;
        const temporary = temporaryBeside(output, `.${process.pid}-${id}.tmp`);
        const answer = new Promise((resolve) => {
            this.pending = { id, output, temporary, resolve, timer: null };
        });
        if (!this.child) {
            this.start();
        }
        const child = this.child;
        if (await this.ready && child === this.child && this.pending?.id === id) {
            this.pending.timer = setTimeout(
                () => this.fail(child, `over the time limit of ${seconds(this.limits.timeMs)}`), this.limits.timeMs);
            this.sentAt = performance.now();
            child.send({ id, input: toWire(absolute(input)), temporary: toWire(temporary) });
        }
        return answer;
    }

    // Ends the worker (for good, or until the next drawing).
    close() {
        const child = this.child;
        this.child = null;
        clearTimeout(this.readyTimer);
        if (child) {
            child.kill('SIGKILL');
        }
    }
}
