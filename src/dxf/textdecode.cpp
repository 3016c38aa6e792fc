#include "dxf/textdecode.h"

#include <algorithm>

namespace dxf {

namespace {

const QString kEscape = QStringLiteral("\\U+");

// The number that the hexadecimal digits of an escape give; 0 when they are
// not all hexadecimal digits or there are none.
char16_t escapeCodeUnit(QStringView digits)
{
    if (digits.isEmpty())
        return 0;
    uint value = 0;
    for (QChar c : digits) {
        const char16_t u = c.unicode();
        int d = -1;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        if (d < 0)
            return 0;
        value = value * 16 + uint(d);
    }
    return char16_t(value);
}

// Splits text at carriage returns the way a delimited-text list does with the
// double quote as quote character: a field that starts with a quote runs to
// the closing quote, with doubled quotes taken as one.
QStringList splitDelimited(const QString& text)
{
    QStringList fields;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        QString field;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    ++i;
                    if (i >= n || text[i] != u'"')
                        break;
                }
                field += text[i];
                ++i;
            }
        } else {
            const qsizetype start = i;
            while (i < n && text[i] != u'\r')
                ++i;
            field = text.mid(start, i - start);
        }
        fields.append(field);
        if (i < n && text[i] == u'\r') {
            if (i + 1 == n)
                fields.append(QString());
            ++i;
        }
    }
    return fields;
}

bool isArgumentCode(QChar c)
{
    switch (c.unicode()) {
    case 'A': case 'C': case 'F': case 'H': case 'Q': case 'T': case 'W':
    case 'a': case 'c': case 'f': case 'h': case 'q': case 't': case 'w':
        return true;
    default:
        return false;
    }
}

// One pass over text, in place: the decoded part grows at the front of the
// buffer while the part still to read shrinks behind it. A decoded code unit
// is read again together with the two before it, so that an escape it
// completes ("\U+005CU+0041" gives "A") is decoded too; each escape shortens
// the text by at least two, which keeps the pass linear.
void decodeEscapes(QString& text)
{
    const qsizetype n = text.size();
    QChar* buffer = text.data();
    qsizetype written = 0;
    qsizetype read = 0;
    while (read < n) {
        const bool escape = read + 2 < n && buffer[read] == u'\\' && buffer[read + 1] == u'U'
            && buffer[read + 2] == u'+';
        if (!escape) {
            buffer[written++] = buffer[read++];
            continue;
        }
        const qsizetype length = std::min<qsizetype>(7, n - read);
        const QChar unit(escapeCodeUnit(QStringView(buffer + read + 3, length - 3)));
        read += length;
        buffer[--read] = unit;
        for (int back = 0; back < 2 && written > 0; ++back)
            buffer[--read] = buffer[--written];
    }
    text.truncate(written);
}

} // namespace

void DecodeUnicodeEscapes(std::vector<TTextBlk>& texts)
{
    for (TTextBlk& t : texts)
        if (t.str.contains(kEscape))
            decodeEscapes(t.str);
}

QString DecodePercentCodes(const QString& text)
{
    if (!text.contains(QLatin1String("%%")))
        return text;
    QString s = text;
    s.replace(QLatin1String("%%C"), QStringLiteral("Φ"));
    s.replace(QLatin1String("%%c"), QStringLiteral("Φ"));
    s.replace(QLatin1String("%%D"), QStringLiteral("°"));
    s.replace(QLatin1String("%%d"), QStringLiteral("°"));
    s.replace(QLatin1String("%%P"), QStringLiteral("±"));
    s.replace(QLatin1String("%%p"), QStringLiteral("±"));
    s.replace(QLatin1String("%%%"), QStringLiteral("%"));
    return s;
}

QString StripMTextFormat(const QString& line)
{
    // Braces that do not follow a backslash go; the first character stays.
    QString s;
    s.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        const bool brace = c == u'{' || c == u'}';
        if (i == 0 || !brace || line[i - 1] == u'\\')
            s += c;
    }

    s.replace(QLatin1String("\\{"), QLatin1String("{"));
    s.replace(QLatin1String("\\}"), QLatin1String("}"));
    for (const char* code : {"\\O", "\\o", "\\L", "\\l", "\\~", "\\S", "\\s", "^ ", "^I"})
        s.remove(QLatin1String(code));

    // Codes with an argument run to their semicolon.
    QString out;
    out.reserve(s.size());
    bool skipping = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!skipping && c == u'\\' && i + 1 < s.size() && isArgumentCode(s[i + 1])) {
            skipping = true;
            continue;
        }
        if (!skipping)
            out += c;
        else if (c == u';')
            skipping = false;
    }

    out.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    out.remove(u'{');
    return out;
}

int SplitMTextLines(const QString& text, QStringList& lines)
{
    QString s = text;
    s.replace(QLatin1String("^J"), QLatin1String("\r"));
    s.replace(QLatin1String("\\P"), QLatin1String("\r"));
    s.replace(QLatin1String("\\p"), QLatin1String("\r"));

    lines = splitDelimited(s);
    if (!lines.isEmpty() && TrimControl(lines.last()).isEmpty())
        lines.removeLast();
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (TrimControl(lines[i]) == QLatin1String("}"))
            lines.removeAt(i);
    return int(lines.size());
}

QString TrimControl(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].unicode() <= 0x20)
        ++start;
    while (end > start && text[end - 1].unicode() <= 0x20)
        --end;
    if (start == 0 && end == text.size())
        return text;
    return text.mid(start, end - start);
}

} // namespace dxf
