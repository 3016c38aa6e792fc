// The limits of one drawing's conversion. LibreDWG's memory may grow to the
// memory limit (every drawing of the project's corpus needs less than 64 MB;
// a damaged drawing can ask for gigabytes); a drawing still converting after
// the time limit is ended. TESSALINE_DWG2DXF_MEMORY_MB and
// TESSALINE_DWG2DXF_TIME_S change them.
export const DEFAULT_MEMORY_MB = 512;
export const DEFAULT_TIME_S = 30;

function positive(text, fallback) {
    const value = Number(text);
    return text !== undefined && text !== '' && Number.isFinite(value) && value > 0 ? value : fallback;
}

// { memoryBytes, memoryMb, timeMs, timeS } from the environment.
export function conversionLimits(env = process.env) {
    const memoryMb = Math.max(1, Math.round(positive(env.TESSALINE_DWG2DXF_MEMORY_MB, DEFAULT_MEMORY_MB)));
    const timeS = positive(env.TESSALINE_DWG2DXF_TIME_S, DEFAULT_TIME_S);
    return { memoryMb, memoryBytes: memoryMb * 1024 * 1024, timeS, timeMs: Math.round(timeS * 1000) };
}
