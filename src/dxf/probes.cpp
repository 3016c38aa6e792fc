#include "dxf/probes.h"

#include "dxf/linescanner.h"
#include "dxf/numbers.h"
#include "dxf/textvalues.h"
#include "platform/codepage.h"

#include <QFile>
#include <QFileInfo>

namespace dxf {

bool ReadFileSignature(const QString& path, QString& signature)
{
    signature.clear();
    if (!QFileInfo::exists(path))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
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

bool ReadDxfVersion(const QString& path, QString& version)
{
    version.clear();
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
        if (inHeader && value == "$ACADVER") {
            if (readPair(code, value) && code == 1) {
                ValueDecoder decoder(platform::ansiCodePageName());
                version = decoder.decode(value);
            }
            break;
        }
    }
    return true;
}

bool SignatureRefused(const QString& signature)
{
    return (signature.size() == 6 && signature.startsWith(QLatin1String("AC1")))
        || signature.contains(QLatin1String("Auto"));
}

QByteArray EncodingForVersion(const QString& version)
{
    if (version.compare(QLatin1String("AC1021")) < 0)
        return platform::ansiCodePageName();
    return QByteArrayLiteral("UTF-8");
}

} // namespace dxf
