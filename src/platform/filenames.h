#pragma once
// File names are bytes. A name that is valid UTF-8 is held as the text it
// spells; every byte of a name that is not valid UTF-8 is held as one lone
// low surrogate, U+DC80 + byte (bytes 0x80 to 0xFF), so that a QString
// holds any name and gives back exactly its bytes.
//
// Qt's own file classes encode names as UTF-8 and skip or garble names that
// are not; the routines below reach the file system by the bytes of a name,
// so that such a file can be listed, tested, opened and removed like any
// other. Names without escaped bytes behave exactly as with Qt.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class QFile;

namespace platform {

// ---- names and bytes ---------------------------------------------------------

// The name held for the bytes of a file name or path.
QString fileNameFromBytes(QByteArrayView bytes);
// The bytes of a name held by fileNameFromBytes() (or of any text): the
// inverse, byte for byte.
QByteArray fileNameToBytes(const QString& name);
// True when name holds bytes that are not UTF-8.
bool hasEscapedBytes(const QString& name);

// The name as the user reads it: a name without escaped bytes as it is;
// each part of a path (between "/") that holds escaped bytes decoded from
// its bytes in encoding (the ANSI code page by default) when all of them
// decode, else as UTF-8 with U+FFFD for each byte that does not.
QString displayFileName(const QString& name);
QString displayFileName(const QString& name, const QByteArray& encoding);
// displayFileName() of each name.
QStringList displayFileNames(const QStringList& names);

// ---- the file system by the bytes of a name -----------------------------------

struct FileStatus {
    bool exists = false;   // the path leads to something (links followed)
    bool isDir = false;    // ... a folder
    bool isFile = false;   // ... a regular file
    bool isSymLink = false; // the path itself is a symbolic link
    qint64 size = 0;
    QDateTime modified;
};
FileStatus fileStatus(const QString& path);
bool fileExists(const QString& path);
bool isFile(const QString& path);
bool isDir(const QString& path);

struct DirEntry {
    QString name;        // as fileNameFromBytes() holds it
    bool isDir = false;  // a folder, or a link to one
    bool isSymLink = false;
};
// The entries of folder other than "." and "..", in the order of the file
// system; empty when it cannot be read.
QList<DirEntry> listDirectory(const QString& folder);

// Opens the file at path for reading into file (which must be closed); the
// file owns the descriptor. False when it cannot be opened.
bool openForRead(QFile& file, const QString& path);

// Writes data as the file at path through a temporary file beside it that is
// renamed over it, so that the file is written whole or not at all.
bool writeFileWhole(const QString& path, const QByteArray& data);

// Removes the file at path; false when nothing was removed.
bool removeFile(const QString& path);
// Renames from over to; false (errno set) when it fails.
bool renameFile(const QString& from, const QString& to);
// Makes a symbolic link at link pointing to target; false when it fails.
bool makeSymLink(const QString& target, const QString& link);

// A name of the same meaning that Qt's own file classes and a command line
// can carry: the display name of name when it holds escaped bytes (with
// "/" and NUL never in it), else name itself.
QString portableFileName(const QString& name);

// A path that text can carry to another program (a command typed into a CAD,
// a D-Bus string) and that leads to exactly the file at path: path itself
// when it is UTF-8; else a symbolic link to it whose name is the file's
// display name, in a private folder of the user's runtime folder (one folder
// per file, kept for later insertions of the same file). Empty when no link
// can be made.
QString textPathOf(const QString& path);

} // namespace platform
