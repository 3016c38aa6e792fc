/*
 * Reads an INI file into sections of entries, answers lookups and writes it back with untouched
 * entry lines as they were. parse() keeps each entry's original line in raw; writeString() clears
 * it, and lines() then builds "key=value" instead. Lookups ignore letter case and take the first
 * match, so later duplicates are kept but never read. Changes stay in memory until save().
 */
#include "inifile.h"

#include <limits>

namespace platform {

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Accepts decimal, and hexadecimal after "$" or "0x": "$1F" and "0x1F" both give 31. Parsing in 64
// bits lets the range test catch 3000000000, which does not fit an int. On failure value is left
// as it was.
bool parseInteger(QString text, int& value)
{
    text = text.trimmed();
    bool ok = false;
    qlonglong v = 0;
    if (text.startsWith(u'$'))
        v = text.mid(1).toLongLong(&ok, 16);
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = text.mid(2).toLongLong(&ok, 16);
    else
        v = text.toLongLong(&ok, 10);
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(v);
    return true;
}

} // namespace

IniFile::IniFile(const QString& path)
    : m_path(path)
{
    TextContent content;
    // When the file cannot be read, the object simply starts without sections and the reads return
    // their defaults.
    if (readTextFile(path, content, InvalidBytes::KeepAsFileName)) {
        m_encoding = content.encoding;
        m_lineBreak = content.lineBreak;
        parse(content.lines);
    }
}

IniFile IniFile::fromBytes(const QString& path, QByteArrayView bytes)
{
    IniFile ini;
    ini.m_path = path;
    ini.m_encoding = detectEncoding(bytes);
    // The encoding has to be detected before this line, which decodes with it; splitLines() fills
    // in the line break.
    ini.parse(splitLines(decodeText(bytes, ini.m_encoding, InvalidBytes::KeepAsFileName), &ini.m_lineBreak));
    return ini;
}

void IniFile::parse(const QStringList& lines)
{
    // A nameless section takes the lines before the first header, so back() below is valid from
    // the start. findSection() skips it, so its keys are kept for saving but never found.
    m_sections.push_back(Section{});
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        if (t.startsWith(u'[')) {
            const qsizetype close = t.indexOf(u']');
            if (close > 0) {
                m_sections.push_back(Section{t.mid(1, close - 1).trimmed(), {}});
                continue;
            }
        }
        const qsizetype eq = t.indexOf(u'=');
        if (eq > 0 && !t.startsWith(u';')) {
            QString value = t.mid(eq + 1).trimmed();
            // One pair of equal quotes is removed, which keeps blanks at the ends of a value. The
            // size test stops a lone quote from counting as both.
            if (value.size() >= 2
                && ((value.startsWith(u'"') && value.endsWith(u'"'))
                    || (value.startsWith(u'\'') && value.endsWith(u'\''))))
                value = value.mid(1, value.size() - 2);
            m_sections.back().entries.push_back(Entry{t.left(eq).trimmed(), value, line});
        } else {
            // Comments, blank lines and lines without a key keep an empty key, which marks them as
            // text to be written back unchanged.
            m_sections.back().entries.push_back(Entry{{}, {}, line});
        }
    }
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    for (const Section& s : m_sections)
        if (!s.name.isEmpty() && sameName(s.name, name))
            return &s;
    return nullptr;
}

const IniFile::Entry* IniFile::findEntry(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    for (const Entry& e : s->entries)
        if (!e.key.isEmpty() && sameName(e.key, key))
            return &e;
    return nullptr;
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    return findEntry(section, key) != nullptr;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const Entry* e = findEntry(section, key);
    return e ? e->value : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    const Entry* e = findEntry(section, key);
    int value = def;
    // Text that is no integer gives def, just as a missing key does.
    if (e && parseInteger(e->value, value))
        return value;
    return def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    // Any integer other than 0 is true; a word such as "yes" does not parse and gives def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    if (const Entry* found = findEntry(section, key)) {
        // The entry belongs to this object, which is not const here, so casting away the const of
        // the shared lookup is allowed.
        Entry& e = const_cast<Entry&>(*found);
        e.value = value;
        e.raw.clear();
        return;
    }
    Section* s = const_cast<Section*>(findSection(section));
    if (!s) {
        m_sections.push_back(Section{section, {}});
        s = &m_sections.back();
    }
    // A new key goes after the section's last key, before trailing blank lines.
    auto at = s->entries.end();
    // Only blank lines are stepped over; a comment stops the walk. After "a=1", "; note" and a
    // blank line, the new key lands between the note and the blank.
    while (at != s->entries.begin() && std::prev(at)->key.isEmpty()
           && std::prev(at)->raw.trimmed().isEmpty())
        --at;
    s->entries.insert(at, Entry{key, value, {}});
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList IniFile::lines() const
{
    QStringList out;
    for (const Section& s : m_sections) {
        if (!s.name.isEmpty())
            out.append(QLatin1Char('[') + s.name + QLatin1Char(']'));
        for (const Entry& e : s.entries)
            out.append(e.key.isEmpty() || !e.raw.isEmpty() ? e.raw : e.key + QLatin1Char('=') + e.value);
    }
    return out;
}

bool IniFile::save() const
{
    return writeTextFile(m_path, lines(), m_encoding, m_lineBreak);
}

} // namespace platform
