#pragma once
// The DXF reader: one forward pass over the group pairs of an ASCII DXF file
// into the drawing store. It keeps the LAYER and VIEW tables, the block
// definitions with their content and the entities of ENTITIES that can be
// shown, and ignores everything else.
#include "dxf/store.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <string_view>

namespace platform {
class ReportSink;
}

namespace dxf {

class DxfProgress;

// A large input is read in two parts at once: a second pass starts at a cut
// halfway into ENTITIES (a code 0 line before an entity kind), and the first
// takes its records when it arrives there in the state the second assumed;
// otherwise the first reads on alone. The store is the same either way.
struct ReadSplit {
    long long cut = -1;   // in: the cut to use at any size (-1: found by size; past the end: none)
    bool started = false; // out: a second pass read from cut
    bool joined = false;  // out: the first pass took its records
};

// Reads path into s (emptied first). progressBar may be nullptr. Every failure
// goes to reports as a "DxfReport" error report (nullptr: nothing reported):
// the file cannot be opened, reading it fails, a pair cannot be taken (file
// name, then the line numbers and texts of its code and value). resultText:
// empty after a good read, "busy" when the file cannot be opened, "error"
// when reading it fails, "CODELINE:CODE/VALUELINE:VALUE" when a pair cannot
// be taken. encoding: the
// iconv name of the file's text encoding. acadVer: $ACADVER, or empty. The
// store holds what was read also after a failure. split (may be nullptr)
// chooses the cut and tells what became of it. stop (may be nullptr), once
// set, ends the read within a few thousand pairs: resultText is then
// "stopped", nothing is reported, and the store holds a part of the drawing.
void ReadDxf(DxfStore& s, const QString& path, DxfProgress* progressBar,
             platform::ReportSink* reports, QString& resultText, const QByteArray& encoding,
             QString& acadVer, ReadSplit* split = nullptr,
             const std::atomic<bool>* stop = nullptr);

// The same pass over DXF text in memory; fileName names it in the report.
// split (may be nullptr) chooses the cut and tells what became of it.
void ReadDxfBytes(DxfStore& s, std::string_view bytes, const QString& fileName,
                  platform::ReportSink* reports, QString& resultText, const QByteArray& encoding,
                  QString& acadVer, ReadSplit* split = nullptr);

// The first offset at or after from where a line "0" starts that is followed
// by the kind of an entity that makes a record of its own: a cut a read may
// be split at. -1 when there is none.
long long NextSplitCut(std::string_view bytes, long long from);

} // namespace dxf
