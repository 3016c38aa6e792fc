/*
 * Checks the mapping from a locale to a Windows code page number, from that number to the encoding
 * name, and the encoding and decoding done under that name. The tests share no state, but the
 * three steps form a chain: the name that codePageName gives for a number is the form in which
 * encodeText and decodeBytes take their encoding.
 */
#include "platform/codepage.h"

#include <QLocale>
#include <gtest/gtest.h>

TEST(CodePage, OfTheLocalesLanguage)
{
    const struct {
        const char* locale;
        int codePage;
    } cases[] = {
        {"C", 932}, {"C.UTF-8", 932}, {"POSIX", 932}, {"ja_JP.UTF-8", 932}, {"en_US.UTF-8", 1252},
        {"de_DE", 1252}, {"ru_RU.UTF-8", 1251}, {"zh_CN", 936}, {"zh_TW", 950}, {"ko_KR", 949},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::codePageOfLocale(QLocale(QString::fromLatin1(c.locale))), c.codePage)
            << c.locale;
    // The C locale object has to agree with the "C" string case, so a program running without a
    // locale also gets 932.
    EXPECT_EQ(platform::codePageOfLocale(QLocale::c()), 932);
}

TEST(CodePage, NamesFollowWindowsNumbers)
{
    EXPECT_EQ(platform::codePageName(932), "CP932");
    EXPECT_EQ(platform::codePageName(1252), "CP1252");
    EXPECT_EQ(platform::codePageName(65001), "UTF-8");
}

TEST(CodePage, Cp932RoundTripsFullWidthCharacters)
{
    // The circled digit is in CP932 but not in plain Shift_JIS, and the full-width backslash must
    // not come back as an ASCII one.
    const QString text = QString::fromUtf8("図面＼ＡＢＣ①");
    const QByteArray bytes = platform::encodeText(text, "CP932");
    EXPECT_EQ(bytes.left(4), QByteArray("\x90\x7d\x96\xca"));
    EXPECT_EQ(platform::decodeBytes(bytes, "CP932"), text);
}
