#pragma once
// The DXF reader: one forward pass over the group pairs of an ASCII DXF file
// into the drawing store. It keeps the LAYER and VIEW tables, the block
// definitions with their content and the entities of ENTITIES that can be
// shown, and ignores everything else.
#include "dxf/store.h"

#include <QByteArray>
#include <QString>

#include <string_view>

namespace platform {
class ReportSink;
}

namespace dxf {

class DxfProgress;

// Reads path into s (emptied first). progressBar may be nullptr. Every failure
// goes to reports as a "DxfReport" error report (nullptr: nothing reported):
// the file cannot be opened, reading it fails, a pair cannot be taken (file
// name, then the line numbers and texts of its code and value). resultText:
// empty after a good read, "busy" when the file cannot be opened, "error"
// when reading it fails, "CODELINE:CODE/VALUELINE:VALUE" when a pair cannot
// be taken. encoding: the
// iconv name of the file's text encoding. acadVer: $ACADVER, or empty. The
// store holds what was read also after a failure.
void ReadDxf(DxfStore& s, const QString& path, DxfProgress* progressBar,
             platform::ReportSink* reports, QString& resultText, const QByteArray& encoding,
             QString& acadVer);

// The same pass over DXF text in memory; fileName names it in the report.
void ReadDxfBytes(DxfStore& s, std::string_view bytes, const QString& fileName,
                  platform::ReportSink* reports, QString& resultText, const QByteArray& encoding,
                  QString& acadVer);

} // namespace dxf
