#pragma once
// A private profile (ini) file: sections of key=value lines. Sections and
// keys are matched without regard to case, values are taken as written
// (surrounding blanks dropped), booleans are written as 1 and 0. The file is
// read once when the object is made and rewritten whole by save(), in the
// encoding it was read in (a file made new in UTF-8 with its mark); lines the
// object does not understand are kept. Values are paths and numbers: a path
// whose bytes are not UTF-8 (as filenames.h holds it) is written as those
// bytes in a UTF-8 file with its mark and read back the same.
#include "textfile.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace platform {

class IniFile {
public:
    // Reads path when it exists (a missing or unreadable file reads as empty,
    // and is written in UTF-8 with its mark).
    explicit IniFile(const QString& path);

    // An ini file of the given bytes, to be saved to path.
    static IniFile fromBytes(const QString& path, QByteArrayView bytes);

    const QString& path() const { return m_path; }

    bool hasKey(const QString& section, const QString& key) const;
    QString readString(const QString& section, const QString& key, const QString& def) const;
    // Decimal, or hexadecimal after "$" or "0x"; the default when absent or not a number.
    int readInteger(const QString& section, const QString& key, int def) const;
    // An integer other than 0 is true; the default when absent or not a number.
    bool readBool(const QString& section, const QString& key, bool def) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

    // Writes the whole file (whole or not at all); false on failure.
    bool save() const;

    // The file's text as save() would write it.
    QStringList lines() const;

private:
    struct Entry {
        QString key;    // empty for a line kept as written (comment, blank, unknown)
        QString value;
        QString raw;
    };
    struct Section {
        QString name;   // empty for the lines before the first section
        std::vector<Entry> entries;
    };

    const Section* findSection(const QString& name) const;
    const Entry* findEntry(const QString& section, const QString& key) const;
    void parse(const QStringList& lines);
    IniFile() = default;

    QString m_path;
    TextEncoding m_encoding = TextEncoding::Utf8Bom;
    QString m_lineBreak = QStringLiteral("\n");
    std::vector<Section> m_sections;
};

} // namespace platform
