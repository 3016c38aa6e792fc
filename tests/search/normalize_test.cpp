// The matching form of names, descriptions and queries, and the rank of a match.
#include "search/matching.h"
#include "search/normalize.h"

#include <gtest/gtest.h>

namespace {

struct NormalCase {
    const char* input;
    const char* expected;
};

TEST(SearchNormalisation, WidthsKanaCaseAndSpacesFold)
{
    const NormalCase cases[] = {
        {"ＤＮ５０", "dn50"},
        {"DN50", "dn50"},
        {"ﾊﾞﾙﾌﾞ", "バルブ"},
        {"ｹﾞｰﾄ弁", "ゲート弁"},
        {"ÄÖÜ", "äöü"},
        {"ＡＢＣ　ｄｅｆ", "abc def"},      // ideographic space
        {"  a \t b  ", "a b"},
        {"㎜", "mm"},
        {"①", "1"},
        {"ガ", "ガ"},                        // combining mark composes
    };
    for (const NormalCase& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(search::normalizeForSearch(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
    }
}

TEST(SearchNormalisation, QueryWordsAreSplitFoldedAndKeptOnce)
{
    EXPECT_EQ(search::queryTerms(u"ゲート弁　ＤＮ５０ dn50"), (QStringList{"ゲート弁", "dn50"}));
    EXPECT_TRUE(search::queryTerms(u" \u3000 ").isEmpty());
}

TEST(SearchMatching, ShortWordsStayOutOfTheTrigramQuery)
{
    EXPECT_TRUE(search::isShortTerm(QStringLiteral("弁")));
    EXPECT_TRUE(search::isShortTerm(QStringLiteral("dn")));
    EXPECT_TRUE(search::isShortTerm(QString::fromUcs4(U"𠀋𠀋")));  // two characters, four code units
    EXPECT_FALSE(search::isShortTerm(QStringLiteral("dn5")));
    EXPECT_EQ(search::ftsQuery({"弁", "dn50", "a\"b\"c"}), QStringLiteral("\"dn50\" \"a\"\"b\"\"c\""));
    EXPECT_TRUE(search::ftsQuery({"弁", "dn"}).isEmpty());
}

struct ScoreCase {
    QStringList terms;
    const char* name;
    const char* description;
    int expected;
};

TEST(SearchMatching, ScoresPreferExactNamesThenNameStartsThenNamesThenDescriptions)
{
    const ScoreCase cases[] = {
        {{"gate"}, "gate", "", 106},
        {{"gate"}, "gate01", "", 6},
        {{"gate"}, "bigate", "", 4},
        {{"gate"}, "valve", "gate valve", 1},
        {{"gate"}, "valve", "globe", -1},
        {{"gate", "dn50"}, "gate01", "dn50", 7},
        {{"gate", "dn80"}, "gate01", "dn50", -1},
        {{}, "gate", "", -1},
    };
    for (const ScoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(search::matchScore(c.terms, QString::fromUtf8(c.name), QString::fromUtf8(c.description)),
                  c.expected);
    }
}

} // namespace
