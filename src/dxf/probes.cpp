#include "dxf/probes.h"
#include "platform/filenames.h"

#include "dxf/linescanner.h"
#include "dxf/numbers.h"
#include "dxf/textvalues.h"
#include "platform/codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <string_view>

namespace dxf {

bool ReadFileSignature(const QString& path, QString& signature)
{
    signature.clear();
    if (!platform::fileExists(path))
        return true;
    QFile file;
    if (!platform::openForRead(file, path))
        return false;
    char bytes[7] = {};
    const qint64 got = file.read(bytes, sizeof bytes);
    if (got < 0)
        return false;
    if (got > 5) {
        qsizetype length = 0;
        while (length < 6 && bytes[length] != '\0')
            ++length;
        signature = platform::decodeBytes(QByteArrayView(bytes, length),
                                          platform::ansiCodePageName());
    }
    return true;
}

namespace {

// The value of the pair with group code valueCode that follows the pair
// whose value is name, in the HEADER section; empty when there is none. Stops
// at BLOCKS or ENTITIES, at the end of the file and at a code line that is
// not an integer. False only when the file exists but cannot be opened.
bool ReadHeaderVariable(const QString& path, std::string_view name, int valueCode, QString& out)
{
    out.clear();
    if (!QFileInfo::exists(path))
        return true;
    LineScanner lines;
    if (!lines.open(path))
        return false;

    auto readPair = [&lines](int& code, std::string_view& value) {
        std::string_view line;
        if (!lines.next(line))
            return false;
        code = parseGroupCode(trimLine(line));
        if (code == -999)
            return false;
        if (!lines.next(line))
            line = {};
        value = trimLine(line);
        return true;
    };

    bool inHeader = false;
    int code = 0;
    std::string_view value;
    while (readPair(code, value)) {
        if (code == 2 && (value == "ENTITIES" || value == "BLOCKS"))
            break;
        if (code == 2 && value == "HEADER")
            inHeader = true;
        if (inHeader && value == name) {
            if (readPair(code, value) && code == valueCode) {
                ValueDecoder decoder(platform::ansiCodePageName());
                out = decoder.decode(value);
            }
            break;
        }
    }
    return true;
}

// The Windows code page number of a $DWGCODEPAGE name ("ANSI_1252",
// "DOS932", "BIG5", ...), or 0 for a name it does not know.
int CodePageNumber(const QString& name)
{
    static const struct {
        const char* name;
        int codePage;
    } kNamed[] = {{"BIG5", 950}, {"GB2312", 936}, {"KSC5601", 949}, {"JOHAB", 1361}};
    const QString upper = name.trimmed().toUpper();
    for (const auto& named : kNamed)
        if (upper == QLatin1String(named.name))
            return named.codePage;
    for (const QLatin1String prefix : {QLatin1String("ANSI_"), QLatin1String("DOS")}) {
        if (!upper.startsWith(prefix))
            continue;
        bool ok = false;
        const int number = upper.mid(prefix.size()).toInt(&ok);
        return ok && number > 0 ? number : 0;
    }
    return 0;
}

} // namespace

bool ReadDxfVersion(const QString& path, QString& version)
{
    return ReadHeaderVariable(path, "$ACADVER", 1, version);
}

bool ReadDxfCodePage(const QString& path, QString& codePage)
{
    return ReadHeaderVariable(path, "$DWGCODEPAGE", 3, codePage);
}

QByteArray EncodingForCodePage(const QString& codePage)
{
    const int number = CodePageNumber(codePage);
    if (number == 0)
        return {};
    const QByteArray name = platform::codePageName(number);
    return QStringDecoder(name.constData()).isValid() ? name : QByteArray();
}

bool SignatureRefused(const QString& signature)
{
    return (signature.size() == 6 && signature.startsWith(QLatin1String("AC1")))
        || signature.contains(QLatin1String("Auto"));
}

QByteArray EncodingForVersion(const QString& version, const QString& codePage)
{
    if (version.compare(QLatin1String("AC1021")) >= 0)
        return QByteArrayLiteral("UTF-8");
    const QByteArray named = EncodingForCodePage(codePage);
    return named.isEmpty() ? platform::ansiCodePageName() : named;
}

} // namespace dxf
