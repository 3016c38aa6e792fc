// Decoding of %% codes, MTEXT formatting and MTEXT lines.
#include "dxf/textdecode.h"

#include <gtest/gtest.h>

using namespace dxf;

namespace {

struct Case {
    const char16_t* in;
    const char16_t* out;
};

TEST(DecodePercentCodes, Codes)
{
    const Case cases[] = {
        {u"%%c50", u"Φ50"}, {u"%%C50", u"Φ50"}, {u"30%%d", u"30°"}, {u"%%p0.1", u"±0.1"},
        {u"100%%%", u"100%"}, {u"%%u under %%o", u"%%u under %%o"}, {u"plain", u"plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodePercentCodes(QString::fromUtf16(c.in)), QString::fromUtf16(c.out));
}

TEST(StripMTextFormat, Codes)
{
    const Case cases[] = {
        {u"{\\fArial|b0|i0|c128|p34;Hello}", u"Hello"},
        {u"\\H2.5x;Big", u"Big"},
        {u"\\S1/2;", u"1/2;"},
        {u"a\\~b", u"ab"},
        {u"a\\\\b", u"a\\b"},
        {u"\\{x\\}", u"x}"},
        {u"\\C1;red \\Lunder\\l", u"red under"},
        {u"\\fArial", u""},
        {u"{\\f@ＭＳ ゴシック|b0;第一行", u"第一行"},
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StripMTextFormat(QString::fromUtf16(c.in)), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
}

TEST(SplitMTextLines, Lines)
{
    struct SplitCase {
        const char16_t* in;
        QStringList lines;
    };
    const SplitCase cases[] = {
        {u"line1\\Pline2\\P", {"line1", "line2"}},
        {u"{\\fArial;a\\Pb}", {"{\\fArial;a", "b}"}},
        {u"", {}},
        {u"a^Jb\\pc", {"a", "b", "c"}},
        {u"x\\P}\\P}", {"x"}},
        {u"\"q \"\"w\"\"\"\\Pz", {"q \"w\"", "z"}},
        {u"a\\P\\Pb", {"a", "", "b"}},
    };
    for (const SplitCase& c : cases) {
        QStringList lines{"stale"};
        const int n = SplitMTextLines(QString::fromUtf16(c.in), lines);
        EXPECT_EQ(lines, c.lines) << QString::fromUtf16(c.in).toStdString();
        EXPECT_EQ(n, c.lines.size());
    }
    QStringList lines;
    SplitMTextLines(QStringLiteral("{\\fArial;a\\Pb}"), lines);
    EXPECT_EQ(StripMTextFormat(lines[0]), "a");
    EXPECT_EQ(StripMTextFormat(lines[1]), "b");
}

TEST(DecodeUnicodeEscapes, Escapes)
{
    const Case cases[] = {
        {u"\\U+00B1", u"±"},
        {u"\\U+2205 x \\U+2205", u"∅ x ∅"},
        {u"\\U+005CU+0041", u"A"},
        {u"end \\U+4", u"end \u0004"},
        {u"none", u"none"},
    };
    std::vector<TTextBlk> texts;
    for (const Case& c : cases)
        appendRecord(texts).str = QString::fromUtf16(c.in);
    DecodeUnicodeEscapes(texts);
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i].str, QString::fromUtf16(cases[i].out)) << i;
}

} // namespace
