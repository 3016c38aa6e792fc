#pragma once
// Large, realistic R2000 (AC1015) ASCII DXF drawings for the benchmarks: a
// header, a LAYER and a VIEW table, block definitions, and an ENTITIES
// section with a deterministic mix of every kind the reader keeps (lines,
// polylines with bulges, circles, arcs, texts, MTEXT, INSERTs with ATTRIBs,
// old-style POLYLINEs, ellipses, solids, splines, dimensions, faces and
// leaders) spread over several layers. The same options give the same bytes.
#include <QString>

namespace benchgen {

struct MixedDrawing {
    long long targetBytes = 10LL << 20; // the file ends with the first entity past this size
    int layers = 16;
    int blocks = 40;
    unsigned seed = 1;
    bool crlf = false;
};

// Writes the drawing to path (replacing it); returns the bytes written, or -1
// when the file cannot be written.
long long writeMixedDxf(const MixedDrawing& drawing, const QString& path);

// The drawing in folder (created when missing) under a name that tells its
// shape, written only when it is not already there; returns its path, or an
// empty string when it cannot be written.
QString mixedDxfFile(const MixedDrawing& drawing, const QString& folder);

// The default drawing of about megabytes MB in the benchmarks' folder
// ($TMPDIR/tessaline-bench), written on first use; empty when it cannot be.
QString benchDrawing(long long megabytes);

} // namespace benchgen
