// Paths as the converter passes them on: a string, or a Buffer holding the
// bytes of a name that is not UTF-8 (file names are bytes; Node's strings
// would turn such a name into another one). Between the converter and its
// worker a path travels as { path } or { bytes } (base64).
import path from 'node:path';

const SLASH = 0x2f;

function isBytes(p) {
    return Buffer.isBuffer(p);
}

// [folder, name] of a path.
function split(p) {
    if (!isBytes(p)) {
        return [path.dirname(p), path.basename(p)];
    }
    const slash = p.lastIndexOf(SLASH);
    if (slash < 0) return [Buffer.from('.'), p];
    return [slash === 0 ? Buffer.from('/') : p.subarray(0, slash), p.subarray(slash + 1)];
}

// The folder of a path.
export function folderOf(p) {
    return split(p)[0];
}

// The hidden temporary file beside p that ends in suffix.
export function temporaryBeside(p, suffix) {
    const [folder, name] = split(p);
    if (!isBytes(p)) {
        return path.join(folder, `.${name}${suffix}`);
    }
    return Buffer.concat([folder, Buffer.from('/.'), name, Buffer.from(suffix)]);
}

// p made absolute from the working folder.
export function absolute(p) {
    if (!isBytes(p)) {
        return path.resolve(p);
    }
    return p[0] === SLASH ? p : Buffer.concat([Buffer.from(`${process.cwd()}/`), p]);
}

export function toWire(p) {
    return isBytes(p) ? { bytes: p.toString('base64') } : { path: p };
}

export function fromWire(w) {
    return w && typeof w.bytes === 'string' ? Buffer.from(w.bytes, 'base64') : w?.path;
}
