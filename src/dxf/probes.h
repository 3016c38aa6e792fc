#pragma once
// The probes that run before a DXF file is read: what kind of file it is, and
// which version its header names (from which the text encoding follows).
#include <QByteArray>
#include <QString>

namespace dxf {

// The first six bytes (up to a NUL) as ANSI text, when more than five could
// be read; otherwise empty. False only when the file exists but cannot be
// opened or read.
bool ReadFileSignature(const QString& path, QString& signature);

// $ACADVER of the header (the value of the group-1 pair after the pair whose
// value is "$ACADVER"), or empty. Stops at BLOCKS or ENTITIES, at the end of
// the file and at a code line that is not an integer. False only when the
// file exists but cannot be opened.
bool ReadDxfVersion(const QString& path, QString& version);

// True for a signature that marks a DWG file (exactly six characters starting
// with "AC1") or a binary DXF file (containing "Auto").
bool SignatureRefused(const QString& signature);

// The encoding a drawing of this version is read in: the ANSI code page
// before "AC1021" (an empty version included), UTF-8 from it on.
QByteArray EncodingForVersion(const QString& version);

} // namespace dxf
