// The serving mode of tessaline-dwg2dxf ("tessaline-dwg2dxf --serve"): many
// drawings in one process, LibreDWG compiled once, one request and one
// answer per drawing, as JSON lines (UTF-8, one object per line).
//
// Request, on standard input:
//   {"id": 7, "input": "/lib/a/Valve 1.dwg", "output": "/home/u/convert/Valve 1.dxf"}
//   "input" and "output" are paths (relative ones from the converter's
//   working folder); "id" is optional, any JSON value, and is given back.
//   A path whose bytes are not UTF-8 is given as "input_bytes" or
//   "output_bytes" instead: the base64 of its bytes.
// Answer, on standard output, in the order of the requests:
//   {"id": 7, "input": "...", "output": "...", "ok": true}
//   {"id": 7, "input": "...", "output": "...", "ok": false, "reason": "...", "limit": ""}
//   "reason" is one line; "limit" is "memory" or "time" when the drawing went
//   over that limit, else "". A line that is not a request is answered
//   {"ok": false, "reason": "bad request: ...", "limit": ""}.
// The output file is written whole (temporary file renamed) or not at all;
// its folder is made when missing. Each drawing is converted by a worker
// process within the memory and time limits (limits.mjs); a drawing that
// crashes LibreDWG or goes over a limit fails alone: the worker is ended and
// the next drawing gets a new one. At the end of standard input the
// converter answers what is left and exits with code 0.
import readline from 'node:readline';

import { ConversionWorker } from './supervisor.mjs';

// { id, input, output, given } from one request line (input and output as
// strings or Buffers; given: the path fields as the request gave them), with
// error set when it is not a request.
export function parseRequest(line) {
    let request;
    try {
        request = JSON.parse(line);
    } catch {
        return { error: 'bad request: not JSON' };
    }
    if (!request || typeof request !== 'object' || Array.isArray(request)) {
        return { error: 'bad request: not an object' };
    }
    const parsed = { id: request.id, given: {} };
    for (const key of ['input', 'output']) {
        const bytesKey = `${key}_bytes`;
        if (typeof request[key] === 'string' && request[key] !== '') {
            parsed[key] = request[key];
            parsed.given[key] = request[key];
        } else if (typeof request[bytesKey] === 'string' && request[bytesKey] !== '') {
            parsed[key] = Buffer.from(request[bytesKey], 'base64');
            parsed.given[bytesKey] = request[bytesKey];
        } else if (!parsed.error) {
            parsed.error = `bad request: no "${key}" path`;
        }
    }
    return parsed;
}

function answerLine(request, answer) {
    const line = {};
    if (request.id !== undefined) line.id = request.id;
    Object.assign(line, request.given);
    line.ok = answer.ok;
    if (!answer.ok) {
        line.reason = answer.reason;
        line.limit = answer.limit || '';
    }
    return `${JSON.stringify(line)}\n`;
}

// Answers the requests of input on output until input ends.
export async function serve(input = process.stdin, output = process.stdout, worker = new ConversionWorker()) {
    const lines = readline.createInterface({ input, crlfDelay: Infinity });
    try {
        for await (const line of lines) {
            if (line.trim() === '') {
                continue;
            }
            const request = parseRequest(line);
            const answer = request.error
                ? { ok: false, reason: request.error, limit: '' }
                : await worker.convert(request.input, request.output);
            output.write(answerLine(request, answer));
        }
    } finally {
        worker.close();
    }
    return 0;
}
