#include "platform/codepage.h"

#include <gtest/gtest.h>

TEST(CodePage, NamesFollowWindowsNumbers)
{
    EXPECT_EQ(platform::codePageName(932), "CP932");
    EXPECT_EQ(platform::codePageName(1252), "CP1252");
    EXPECT_EQ(platform::codePageName(65001), "UTF-8");
}

TEST(CodePage, Cp932RoundTripsFullWidthCharacters)
{
    const QString text = QString::fromUtf8("図面＼ＡＢＣ①");
    const QByteArray bytes = platform::encodeText(text, "CP932");
    EXPECT_EQ(bytes.left(4), QByteArray("\x90\x7d\x96\xca"));
    EXPECT_EQ(platform::decodeBytes(bytes, "CP932"), text);
}
