// tessaline-dwg2dxf: converts the DWG drawings that the filter names in the
// input folder into DXF files of the same base name in the output folder.
// Each file is written whole or not at all. A drawing LibreDWG cannot read
// gets no file and one line on stderr; the exit code is then 1 (2 for a
// wrong command line). Several drawings are converted one process each.
//
// Start it with "node --liftoff-only": without it, V8 recompiles the
// WebAssembly module in the background and the process lingers for seconds.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { dxfNameOf, filterMatcher, parseCommandLine, USAGE } from './commandline.mjs';
import { dwgToDxf, openLibreDwg } from './libredwg.mjs';

function fail(message) {
    process.stderr.write(`tessaline-dwg2dxf: ${message}\n`);
}

// [{ folder, name, outputFolder }] of every drawing the command names.
function listDrawings(command) {
    const matches = filterMatcher(command.filter);
    const found = [];
    const walk = (folder, outputFolder) => {
        let entries;
        try {
            entries = fs.readdirSync(folder, { withFileTypes: true });
        } catch (error) {
            fail(`${folder}: ${error.message}`);
            return;
        }
        entries.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
        for (const entry of entries) {
            const full = path.join(folder, entry.name);
            if (entry.isDirectory()) {
                if (command.recurse) {
                    walk(full, path.join(outputFolder, entry.name));
                }
            } else if (matches(entry.name) && fs.statSync(full, { throwIfNoEntry: false })?.isFile()) {
                found.push({ folder, name: entry.name, outputFolder });
            }
        }
    };
    walk(command.inputFolder, command.outputFolder);
    return found;
}

// Writes bytes to file through a temporary file renamed over it.
function writeWhole(file, bytes) {
    const temporary = path.join(path.dirname(file), `.${path.basename(file)}.${process.pid}.tmp`);
    try {
        fs.writeFileSync(temporary, bytes);
        fs.renameSync(temporary, file);
    } catch (error) {
        fs.rmSync(temporary, { force: true });
        throw error;
    }
}

// With TESSALINE_DWG2DXF_TIMES set, one line of JSON on stderr per drawing:
// milliseconds from the process's start until LibreDWG was ready, and of the
// conversion itself (reading, converting, writing).
function reportTimes(readyMs, doneMs) {
    if (process.env.TESSALINE_DWG2DXF_TIMES) {
        process.stderr.write(`${JSON.stringify({ ready_ms: readyMs, convert_ms: doneMs - readyMs })}\n`);
    }
}

async function convertOne(drawing) {
    const input = path.join(drawing.folder, drawing.name);
    try {
        const libredwg = await openLibreDwg();
        const ready = performance.now();
        const dxf = dwgToDxf(libredwg, fs.readFileSync(input));
        fs.mkdirSync(drawing.outputFolder, { recursive: true });
        writeWhole(path.join(drawing.outputFolder, dxfNameOf(drawing.name)), dxf);
        reportTimes(ready, performance.now());
        return true;
    } catch (error) {
        fail(`${input}: ${error && error.message ? error.message : error}`);
        return false;
    }
}

// Converts drawing in a process of its own, so that a fault in one drawing
// cannot spoil the next.
function convertInChild(drawing, audit) {
    const script = fileURLToPath(import.meta.url);
    const args = [...process.execArgv, script, drawing.folder, drawing.outputFolder, 'ACAD2000', 'DXF',
        '0', audit ? '1' : '0', drawing.name];
    const result = spawnSync(process.execPath, args, { stdio: 'inherit' });
    return result.status === 0;
}

async function main(argv) {
    const command = parseCommandLine(argv);
    if (command.error) {
        fail(command.error);
        if (command.error !== USAGE) {
            fail(USAGE);
        }
        return 2;
    }
    if (!fs.statSync(command.inputFolder, { throwIfNoEntry: false })?.isDirectory()) {
        fail(`${command.inputFolder}: no such folder`);
        return 1;
    }
    const drawings = listDrawings(command);
    if (drawings.length === 0) {
        fail(`${path.join(command.inputFolder, command.filter)}: no drawing`);
        return 1;
    }
    if (drawings.length === 1) {
        return (await convertOne(drawings[0])) ? 0 : 1;
    }
    let failed = 0;
    for (const drawing of drawings) {
        if (!convertInChild(drawing, command.audit)) {
            failed++;
        }
    }
    return failed === 0 ? 0 : 1;
}

process.exitCode = await main(process.argv.slice(2));
