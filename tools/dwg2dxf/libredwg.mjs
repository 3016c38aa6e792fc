// One DWG drawing through LibreDWG (WebAssembly): its DXF text and the
// on/off state of its layers.
//
// The WebAssembly module is compiled once per process; every drawing gets an
// instance of its own (a fresh memory and a fresh C state), so that a fault
// in one drawing cannot spoil the next and the memory of a large drawing is
// given back when it is done. The module's memory starts small and may grow
// up to the memory limit: a drawing that asks for more is refused.
import { createModule, Dwg_Object_Type, LibreDwg } from '@mlightcad/libredwg-web';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { applyLayerStates } from './layerstate.mjs';

// LibreDWG's error codes from this value on mean the drawing was not read.
const CRITICAL_ERROR = 128;
const INPUT = '/input.dwg';
const OUTPUT = '/output.dxf';
const PAGE = 65536;
// The memory an instance starts with (the package asks for 1 GB up front).
const INITIAL_MEMORY = 32 * 1024 * 1024;

// A drawing LibreDWG could not convert; limit names the limit it went over,
// if that was the reason ('memory').
export class ConversionError extends Error {
    constructor(message, limit = '') {
        super(message);
        this.limit = limit;
    }
}

function wasmFile() {
    const entry = fileURLToPath(import.meta.resolve('@mlightcad/libredwg-web'));
    // .../node_modules/@mlightcad/libredwg-web/dist/libredwg-web.js -> .../wasm
    return path.join(path.dirname(path.dirname(entry)), 'wasm', 'libredwg-web.wasm');
}

function readU32(bytes, at) {
    let value = 0;
    let shift = 0;
    for (;;) {
        if (at >= bytes.length || shift > 28) {
            throw new Error('malformed WebAssembly module');
        }
        const byte = bytes[at++];
        value += (byte & 0x7f) * 2 ** shift;
        shift += 7;
        if ((byte & 0x80) === 0) {
            return [value, at];
        }
    }
}

function u32(value) {
    const out = [];
    do {
        let byte = value % 128;
        value = Math.floor(value / 128);
        if (value > 0) byte |= 0x80;
        out.push(byte);
    } while (value > 0);
    return out;
}

// The module bytes with the limits of its one memory set: it starts with
// initialBytes (or less when the module itself asks for less) and never grows
// beyond maximumBytes.
export function withMemoryLimits(bytes, initialBytes, maximumBytes) {
    if (bytes.length < 8 || bytes.readUInt32LE(0) !== 0x6d736100) {
        throw new Error('not a WebAssembly module');
    }
    let at = 8;
    while (at < bytes.length) {
        const id = bytes[at];
        const [size, contentStart] = readU32(bytes, at + 1);
        const contentEnd = contentStart + size;
        if (id === 5) {
            const [count, limitsAt] = readU32(bytes, contentStart);
            const flags = bytes[limitsAt];
            if (count !== 1 || (flags & ~1) !== 0) {
                throw new Error('unexpected memory section');
            }
            const [declared] = readU32(bytes, limitsAt + 1);
            const maximumPages = Math.max(1, Math.floor(maximumBytes / PAGE));
            const initialPages = Math.min(declared, Math.ceil(initialBytes / PAGE), maximumPages);
            const content = Buffer.from([...u32(1), 0x01, ...u32(initialPages), ...u32(maximumPages)]);
            return Buffer.concat([bytes.subarray(0, at), Buffer.from([5, ...u32(content.length)]), content,
                bytes.subarray(contentEnd)]);
        }
        at = contentEnd;
    }
    throw new Error('the WebAssembly module declares no memory');
}

let compiled = null;
let compiledLimit = 0;

// The compiled module (once per process and memory limit).
function compiledModule(memoryLimit) {
    if (!compiled || compiledLimit !== memoryLimit) {
        const bytes = withMemoryLimits(fs.readFileSync(wasmFile()), INITIAL_MEMORY, memoryLimit);
        compiled = WebAssembly.compile(bytes);
        compiledLimit = memoryLimit;
    }
    return compiled;
}

// Compiles LibreDWG ahead of the first drawing.
export async function prepareLibreDwg(memoryLimit) {
    await compiledModule(memoryLimit);
}

// A fresh LibreDWG instance whose memory may grow up to memoryLimit bytes;
// memory.refused is set when a request for more memory was refused. Its own
// warnings are not passed on.
async function openLibreDwg(memoryLimit, memory) {
    const module = await compiledModule(memoryLimit);
    const wasm = await createModule({
        print: () => {},
        printErr: () => {},
        instantiateWasm: (imports, receive) => {
            const resize = imports.env.emscripten_resize_heap;
            const env = {
                ...imports.env,
                emscripten_resize_heap: (requested) => {
                    const grown = resize(requested);
                    if (!grown) memory.refused = true;
                    return grown;
                },
            };
            return WebAssembly.instantiate(module, { ...imports, env }).then((instance) => receive(instance, module));
        },
    });
    return LibreDwg.createByWasmInstance(wasm);
}

// The layers of the drawing read at INPUT: [{ handle, off }].
function readLayerStates(libredwg) {
    const wasm = libredwg.wasmInstance;
    const result = wasm.dwg_read_file(INPUT);
    if (!result || result.error >= CRITICAL_ERROR || !result.data) {
        return [];
    }
    const data = result.data;
    const states = [];
    try {
        const count = wasm.dwg_get_num_objects(data);
        for (let i = 0; i < count; i++) {
            const object = wasm.dwg_get_object(data, i);
            if (!object || wasm.dwg_object_get_fixedtype(object) !== Dwg_Object_Type.DWG_TYPE_LAYER) {
                continue;
            }
            const layer = wasm.dwg_object_to_object_tio(object);
            if (!layer) {
                continue;
            }
            const handle = wasm.dwg_object_get_handle_object(object);
            const colour = libredwg.dwg_dynapi_entity_data(layer, 'color');
            // Drawings before R13 keep "off" in the colour's sign only.
            const off = Boolean(libredwg.dwg_dynapi_entity_data(layer, 'off'))
                || (colour && typeof colour.index === 'number' && colour.index < 0);
            states.push({ handle: handle ? handle.value.toString(16) : '', off });
        }
    } finally {
        wasm.dwg_free(data);
    }
    return states;
}

function convertWith(libredwg, dwgBytes) {
    const wasm = libredwg.wasmInstance;
    wasm.FS.writeFile(INPUT, dwgBytes);
    const error = wasm.dwg_write_dxf(INPUT, OUTPUT);
    if (error >= CRITICAL_ERROR || !wasm.FS.analyzePath(OUTPUT, false).exists) {
        throw new ConversionError(`LibreDWG cannot read the drawing (error ${error})`);
    }
    const written = Buffer.from(wasm.FS.readFile(OUTPUT));
    wasm.FS.unlink(OUTPUT);
    if (written.length === 0) {
        throw new ConversionError('LibreDWG wrote an empty DXF');
    }
    const states = readLayerStates(libredwg);
    return Buffer.from(applyLayerStates(written.toString('latin1'), states), 'latin1');
}

// One line from what a WebAssembly trap or an abort of LibreDWG says.
export function oneLine(error) {
    const text = String(error && error.message ? error.message : error)
        .replace(/\. Build with -sASSERTIONS for more info\.?/, '')
        .replace(/\s+/g, ' ')
        .trim();
    return text.length > 200 ? `${text.slice(0, 200)}…` : text || 'unknown error';
}

// The DXF bytes of the DWG bytes, or throws a ConversionError whose message
// says why. LibreDWG's memory may grow up to memoryLimit bytes.
export async function dwgToDxf(dwgBytes, memoryLimit) {
    const memory = { refused: false };
    const overLimit = () =>
        new ConversionError(`over the memory limit of ${Math.round(memoryLimit / (1024 * 1024))} MB`, 'memory');
    let dxf;
    try {
        dxf = convertWith(await openLibreDwg(memoryLimit, memory), dwgBytes);
    } catch (error) {
        if (memory.refused) {
            throw overLimit();
        }
        throw error instanceof ConversionError ? error : new ConversionError(oneLine(error));
    }
    // A refused allocation may have been survived, but not with a whole drawing.
    if (memory.refused) {
        throw overLimit();
    }
    return dxf;
}
