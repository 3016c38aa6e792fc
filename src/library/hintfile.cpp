/*
 * Parses, searches and maintains a text file of lines that pair a drawing name with a description.
 * splitHintLine is the one parser: lookup and update both compare its first field, upper-cased,
 * with drawingKey of a file name. quoteHintField is its counterpart for writing.
 * makeOrUpdateHintFile reads or starts the lines, lets updateHintLines change them in memory and
 * then writes them out.
 */
#include "library/hintfile.h"

#include "platform/filenames.h"
#include "platform/textfile.h"


#include <algorithm>

namespace library {

namespace {

constexpr QChar kQuote = u'"';
constexpr QChar kComma = u',';

// Blanks and control characters separate fields; NUL ends the line.
bool isBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }

// The quoted field starting at line[pos] (an opening quote); pos moves past the
// closing quote, or to the end when there is none.
QString takeQuoted(QStringView line, qsizetype& pos)
{
    QString field;
    ++pos;
    while (pos < line.size() && line[pos] != QChar()) {
        if (line[pos] == kQuote) {
            // A doubled quote stands for one quote inside the field, so it must be tested before a
            // single quote is taken as the end.
            if (pos + 1 < line.size() && line[pos + 1] == kQuote) {
                field += kQuote;
                pos += 2;
                continue;
            }
            ++pos;
            break;
        }
        field += line[pos++];
    }
    return field;
}

bool atEnd(QStringView line, qsizetype pos) { return pos >= line.size() || line[pos] == QChar(); }

void skipBlanks(QStringView line, qsizetype& pos)
{
    while (!atEnd(line, pos) && isBlank(line[pos]))
        ++pos;
}

// line[start, end) without the blanks and control characters at its end (those
// at its start are skipped already).
QString trimmedField(QStringView line, qsizetype start, qsizetype end)
{
    while (end > start && isBlank(line[end - 1]))
        --end;
    return line.mid(start, end - start).toString();
}

QString firstFieldKey(const QString& line)
{
    // A blank line has no fields and gives an empty key.
    const QStringList fields = splitHintLine(line);
    return fields.isEmpty() ? QString() : asciiUpper(fields.first());
}

} // namespace

QString hintFilePath(const QString& folder)
{
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + kHintFileName;
}

// Returns no fields for a blank line, one for a name without a comma, else two. "A," has two, the
// second empty, which findDescription reports as an empty description and not as a missing one.
QStringList splitHintLine(QStringView line)
{
    qsizetype pos = 0;
    skipBlanks(line, pos);
    if (atEnd(line, pos))
        return {};
    QStringList fields;
    // The name: quoted, or up to the first comma.
    if (line[pos] == kQuote) {
        fields << takeQuoted(line, pos);
        // Text between the closing quote and the comma is passed over.
        while (!atEnd(line, pos) && line[pos] != kComma)
            ++pos;
    } else {
        const qsizetype start = pos;
        while (!atEnd(line, pos) && line[pos] != kComma)
            ++pos;
        fields << trimmedField(line, start, pos);
    }
    if (atEnd(line, pos))
        return fields;
    // The description: quoted, or the rest of the line.
    ++pos;
    skipBlanks(line, pos);
    if (!atEnd(line, pos) && line[pos] == kQuote) {
        fields << takeQuoted(line, pos);
    } else {
        const qsizetype start = pos;
        // Later commas belong to the description: "A,b,c" gives "A" and "b,c".
        while (!atEnd(line, pos))
            ++pos;
        fields << trimmedField(line, start, pos);
    }
    return fields;
}

// Changes a to z only, whatever the locale, so accented and full-width letters must match exactly.
QString asciiUpper(QStringView text)
{
    QString out = text.toString();
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return out;
}

QString drawingKey(const QString& fileName)
{
    // A name that is not UTF-8 is described by the name the user reads.
    const QString name = platform::displayFileName(fileName);
    // Only the last extension goes: "plan.v2.dwg" becomes "PLAN.V2". DWG and DXF files of one name
    // therefore share a key.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return asciiUpper(dot < 0 ? QStringView(name) : QStringView(name).left(dot));
}

// The key must already be upper-cased, as drawingKey returns it. The first line with that name and
// a description wins; a line with the name alone is passed over and the search goes on.
std::optional<QString> findDescription(const QStringList& lines, const QString& key)
{
    for (const QString& line : lines) {
        const QStringList fields = splitHintLine(line);
        if (fields.size() >= 2 && asciiUpper(fields.first()) == key)
            return fields.at(1);
    }
    return std::nullopt;
}

// Quotes only where splitHintLine would otherwise cut or trim: A 1 becomes "A 1", and A"B becomes
// "A""B". Empty text stays empty.
QString quoteHintField(const QString& text)
{
    const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) {
        return isBlank(c) || c == kComma || c == kQuote || c == QChar();
    });
    if (plain)
        return text;
    QString quoted = text;
    quoted.replace(kQuote, QStringLiteral("\"\""));
    return kQuote + quoted + kQuote;
}

QString newHintLine(const QString& fileName)
{
    // For "plan 1.dwg" the line is "PLAN 1","plan 1.dwg", so the file name serves as the first
    // description.
    return quoteHintField(drawingKey(fileName)) + kComma
           + quoteHintField(platform::displayFileName(fileName));
}

// Lines of drawings no longer present are commented out, not deleted, so their descriptions
// survive. Drawings without a line get one at the end; the order of existing lines is kept.
bool updateHintLines(QStringList& lines, const QStringList& drawings)
{
    QStringList drawingKeys;
    for (const QString& name : drawings)
        drawingKeys << drawingKey(name);

    bool changed = false;
    QStringList lineKeys;
    for (QString& line : lines) {
        const QStringList fields = splitHintLine(line);
        // Lines already starting with a slash are left alone, so repeated updates do not pile up
        // slashes.
        if (!fields.isEmpty() && !line.startsWith(QLatin1Char('/'))
            && !drawingKeys.contains(asciiUpper(fields.first()))) {
            line.prepend(QStringLiteral("//"));
            changed = true;
        }
        // Taken after the prefix is added: a commented line has a key such as "//A" and does not
        // stop drawing A from getting a new line later.
        lineKeys << firstFieldKey(line);
    }
    for (qsizetype i = 0; i < drawings.size(); ++i) {
        const QString& key = drawingKeys.at(i);
        // A name such as ".dwg" has an empty key and gets no line. Adding each new key to lineKeys
        // gives "a.dwg" and "A.dxf" one line between them.
        if (key.trimmed().isEmpty() || lineKeys.contains(key))
            continue;
        lines << newHintLine(drawings.at(i));
        lineKeys << key;
        changed = true;
    }
    return changed;
}

HintFileOutcome makeOrUpdateHintFile(const QString& path, const QStringList& drawings,
                                     const std::function<bool()>& confirmNew)
{
    if (platform::fileExists(path)) {
        platform::TextContent content;
        if (!platform::readTextFile(path, content))
            return HintFileOutcome::ReadFailed;
        // The result is not used: an existing file is written back even when no line changed, in
        // the encoding and line breaks it was read with.
        updateHintLines(content.lines, drawings);
        return platform::writeTextFile(path, content.lines, content.encoding, content.lineBreak)
                   ? HintFileOutcome::Updated
                   : HintFileOutcome::WriteFailed;
    }
    if (drawings.isEmpty())
        return HintFileOutcome::NoDrawings;
    QStringList lines;
    updateHintLines(lines, drawings);
    // Asked only when a new file would be created, and before anything is written. confirmNew must
    // hold a function, as calling an empty one throws.
    if (!confirmNew())
        return HintFileOutcome::Declined;
    return platform::writeTextFile(path, lines, platform::TextEncoding::Utf8Bom)
               ? HintFileOutcome::Created
               : HintFileOutcome::WriteFailed;
}

QString statusTimeStamp(const QDateTime& time)
{
    // The blank at the end of the format separates the stamp from the name that drawingStatusText
    // appends.
    return time.toString(QStringLiteral("[yyyy/MM/dd HH:mm:ss] "));
}

} // namespace library
