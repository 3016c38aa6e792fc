// The converter command line:
//   INPUT_FOLDER OUTPUT_FOLDER OUTPUT_VERSION OUTPUT_TYPE RECURSE AUDIT [FILE_NAME]
// OUTPUT_TYPE must be DXF; RECURSE and AUDIT are 0 or 1. FILE_NAME names one
// drawing in INPUT_FOLDER, taken literally: "*", "?" and ";" are characters
// of the name like any other, never a pattern or a list. Without FILE_NAME
// every "*.dwg" of INPUT_FOLDER is converted (of its subfolders too when
// RECURSE is 1, into the same subfolders of OUTPUT_FOLDER). The DXF keeps the
// drawing's own version, whatever OUTPUT_VERSION names.
//   tessaline-dwg2dxf --serve
// converts the drawings that requests on standard input name (serve.mjs).
export const USAGE =
    'usage: tessaline-dwg2dxf INPUT_FOLDER OUTPUT_FOLDER OUTPUT_VERSION DXF RECURSE(0|1) AUDIT(0|1) [FILE_NAME]'
    + ' | tessaline-dwg2dxf --serve';

const VERSIONS = new Set([
    'ACAD9', 'ACAD10', 'ACAD12', 'ACAD13', 'ACAD14', 'ACAD2000', 'ACAD2004',
    'ACAD2007', 'ACAD2010', 'ACAD2013', 'ACAD2018',
]);

function flag(text) {
    if (text === '0') return false;
    if (text === '1') return true;
    return undefined;
}

// { serve: true }, { inputFolder, outputFolder, recurse, audit, fileName }
// (fileName null when absent) or { error }.
export function parseCommandLine(args) {
    if (args.length === 1 && args[0] === '--serve') {
        return { serve: true };
    }
    if (args.length < 6 || args.length > 7) {
        return { error: USAGE };
    }
    const [inputFolder, outputFolder, version, type, recurseText, auditText] = args;
    const fileName = args.length === 7 ? args[6] : null;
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
    if (fileName !== null && (fileName === '' || fileName === '.' || fileName === '..' || fileName.includes('/'))) {
        return { error: `"${fileName}" is not the name of a file in the input folder` };
    }
    return { inputFolder, outputFolder, recurse, audit, fileName };
}

// Whether a file name is a drawing's when no FILE_NAME is given.
export function isDrawingName(name) {
    return name.toLowerCase().endsWith('.dwg');
}

// The output name of a drawing: its base name with ".dxf".
export function dxfNameOf(drawingName) {
    const dot = drawingName.lastIndexOf('.');
    return (dot > 0 ? drawingName.slice(0, dot) : drawingName) + '.dxf';
}
