/*
 * Chooses one 8-bit code page for the process, names it for Qt's converters, and converts bytes
 * and text by such a name. The number comes from an environment variable or, failing that, from
 * the language of the system locale. The conversion functions take the encoding name as an
 * argument and keep no state, so they work for other code pages too.
 */
#include "codepage.h"

#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>

namespace platform {

int codePageOfLocale(const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::C:           // C, POSIX, C.UTF-8: no language; the program's own is Japanese
    case QLocale::AnyLanguage:
    case QLocale::Japanese:
        return 932;
    case QLocale::Korean:
        return 949;
    case QLocale::Chinese: {
        const QLocale::Script script = locale.script();
        const QLocale::Territory territory = locale.territory();
        // Script or territory alone is enough: Chinese in Hong Kong gives 950, while Chinese with
        // neither mark gives 936.
        const bool traditional = script == QLocale::TraditionalChineseScript
            || territory == QLocale::Taiwan || territory == QLocale::HongKong
            || territory == QLocale::Macao;
        return traditional ? 950 : 936;
    }
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Serbian:
    case QLocale::Macedonian:
    case QLocale::Kazakh:
    case QLocale::Kyrgyz:
    case QLocale::Mongolian:
    case QLocale::Tatar:
        return 1251;
    default:
        return 1252;
    }
}

int ansiCodePage()
{
    // Worked out on the first call and kept, so changing the variable or locale later has no
    // effect.
    static const int codePage = [] {
        bool ok = false;
        const int fromEnv = qEnvironmentVariableIntValue("TESSALINE_ANSI_CODEPAGE", &ok);
        // An unset or non-numeric variable leaves ok false; that, zero and negative numbers all
        // fall back to the locale.
        return ok && fromEnv > 0 ? fromEnv : codePageOfLocale(QLocale::system());
    }();
    return codePage;
}

QByteArray codePageName(int codePage)
{
    if (codePage == 65001)
        return "UTF-8";
    return "CP" + QByteArray::number(codePage);
}

QByteArray ansiCodePageName() { return codePageName(ansiCodePage()); }

QString decodeBytes(QByteArrayView bytes, const QByteArray& encoding)
{
    QStringDecoder decoder(encoding.constData(), QStringDecoder::Flag::Stateless);
    // A name Qt has no converter for falls back to Latin-1, where each byte becomes one character.
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

QByteArray encodeText(const QString& text, const QByteArray& encoding)
{
    QStringEncoder encoder(encoding.constData(), QStringEncoder::Flag::Stateless);
    if (!encoder.isValid())
        return text.toLatin1();
    return encoder.encode(text);
}

} // namespace platform
