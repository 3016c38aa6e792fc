/*
 * Carries text between files and lists of lines. Reading passes the bytes through detectEncoding,
 * decodeText and splitLines into a TextContent; a caller that hands its encoding and line break
 * back to writeTextFile keeps the file's form. Writing joins the lines, encodes them with
 * encodeTextAs and replaces the file through writeFileAtomically. Bytes that are not UTF-8 survive
 * the round trip only when the reader asks for KeepAsFileName.
 */
#include "textfile.h"

#include "codepage.h"
#include "filenames.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace platform {

namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF", 3);
const QByteArray kUtf16LEMark("\xFF\xFE", 2);
const QByteArray kUtf16BEMark("\xFE\xFF", 2);

bool isPlainAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) > 0x7F)
            return false;
    return true;
}

bool isValidUtf8(QByteArrayView bytes)
{
    // Stateless makes a sequence cut off at the end an error; otherwise it would be held back for
    // a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a proxy that does its work when converted to QString, so this must come
    // before hasError().
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

QByteArray markOf(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8Bom: return kUtf8Mark;
    case TextEncoding::Utf16LE: return kUtf16LEMark;
    case TextEncoding::Utf16BE: return kUtf16BEMark;
    default: return {};
    }
}

} // namespace

TextEncoding detectEncoding(QByteArrayView bytes)
{
    if (bytes.startsWith(kUtf8Mark))
        return TextEncoding::Utf8Bom;
    if (bytes.startsWith(kUtf16LEMark))
        return TextEncoding::Utf16LE;
    if (bytes.startsWith(kUtf16BEMark))
        return TextEncoding::Utf16BE;
    // Empty and pure ASCII input falls through to Ansi; if text added later does not fit the code
    // page, encodeTextAs switches to Utf8Bom.
    if (!isPlainAscii(bytes) && isValidUtf8(bytes))
        return TextEncoding::Utf8;
    return TextEncoding::Ansi;
}

QString decodeText(QByteArrayView bytes, TextEncoding encoding, InvalidBytes invalid)
{
    // Exactly one mark is the file's: it is skipped here, and the decoders are
    // told to keep a U+FEFF that begins the text (they would skip it as well).
    const QByteArray mark = markOf(encoding);
    if (!mark.isEmpty() && bytes.startsWith(mark))
        bytes = bytes.sliced(mark.size());
    const auto keepMarks = QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;
    switch (encoding) {
    case TextEncoding::Ansi:
        return decodeBytes(bytes, ansiCodePageName());
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
        if (invalid == InvalidBytes::KeepAsFileName)
            return fileNameFromBytes(bytes);
        return QStringDecoder(QStringDecoder::Utf8, keepMarks).decode(bytes);
    case TextEncoding::Utf16LE:
        return QStringDecoder(QStringDecoder::Utf16LE, keepMarks).decode(bytes);
    case TextEncoding::Utf16BE:
        return QStringDecoder(QStringDecoder::Utf16BE, keepMarks).decode(bytes);
    }
    return {};
}

QByteArray encodeTextAs(const QString& text, TextEncoding encoding, TextEncoding* encodingUsed)
{
    if (hasEscapedBytes(text)) {
        // Neither a code page nor UTF-16 holds a byte that is not a character.
        if (encodingUsed)
            *encodingUsed = TextEncoding::Utf8Bom;
        // The mark is needed for reading back: without it detectEncoding would see invalid UTF-8
        // and answer Ansi.
        return kUtf8Mark + fileNameToBytes(text);
    }
    if (encoding == TextEncoding::Ansi) {
        const QByteArray bytes = encodeText(text, ansiCodePageName());
        // Decoding again shows whether anything was lost: a character the code page lacks comes
        // back different, and the text then goes out as Utf8Bom.
        if (decodeBytes(bytes, ansiCodePageName()) == text) {
            if (encodingUsed)
                *encodingUsed = encoding;
            return bytes;
        }
        encoding = TextEncoding::Utf8Bom;
    }
    if (encodingUsed)
        *encodingUsed = encoding;
    // The encoders below add no mark unless told to, so it is put in front here, once.
    QByteArray bytes = markOf(encoding);
    switch (encoding) {
    case TextEncoding::Utf16LE:
        bytes += QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::Stateless).encode(text);
        break;
    case TextEncoding::Utf16BE:
        bytes += QStringEncoder(QStringEncoder::Utf16BE, QStringEncoder::Flag::Stateless).encode(text);
        break;
    default:
        bytes += text.toUtf8();
        break;
    }
    return bytes;
}

QStringList splitLines(const QString& text, QString* firstLineBreak)
{
    QStringList lines;
    qsizetype start = 0;
    bool breakSeen = false;
    const qsizetype n = text.size();
    // "a\r\n\nb" gives "a", "" and "b": CR LF counts as one break, and the LF after it ends an
    // empty line. Empty text gives no lines.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        qsizetype breakLength = 1;
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            breakLength = 2;
        if (!breakSeen && firstLineBreak) {
            *firstLineBreak = text.mid(i, breakLength);
            breakSeen = true;
        }
        // Stops on the last character of the break, since the loop's own ++i steps past it.
        i += breakLength - 1;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool readTextFile(const QString& path, TextContent& content, InvalidBytes invalid)
{
    QFile file;
    if (!openForRead(file, path))
        return false;
    if (file.size() > kMaxTextFileBytes)
        return false;
    // Asking for the whole limit would make a buffer of the limit's size for
    // every file; a file's own size (plus one, to see growth) is enough.
    const qint64 expected = file.size();
    // A size of 0 does not prove a file empty (those under /proc report it too), so then the limit
    // plus one is asked for.
    QByteArray bytes = file.read((expected > 0 ? expected : kMaxTextFileBytes) + 1);
    if (expected > 0 && bytes.size() > expected)  // it grew meanwhile: the rest, up to the limit
        bytes += file.read(kMaxTextFileBytes + 1 - bytes.size());
    // The one byte past the limit tells a file that is too large from one of exactly the limit.
    // content is still untouched on this failure.
    if (bytes.size() > kMaxTextFileBytes || file.error() != QFileDevice::NoError)
        return false;
    content.encoding = detectEncoding(bytes);
    // splitLines leaves the break alone when the text has none, so the default is set first.
    content.lineBreak = QStringLiteral("\n");
    content.lines = splitLines(decodeText(bytes, content.encoding, invalid), &content.lineBreak);
    return true;
}

bool writeTextFile(const QString& path, const QStringList& lines, TextEncoding encoding,
                   const QString& lineBreak, TextEncoding* encodingUsed)
{
    QString text;
    // "a" and "b" with "\n" become "a\nb\n": a file read without a final break gains one.
    for (const QString& line : lines) {
        text += line;
        text += lineBreak;
    }
    return writeFileAtomically(path, encodeTextAs(text, encoding, encodingUsed));
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    if (hasEscapedBytes(path))  // a folder or name that is not UTF-8: by its bytes
        return writeFileWhole(path, bytes);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    // The old file stays in place until commit() renames the new one over it; late write errors
    // show up here too.
    return file.commit();
}

} // namespace platform
