// The matching form of names, descriptions and queries, and the words the
// trigram index can serve.
#include "search/matching.h"
#include "search/normalize.h"

#include <gtest/gtest.h>

namespace {

// Pins down how differently typed text folds to one form, and how folded words are then divided
// between two index queries. Words of one or two characters go into the character query and longer
// ones into the trigram query, so each builder leaves out the words meant for the other.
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
    // The full-width word folds to dn50 before duplicates are dropped, so three words leave two,
    // in order of first appearance.
    EXPECT_EQ(search::queryTerms(u"ゲート弁　ＤＮ５０ dn50"), (QStringList{"ゲート弁", "dn50"}));
    EXPECT_TRUE(search::queryTerms(u" \u3000 ").isEmpty());
}

TEST(SearchMatching, ShortWordsGoToTheCharacterIndexAndLongOnesToTheTrigrams)
{
    EXPECT_TRUE(search::isShortTerm(QStringLiteral("弁")));
    EXPECT_TRUE(search::isShortTerm(QStringLiteral("dn")));
    EXPECT_TRUE(search::isShortTerm(QString::fromUcs4(U"𠀋𠀋")));  // two characters, four code units
    EXPECT_FALSE(search::isShortTerm(QStringLiteral("dn5")));
    EXPECT_EQ(search::ftsQuery({"弁", "dn50", "a\"b\"c"}), QStringLiteral("\"dn50\" \"a\"\"b\"\"c\""));
    EXPECT_TRUE(search::ftsQuery({"弁", "dn"}).isEmpty());
    // A quote inside a word is doubled and the word then wrapped in quotes, so a lone quote
    // becomes four in a row.
    EXPECT_EQ(search::charGramQuery({"弁", "dn50", "\"", "𠀋𠀋"}), QString::fromUtf8("\"弁\" \"\"\"\" \"𠀋𠀋\""));
    EXPECT_TRUE(search::charGramQuery({"dn50"}).isEmpty());
}

} // namespace
