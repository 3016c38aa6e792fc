// The conversion worker: a child process of tessaline-dwg2dxf that holds the
// compiled LibreDWG and converts one drawing per message over the IPC channel.
//   in:  { id, input, temporary }  convert the DWG at input, write the DXF
//                                   to temporary (the parent renames it);
//                                   paths as { path } or { bytes } (paths.mjs)
//   out: { ready: true }           once LibreDWG is compiled
//        { id, ok: true }           the DXF is in temporary
//        { id, ok: false, reason, limit }
// LibreDWG's memory is bounded per drawing (TESSALINE_DWG2DXF_MEMORY_MB);
// the parent ends the worker when a drawing takes longer than the time limit
// and starts a new one.
import fs from 'node:fs';

import { conversionLimits } from './limits.mjs';
import { ConversionError, dwgToDxf, oneLine, prepareLibreDwg } from './libredwg.mjs';
import { fromWire } from './paths.mjs';

const limits = conversionLimits();

function send(message) {
    if (process.connected) {
        process.send(message);
    }
}

async function convert(request) {
    const id = request.id;
    const input = fromWire(request.input);
    const temporary = fromWire(request.temporary);
    try {
        // LibreDWG holds the whole drawing in its memory, and more.
        if (fs.statSync(input).size >= limits.memoryBytes) {
            throw new ConversionError(`over the memory limit of ${limits.memoryMb} MB`, 'memory');
        }
        const dxf = await dwgToDxf(fs.readFileSync(input), limits.memoryBytes);
        fs.writeFileSync(temporary, dxf);
        send({ id, ok: true });
    } catch (error) {
        fs.rmSync(temporary, { force: true });
        const reason = error instanceof ConversionError || error?.code ? error.message : oneLine(error);
        send({ id, ok: false, reason: oneLine(reason), limit: error?.limit || '' });
    }
    // The instance of this drawing is garbage now: give its memory back.
    globalThis.gc?.();
}

// Whatever escapes is reported in one line, never with the loader's source.
process.on('uncaughtException', (error) => {
    process.stderr.write(`${oneLine(error)}\n`);
    process.exit(70);
});
process.on('disconnect', () => process.exit(0));

let queue = Promise.resolve();
process.on('message', (request) => {
    queue = queue.then(() => convert(request));
});
await prepareLibreDwg(limits.memoryBytes);
send({ ready: true });
