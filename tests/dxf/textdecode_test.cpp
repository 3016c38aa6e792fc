// Decoding of %% codes, MTEXT formatting and MTEXT lines.
#include "dxf/textdecode.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace dxf;

namespace {

// The strings end at their first code 0, because fromUtf16 is called without a length, so no case
// in this table can hold one.
struct Case {
    const char16_t* in;
    const char16_t* out;
};

TEST(DecodePercentCodes, Codes)
{
    // Both %%c and %%C give Φ, so the letter's case does not matter. The triple %%% gives one
    // percent sign, and %%u and %%o stay in the text unchanged.
    const Case cases[] = {
        {u"%%c50", u"Φ50"}, {u"%%C50", u"Φ50"}, {u"30%%d", u"30°"}, {u"%%p0.1", u"±0.1"},
        {u"100%%%", u"100%"}, {u"%%u under %%o", u"%%u under %%o"}, {u"plain", u"plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodePercentCodes(QString::fromUtf16(c.in)), QString::fromUtf16(c.out));
}

TEST(StripMTextFormat, Codes)
{
    // An unclosed \f takes the rest of the text with it, while \S drops only itself and keeps its
    // semicolon.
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
    // The lines keep their formatting codes, since splitting does not strip them. Empty lines in
    // the middle stay, but ones at the end are dropped, also when only a closing brace is left on
    // them.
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
        // The old entry must be gone afterwards: the list is replaced, not added to.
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
    using namespace std::string_view_literals;
    struct EscapeCase {
        std::u16string_view in, out; // the results may hold code 0
    };
    // Decoded text is read again together with what follows it: in \\U+0055+0041 the escape gives
    // U, which makes \U+0041 and then A. In \U+12\U+0041 the four places after the plus hold 12\U,
    // so they give code 0 and +0041 remains.
    const EscapeCase cases[] = {
        {u"\\U+00B1"sv, u"±"sv},
        {u"\\U+2205 x \\U+2205"sv, u"∅ x ∅"sv},
        {u"\\U+005CU+0041"sv, u"A"sv},
        {u"end \\U+4"sv, u"end \u0004"sv},
        {u"none"sv, u"none"sv},
        // A decoded unit that completes an escape with its neighbours.
        {u"\\\\U+0055+0041"sv, u"A"sv},
        {u"\\U\\U+002B0041"sv, u"A"sv},
        {u"\\U+005C\\U+005CU+0041"sv, u"\\A"sv},
        // Digits that are not four hexadecimal ones.
        {u"\\U+12G4!"sv, u"\u0000!"sv},
        {u"a\\U+"sv, u"a\u0000"sv},
        {u"\\U+12\\U+0041"sv, u"\u0000+0041"sv},
    };
    std::vector<TTextBlk> texts;
    for (const EscapeCase& c : cases)
        appendRecord(texts).str = QString::fromUtf16(c.in.data(), qsizetype(c.in.size()));
    DecodeUnicodeEscapes(texts);
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i].str, QString::fromUtf16(cases[i].out.data(), qsizetype(cases[i].out.size())))
            << i;
}

TEST(DecodeUnicodeEscapes, ManyDistinctEscapesInOneText)
{
    // The units run from 0x4E00 to 0x9C1F, below the surrogates, so each is a character by itself.
    // The full stop keeps neighbouring escapes apart.
    std::vector<TTextBlk> texts;
    QString& in = appendRecord(texts).str;
    QString expected;
    for (char16_t unit = 0x4E00; unit < 0x4E00 + 20000; ++unit) {
        in += QStringLiteral("\\U+%1.").arg(unsigned(unit), 4, 16, QLatin1Char('0'));
        expected += QChar(unit);
        expected += u'.';
    }
    DecodeUnicodeEscapes(texts);
    EXPECT_EQ(texts[0].str, expected);
}

} // namespace
