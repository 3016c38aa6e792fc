// The on/off state of layers in a DXF text. A LAYER table record carries the
// state in the sign of its colour (group 62): negative means off. LibreDWG's
// DXF writer gets that sign wrong for R13 and later drawings, so the
// converter rewrites it from the state that LibreDWG's own database reports.
//
// The DXF is handled as a "latin1" string: one character per byte, so that
// text in any code page passes through unchanged.

// Splits DXF text into lines, remembering the line break it uses.
function splitLines(text) {
    const lineBreak = text.includes('\r\n') ? '\r\n' : '\n';
    const lines = text.split(lineBreak);
    return { lines, lineBreak };
}

// The colour value as written, with its sign set from off, in the width the
// writer used (group values are right-aligned in a field of six).
function signedColourText(written, off) {
    const magnitude = Math.abs(parseInt(written.trim(), 10));
    if (!Number.isFinite(magnitude)) {
        return written;
    }
    const value = String(off ? -magnitude : magnitude);
    return value.padStart(written.length, ' ');
}

// Walks the group pairs of the LAYER records inside the TABLES section and
// calls visit(record) for each, where record = { handle, name, colourLine }
// (colourLine: index of the line holding the group-62 value, or -1).
function forEachLayerRecord(lines, visit) {
    let inTables = false;
    let record = null;
    const finish = () => {
        if (record) {
            visit(record);
        }
        record = null;
    };
    for (let i = 0; i + 1 < lines.length; i += 2) {
        const code = lines[i].trim();
        const value = lines[i + 1].trim();
        if (code === '0') {
            finish();
            if (value === 'ENDSEC') {
                inTables = false;
            } else if (value === 'LAYER' && inTables) {
                record = { handle: '', name: '', colourLine: -1 };
            }
            continue;
        }
        if (code === '2' && !inTables && i >= 2 && lines[i - 1].trim() === 'SECTION') {
            inTables = value === 'TABLES';
            continue;
        }
        if (!record) {
            continue;
        }
        if (code === '5') {
            record.handle = value.toUpperCase();
        } else if (code === '2') {
            record.name = lines[i + 1];
        } else if (code === '62') {
            record.colourLine = i + 1;
        }
    }
    finish();
}

// Returns dxfText with the colour sign of every LAYER record set from the
// layer states, an array of { handle (hex), name (latin1 string of the
// written bytes, or undefined), off }. A record is matched by handle, else
// by name; records without a match keep what was written.
export function applyLayerStates(dxfText, states) {
    const byHandle = new Map();
    const byName = new Map();
    for (const state of states) {
        if (state.handle) {
            byHandle.set(String(state.handle).toUpperCase(), state.off);
        }
        if (state.name !== undefined) {
            byName.set(state.name, state.off);
        }
    }
    const { lines, lineBreak } = splitLines(dxfText);
    forEachLayerRecord(lines, (record) => {
        if (record.colourLine < 0) {
            return;
        }
        let off = byHandle.get(record.handle);
        if (off === undefined) {
            off = byName.get(record.name);
        }
        if (off === undefined) {
            return;
        }
        lines[record.colourLine] = signedColourText(lines[record.colourLine], off);
    });
    return lines.join(lineBreak);
}
