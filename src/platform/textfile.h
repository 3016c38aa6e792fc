#pragma once
// Text files of the program (the top-folder list, description files, the
// settings file): read with byte-order-mark detection, written back in the
// encoding they were read in, and written whole or not at all.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

enum class TextEncoding {
    Ansi,     // the ANSI code page, no mark
    Utf8,     // UTF-8 without a mark (recognised only when the bytes are valid UTF-8
              // and not plain ASCII)
    Utf8Bom,  // UTF-8 with its mark
    Utf16LE,  // UTF-16 little endian with its mark
    Utf16BE,  // UTF-16 big endian with its mark
};

// The largest text file the program reads; larger files read as failures.
constexpr qint64 kMaxTextFileBytes = 64 * 1024 * 1024;

struct TextContent {
    QStringList lines;
    TextEncoding encoding = TextEncoding::Ansi;
    QString lineBreak = QStringLiteral("\n");  // the first line break found
};

// The encoding of bytes by their mark; without one, UTF-8 when the bytes are
// valid UTF-8 with at least one byte above 0x7F, else the ANSI code page.
TextEncoding detectEncoding(QByteArrayView bytes);

// How bytes of a UTF-8 file that are not UTF-8 are read: as U+FFFD, or kept
// as file names hold them (U+DC80 + byte, see filenames.h), for files whose
// lines are file names and paths (the settings file, the top-folder list).
enum class InvalidBytes { Replace, KeepAsFileName };

// The text of bytes in an encoding (a leading mark of that encoding skipped).
QString decodeText(QByteArrayView bytes, TextEncoding encoding,
                   InvalidBytes invalid = InvalidBytes::Replace);

// The bytes of text in an encoding, mark included. Text that the ANSI code
// page cannot hold is written as UTF-8 with a mark instead, so nothing is
// lost; encodingUsed (if given) says which encoding was written. Text that
// holds bytes of a file name that is not UTF-8 is always written as UTF-8
// with a mark, each such byte as itself, so that reading it back with
// InvalidBytes::KeepAsFileName gives the same name.
QByteArray encodeTextAs(const QString& text, TextEncoding encoding,
                        TextEncoding* encodingUsed = nullptr);

// Splits text into lines at CR LF, LF or CR; a final line break adds no line.
QStringList splitLines(const QString& text, QString* firstLineBreak = nullptr);

// Reads a whole text file. False when it is missing, unreadable or too large.
bool readTextFile(const QString& path, TextContent& content,
                  InvalidBytes invalid = InvalidBytes::Replace);

// Writes lines, each followed by lineBreak, in the encoding given (see
// encodeTextAs). The file is replaced whole or left as it was; false on failure.
bool writeTextFile(const QString& path, const QStringList& lines, TextEncoding encoding,
                   const QString& lineBreak = QStringLiteral("\n"),
                   TextEncoding* encodingUsed = nullptr);

// Writes bytes to path whole or not at all (a temporary file beside it,
// renamed over it).
bool writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace platform
