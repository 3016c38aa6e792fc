// One DWG drawing through LibreDWG (WebAssembly): its DXF text and the
// on/off state of its layers. A WebAssembly fault can leave the module
// unusable, so a process converts one drawing with one module.
import { createModule, Dwg_Object_Type, LibreDwg } from '@mlightcad/libredwg-web';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { applyLayerStates } from './layerstate.mjs';

// LibreDWG's error codes from this value on mean the drawing was not read.
const CRITICAL_ERROR = 128;
const INPUT = '/input.dwg';
const OUTPUT = '/output.dxf';

function wasmFolder() {
    const entry = fileURLToPath(import.meta.resolve('@mlightcad/libredwg-web'));
    // .../node_modules/@mlightcad/libredwg-web/dist/libredwg-web.js -> .../wasm
    return path.join(path.dirname(path.dirname(entry)), 'wasm');
}

// The LibreDWG module; its own warnings are not passed on (the converter
// reports one line per drawing that fails).
export async function openLibreDwg() {
    const folder = wasmFolder();
    const wasm = await createModule({
        locateFile: (name) => path.join(folder, name),
        print: () => {},
        printErr: () => {},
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

// The DXF bytes of the DWG bytes, or throws an Error whose message says why.
export function dwgToDxf(libredwg, dwgBytes) {
    const wasm = libredwg.wasmInstance;
    const fs = wasm.FS;
    fs.writeFile(INPUT, dwgBytes);
    try {
        const error = wasm.dwg_write_dxf(INPUT, OUTPUT);
        if (error >= CRITICAL_ERROR || !fs.analyzePath(OUTPUT, false).exists) {
            throw new Error(`LibreDWG cannot read the drawing (error ${error})`);
        }
        const written = Buffer.from(fs.readFile(OUTPUT));
        if (written.length === 0) {
            throw new Error('LibreDWG wrote an empty DXF');
        }
        const states = readLayerStates(libredwg);
        return Buffer.from(applyLayerStates(written.toString('latin1'), states), 'latin1');
    } finally {
        for (const file of [INPUT, OUTPUT]) {
            if (fs.analyzePath(file, false).exists) {
                fs.unlink(file);
            }
        }
    }
}
