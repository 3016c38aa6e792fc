// The converter command line:
//   INPUT_FOLDER OUTPUT_FOLDER OUTPUT_VERSION OUTPUT_TYPE RECURSE AUDIT [FILTER]
// OUTPUT_TYPE must be DXF; RECURSE and AUDIT are 0 or 1; FILTER holds file
// name patterns ("*" and "?", several separated by ";"), "*.DWG" when absent.
// The DXF keeps the drawing's own version, whatever OUTPUT_VERSION names.
export const USAGE =
    'usage: tessaline-dwg2dxf INPUT_FOLDER OUTPUT_FOLDER OUTPUT_VERSION DXF RECURSE(0|1) AUDIT(0|1) [FILTER]';

const VERSIONS = new Set([
    'ACAD9', 'ACAD10', 'ACAD12', 'ACAD13', 'ACAD14', 'ACAD2000', 'ACAD2004',
    'ACAD2007', 'ACAD2010', 'ACAD2013', 'ACAD2018',
]);

function flag(text) {
    if (text === '0') return false;
    if (text === '1') return true;
    return undefined;
}

// { inputFolder, outputFolder, recurse, audit, filter } or { error }.
export function parseCommandLine(args) {
    if (args.length < 6 || args.length > 7) {
        return { error: USAGE };
    }
    const [inputFolder, outputFolder, version, type, recurseText, auditText] = args;
    const filter = args.length === 7 ? args[6] : '*.DWG';
    const recurse = flag(recurseText);
    const audit = flag(auditText);
    if (!inputFolder || !outputFolder) {
        return { error: USAGE };
    }
    if (!VERSIONS.has(version.toUpperCase())) {
        return { error: `unknown output version "${version}"` };
    }
    if (type.toUpperCase() !== 'DXF') {
        return { error: `output type "${type}": only DXF is written` };
    }
    if (recurse === undefined || audit === undefined) {
        return { error: USAGE };
    }
    if (filter === '') {
        return { error: 'empty file filter' };
    }
    return { inputFolder, outputFolder, recurse, audit, filter };
}

function patternToRegExp(pattern) {
    const escaped = pattern.replace(/[.+^${}()|[\]\\]/g, '\\$&');
    return new RegExp(`^${escaped.replace(/\*/g, '.*').replace(/\?/g, '.')}$`, 'is');
}

// A test of file names against the filter, letter case ignored.
export function filterMatcher(filter) {
    const patterns = filter.split(';').filter((p) => p !== '').map(patternToRegExp);
    return (name) => patterns.some((p) => p.test(name));
}

// The output name of a drawing: its base name with ".dxf".
export function dxfNameOf(drawingName) {
    const dot = drawingName.lastIndexOf('.');
    return (dot > 0 ? drawingName.slice(0, dot) : drawingName) + '.dxf';
}
