// Text and settings files of any bytes: encoding detection, decoding, line
// splitting, the ini parser and writing the text back must never crash, and
// what was decoded from a marked Unicode file must encode again.
#include "platform/inifile.h"
#include "platform/textfile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const platform::TextEncoding encoding = platform::detectEncoding(bytes);
    QString lineBreak;
    const QString text = platform::decodeText(bytes, encoding);
    const QStringList lines = platform::splitLines(text, &lineBreak);
    if (lines.size() > text.size() + 1)
        std::abort();
    platform::TextEncoding used = encoding;
    const QByteArray again = platform::encodeTextAs(text, encoding, &used);
    if (used != platform::TextEncoding::Ansi
        && platform::decodeText(again, used) != text)
        std::abort();

    platform::IniFile ini = platform::IniFile::fromBytes(QStringLiteral("fuzz.ini"), bytes);
    const int width = ini.readInteger(QStringLiteral("Form"), QStringLiteral("Width"), 274);
    ini.writeInteger(QStringLiteral("Form"), QStringLiteral("Width"), width);
    ini.writeString(QStringLiteral("DWG"), QStringLiteral("topDir"), text.left(64));
    (void)ini.lines();
    return 0;
}
