// The quick look-up (ranking over keys kept in memory) against the plain one
// ranked by SQLite: the same drawings in the same order for short and long
// words, Japanese and Latin, any letter case, every limit and folder scope,
// and still after the index changes through this connection or another one.
#include "libraryfixture.h"

#include "library/hintfile.h"

#include <gtest/gtest.h>

#include <random>

using namespace searchtest;
using search::LibraryIndex;
using search::Match;

namespace {

const bool kJapaneseCodePage = [] {
    qputenv("TESSALINE_ANSI_CODEPAGE", "932");
    return true;
}();

// Everything a match shows, in order (as UTF-8, for readable failures).
std::vector<std::string> shown(const std::vector<Match>& matches)
{
    std::vector<std::string> out;
    for (const Match& m : matches)
        out.push_back((m.path() + u'|' + m.description + u'|' + QString::number(m.described) + u'|'
                       + QString::number(m.size) + u'|' + m.modified.toString(Qt::ISODateWithMs))
                          .toStdString());
    return out;
}

// A library made from a fixed seed: names that differ only in letter case or
// width, the same name in several folders, names equal to a query, Japanese
// and Latin pieces in names and descriptions, drawings without description.
struct GeneratedLibrary : ::testing::Test {
    Library lib;
    LibraryIndex index{library::libraryIndexOptions()};
    int drawings = 0;

    void SetUp() override
    {
        const char* const stems[] = {"gate", "Gate", "GATE", "仕切弁", "ゲート弁", "ﾊﾞﾙﾌﾞ", "バルブ",
                                     "tee", "dn", "DN", "k", "K", "配管", "弁", "Élan", "élan",
                                     "ｋ", "_-", "a b"};
        const char* const sizes[] = {"dn25", "DN50", "dn", "10k", "", "50A"};
        const char* const words[] = {"gate valve", "仕切弁 dn50", "配管 継手", "k", "JIS 10K",
                                     "ゲート弁", "", "dn dn", "ﾊﾞﾙﾌﾞ 弁"};
        std::mt19937 random(7);
        for (int g = 0; g < 4; ++g) {
            for (int f = 0; f < 5; ++f) {
                const QString folder = QStringLiteral("g%1/f%2").arg(g).arg(f);
                QString hint;
                for (int d = 0; d < 12; ++d) {
                    const QString stem = QString::fromUtf8(stems[random() % std::size(stems)]);
                    const QString size = QString::fromUtf8(sizes[random() % std::size(sizes)]);
                    // Every third name is a bare stem, so that the same name
                    // is found in several folders and equals some queries.
                    const QString name = d % 3 == 0 ? stem : stem + u'_' + size + QString::number(d);
                    const QString path = folder + u'/' + name + QStringLiteral(".dwg");
                    if (QFile::exists(lib.at(path)))
                        continue;
                    lib.drawing(path);
                    ++drawings;
                    const QString description = QString::fromUtf8(words[random() % std::size(words)]);
                    if (!description.isEmpty())
                        hint += library::quoteHintField(name) + u',' + library::quoteHintField(description) + u'\n';
                }
                lib.hint(folder, hint.toUtf8());
            }
        }
        lib.age();
        ASSERT_TRUE(index.open(lib.indexPath()));
        ASSERT_EQ(index.refresh({lib.top()}, true).drawings, drawings);
    }

    // Every query at every limit and scope: the quick path gives exactly the
    // plain one's matches. Returns how many matches were compared.
    size_t expectSameAsPlain(LibraryIndex& on)
    {
        const char* const queries[] = {
            "k", "K", "ｋ", "d", "dn", "DN", "Dn", "弁", "配管", "ゲ", "ﾊﾞ", "バ", "é", "É", "_", "-",
            "a", "0", "50", "gate", "GATE", "gate.dwg", "k.dwg", "弁.dwg", "仕切弁", "ﾊﾞﾙﾌﾞ",
            "バルブ", "ゲート弁", "dn50", "élan", "弁 dn", "k dn50", "gate 弁", "dn k 10", "配管 継手",
            "gate valve", "no-such-drawing", "zz"};
        const QStringList scopes[] = {{},
                                      {lib.top()},
                                      {lib.at(QStringLiteral("g1"))},
                                      {lib.at(QStringLiteral("g0/f2")), lib.at(QStringLiteral("g3"))}};
        size_t compared = 0;
        for (const char* query : queries) {
            for (const QStringList& scope : scopes) {
                for (const int limit : {0, 1, 7, 40}) {
                    SCOPED_TRACE(QStringLiteral("%1 in %2 limit %3")
                                     .arg(QString::fromUtf8(query), scope.join(u';'))
                                     .arg(limit)
                                     .toStdString());
                    const QString q = QString::fromUtf8(query);
                    const std::vector<std::string> plain = shown(on.findRankedBySql(q, scope, limit));
                    EXPECT_EQ(shown(on.find(q, scope, limit)), plain);
                    compared += size_t(plain.size());
                }
            }
        }
        return compared;
    }
};

TEST_F(GeneratedLibrary, QuickLookUpGivesThePlainOnesMatchesInItsOrder)
{
    EXPECT_GT(expectSameAsPlain(index), 5000u);
    // The table holds ties that only the name's letter case and the folder break.
    const std::vector<Match> gates = index.find(QStringLiteral("gate"), {}, 0);
    ASSERT_GE(gates.size(), 6u);
    EXPECT_EQ(gates[0].name.toLower(), QStringLiteral("gate.dwg"));
}

TEST_F(GeneratedLibrary, QuickLookUpFollowsChangesMadeHereAndByAnotherConnection)
{
    expectSameAsPlain(index);
    // Another program's index on the same file sees drawings come and go.
    LibraryIndex other(library::libraryIndexOptions());
    ASSERT_TRUE(other.open(lib.indexPath()));
    lib.drawing(QStringLiteral("g2/f1/k_new.dwg"));
    lib.drawing(QStringLiteral("g0/AAA 弁.dwg"));
    const QString gone = lib.at(QStringLiteral("g1/f0/"))
                         + QDir(lib.at(QStringLiteral("g1/f0"))).entryList({QStringLiteral("*.dwg")}).at(0);
    ASSERT_TRUE(QFile::remove(gone));
    lib.age();
    EXPECT_EQ(other.refresh({lib.top()}, true).drawings, drawings + 1);
    expectSameAsPlain(index);
    EXPECT_EQ(index.find(QStringLiteral("aaa")).size(), 1u);

    // And this one's own refresh.
    lib.drawing(QStringLiteral("g3/f4/zz.dwg"));
    lib.age();
    EXPECT_EQ(index.refresh({lib.top()}, true).drawings, drawings + 2);
    EXPECT_EQ(namesOf(index.find(QStringLiteral("zz"))), QStringList{QStringLiteral("zz.dwg")});
    expectSameAsPlain(index);
}

} // namespace
