#pragma once
// Loading and preparing a drawing: the one sequence that both the viewer and
// the thumbnail builder run to turn a DXF path into a drawing that can be
// drawn. LoadDxfFile checks and probes the file and reads it; PrepareDrawing
// flattens, expands, measures and colours the store until only DrawLines,
// DrawCircles, DrawArcs and DrawTexts hold what is drawn and ExtMin / ExtMax
// hold its extents.
#include "dxf/expand.h"
#include "dxf/store.h"

#include <QString>

#include <atomic>

class QElapsedTimer;

namespace platform {
class ReportSink;
}

namespace dxf {

class DxfProgress;

// Reads the DXF file at Path into s. False, with the store untouched, when the
// file is missing, its extension is not ".dxf" (any case), it is a DWG or a
// binary DXF under a .dxf name, or its header probe cannot open it. True once
// the reader has run, whatever ResultText it left (empty after a good read).
// The text encoding follows the version and the code page in the header; the
// reader's reports go to Reports (see ReadDxf). ReadTimer, when given, is
// started right after the signature test. Stop, once set, ends the read soon
// with "stopped" in ResultText (see ReadDxf).
bool LoadDxfFile(DxfStore& s, const QString& Path, DxfProgress* ProgressBar,
                 platform::ReportSink* Reports, QString& ResultText,
                 QElapsedTimer* ReadTimer = nullptr, const std::atomic<bool>* Stop = nullptr);

// Flattening, block expansion, extents and drawing attributes, in their fixed
// order; at the end every array is cut to its count. An error inside the
// expansion of dimension pictures and nested INSERTs is discarded (what was
// appended stays), except an allocation failure; errors of the other steps
// reach the caller. A large drawing shares some of the work with a second
// thread (counting its polylines, asking for the pages of the arrays being
// filled, the extents and attributes); the drawing comes out the same, and
// an error there reaches the caller as it would from this thread. Stop (may
// be nullptr), once set, ends the preparation at the end of its step: false
// then, the store left half prepared.
bool PrepareDrawing(DxfStore& s, const std::atomic<bool>* stop = nullptr);

// What PrepareDrawing appends to DrawLines, DrawCircles, DrawArcs and
// DrawTexts once the block polylines are flattened: counted on s at that
// point, with index built from it (null when s has no INSERTs and no blocks).
ExpansionRoom CountPreparedRecords(const DxfStore& s, const BlockIndex* index);

// Reports to Reports that the drawing at Path could not be loaded for want of
// memory (a "DxfReport" error, like the reader's).
void ReportOutOfMemory(platform::ReportSink* Reports, const QString& Path);

} // namespace dxf
