#pragma once
// INSERT-heavy DXF drawings for the benchmarks: a number of block definitions
// (lines, a circle, an arc, a text and a bulged polyline each, optionally an
// INSERT of the next block) and many INSERTs that reference them in turn,
// scaled and turned.
#include <QString>

namespace benchgen {

struct InsertDrawing {
    int blocks = 1000;
    int inserts = 100000;
    int linesPerBlock = 4;
    bool nested = false; // each block also inserts the next one
};

// Writes the file into folder (created when missing) under a name that tells
// its shape, unless it is already there; returns its path.
QString writeInsertDrawing(const InsertDrawing& drawing, const QString& folder);

// The number of drawable records that preparing the drawing yields.
long long expectedDrawables(const InsertDrawing& drawing);

} // namespace benchgen
