// tessaline-dwg2dxf: converts DWG drawings into DXF files with LibreDWG
// (WebAssembly).
//   tessaline-dwg2dxf INPUT_FOLDER OUTPUT_FOLDER OUTPUT_VERSION DXF RECURSE AUDIT [FILE_NAME]
// converts the one drawing FILE_NAME of INPUT_FOLDER (a name, never a
// pattern) into OUTPUT_FOLDER/<base name>.dxf, or without FILE_NAME every
// *.dwg of the folder (commandline.mjs). Each file is written whole or not at
// all. A drawing that cannot be converted gets no file and one line on
// stderr, "tessaline-dwg2dxf: <drawing>: <reason>"; the exit code is then 1
// (2 for a wrong command line).
//   tessaline-dwg2dxf --serve
// converts the drawings that JSON requests on standard input name, one
// answer per request on standard output (serve.mjs).
//
// LibreDWG runs in a worker process (worker.mjs) that is never this program
// again: each drawing within a memory limit and a time limit (limits.mjs).
//
// Start it with "node --liftoff-only": without it, V8 recompiles the
// WebAssembly module in the background and the process lingers for seconds.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { dxfNameOf, isDrawingName, parseCommandLine, USAGE } from './commandline.mjs';
import { serve } from './serve.mjs';
import { ConversionWorker, endAllWorkers } from './supervisor.mjs';

function fail(message) {
    process.stderr.write(`tessaline-dwg2dxf: ${message}\n`);
}

// [{ input, output }] of the drawings the command names.
function listDrawings(command) {
    if (command.fileName !== null) {
        const input = path.join(command.inputFolder, command.fileName);
        if (!fs.statSync(input, { throwIfNoEntry: false })?.isFile()) {
            fail(`${input}: no such drawing`);
            return [];
        }
        return [{ input, output: path.join(command.outputFolder, dxfNameOf(command.fileName)) }];
    }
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
            const stat = fs.statSync(full, { throwIfNoEntry: false });
            if (stat?.isDirectory()) {
                if (command.recurse && !entry.isSymbolicLink()) {
                    walk(full, path.join(outputFolder, entry.name));
                }
            } else if (stat?.isFile() && isDrawingName(entry.name)) {
                found.push({ input: full, output: path.join(outputFolder, dxfNameOf(entry.name)) });
            }
        }
    };
    walk(command.inputFolder, command.outputFolder);
    if (found.length === 0) {
        fail(`${command.inputFolder}: no drawing`);
    }
    return found;
}

// With TESSALINE_DWG2DXF_TIMES set, one line of JSON on stderr per drawing:
// milliseconds from the process's start until the worker was ready, and of
// the conversion itself (reading, converting, writing).
function reportTimes(readyMs, sentMs, doneMs) {
    if (process.env.TESSALINE_DWG2DXF_TIMES) {
        process.stderr.write(`${JSON.stringify({ ready_ms: readyMs, convert_ms: doneMs - sentMs })}\n`);
    }
}

async function convertAll(drawings) {
    const worker = new ConversionWorker();
    let failed = 0;
    try {
        for (const drawing of drawings) {
            const answer = await worker.convert(drawing.input, drawing.output);
            if (answer.ok) {
                reportTimes(worker.readyAt, worker.sentAt, performance.now());
            } else {
                fail(`${drawing.input}: ${answer.reason}`);
                failed++;
            }
        }
    } finally {
        worker.close();
    }
    return failed === 0 ? 0 : 1;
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
    if (command.serve) {
        return serve();
    }
    if (!fs.statSync(command.inputFolder, { throwIfNoEntry: false })?.isDirectory()) {
        fail(`${command.inputFolder}: no such folder`);
        return 1;
    }
    const drawings = listDrawings(command);
    return drawings.length === 0 ? 1 : convertAll(drawings);
}

// Whatever escapes is said in one line (never with the source around it).
function failed(error) {
    fail(error && error.message ? error.message.split('\n')[0] : String(error));
    process.exit(1);
}
process.on('uncaughtException', failed);
// Told to stop, the converter ends its worker first.
for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
    process.on(signal, () => {
        endAllWorkers();
        process.exit(128 + os.constants.signals[signal]);
    });
}
// A reader of the answers that goes away ends the serving converter.
process.stdout.on('error', () => process.exit(0));

try {
    process.exitCode = await main(process.argv.slice(2));
} catch (error) {
    failed(error);
}
