#pragma once
// A DXF path turned into a drawing that can be drawn, in one call: the file
// checked and probed, read, then prepared (LoadDxfFile and PrepareDrawing),
// with the time each part took and one way of failing for want of memory.
// The viewer and the thumbnail builder both load through it; they differ
// only in the options they pass.
#include "dxf/store.h"

#include <QString>

#include <atomic>
#include <functional>

class QElapsedTimer;

namespace platform {
class ReportSink;
}

namespace dxf {

class DxfProgress;

// Seconds spent reading the file and preparing the drawing.
struct DrawingLoadTimes {
    double loadSeconds = 0;
    double prepareSeconds = 0;
};

enum class LoadOutcome {
    Prepared,    // read and prepared: the drawable arrays and the extents are set
    NotRead,     // missing, not ".dxf", or its header probe failed; store untouched
    Binary,      // a DWG or a binary DXF under a .dxf name; store untouched
    ReadError,   // the reader reported an error (see keepPartial); not prepared
    OutOfMemory, // memory ran out: reported, and the store emptied
    Failed,      // any other error on the way; the store emptied
    Stopped,     // the caller's stop ended it (see LoadOptions::stop); the store emptied
};

struct LoadOptions {
    // The reader's progress (nullptr: none).
    DxfProgress* progress = nullptr;
    // Prepare what was read also when the reader reported an error (the
    // viewer); otherwise such a drawing is left unprepared (the thumbnails).
    bool keepPartial = false;
    // Called between reading and preparing, with the store as read.
    std::function<void(const DxfStore&)> beforePrepare;
    // Started right after the signature test, when given.
    QElapsedTimer* readTimer = nullptr;
    DrawingLoadTimes* times = nullptr;
    // Once set (from any thread), the load ends soon: within a few thousand
    // pairs of the read, or at the next step of the preparation.
    const std::atomic<bool>* stop = nullptr;
};

// Loads the DXF file at path into store and prepares it. Reports (the
// reader's, and the out-of-memory report) go to reports (nullptr: none).
// Never throws.
LoadOutcome loadDrawing(DxfStore& store, const QString& path, platform::ReportSink* reports,
                        const LoadOptions& options);

// The same with the default options: true only when the drawing was read
// without an error and prepared.
bool loadDrawing(DxfStore& store, const QString& path, platform::ReportSink* reports,
                 DrawingLoadTimes* times = nullptr);

} // namespace dxf
