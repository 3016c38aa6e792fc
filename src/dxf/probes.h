#pragma once
// The probes that run before a DXF file is read: what kind of file it is, and
// which version and code page its header names (from which the text encoding
// follows).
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

// $DWGCODEPAGE of the header (the value of the group-3 pair after the pair
// whose value is "$DWGCODEPAGE"), or empty; it stops as ReadDxfVersion does.
bool ReadDxfCodePage(const QString& path, QString& codePage);

// The iconv name of the code page a $DWGCODEPAGE value names ("ANSI_1252"
// gives "CP1252", "DOS932" gives "CP932"); empty for a name it does not know
// or a code page this system cannot decode.
QByteArray EncodingForCodePage(const QString& codePage);

// True for a signature that marks a DWG file (exactly six characters starting
// with "AC1") or a binary DXF file (containing "Auto").
bool SignatureRefused(const QString& signature);

// The encoding a drawing of this version is read in: UTF-8 from "AC1021" on;
// before it (an empty version included) the code page its header names in
// $DWGCODEPAGE, or the ANSI code page when it names none that is known.
QByteArray EncodingForVersion(const QString& version, const QString& codePage = {});

} // namespace dxf
