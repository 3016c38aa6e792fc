// The library index: incremental refresh, matching that fits Japanese names
// and descriptions, description files in every encoding, and an index file
// that is damaged, locked or beside a read-only library.
#include "libraryfixture.h"

#include "library/hintfile.h"
#include "search/normalize.h"
#include "search/sqlitedb.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace searchtest;
using search::LibraryIndex;
using search::RefreshStats;
using search::normalizeForSearch;

namespace {

// Description files without a mark are read in the ANSI code page; these
// tests stand on a Japanese system's.
const bool kJapaneseCodePage = [] {
    // Overwrites whatever the environment held, so the CP932 rows below do not depend on how the
    // tests are started.
    qputenv("TESSALINE_ANSI_CODEPAGE", "932");
    return true;
}();

// The order of the members matters: index is declared after lib and so destroyed first, which
// closes the database before the temporary folder is removed.
struct IndexedLibrary : ::testing::Test {
    Library lib;
    LibraryIndex index{library::libraryIndexOptions()};

    // Builds four folders, counting the top one, with four drawings and one other file. One
    // drawing has its extension in capitals, and the description file mixes a quoted and an
    // unquoted text.
    void SetUp() override
    {
        lib.drawing(QStringLiteral("Valves/Gate/gate01.dwg"));
        lib.drawing(QStringLiteral("Valves/Gate/GATE02.DWG"));
        lib.drawing(QStringLiteral("Valves/check.dwg"));
        lib.drawing(QStringLiteral("Pipe/elbow.dwg"));
        lib.drawing(QStringLiteral("Pipe/notes.txt"));
        lib.hint(QStringLiteral("Valves/Gate"), "gate01,\"Gate valve DN50\"\nGATE02,globe\n");
        // Without this the folders would carry times of the last moments, which the index does not
        // trust, and the test of an untouched tree would see them listed again.
        lib.age();
        ASSERT_TRUE(index.open(lib.indexPath()));
        ASSERT_FALSE(index.isPrivate());
        // The second argument true declares the given folders to be the whole library, so that
        // entries under other top folders are dropped.
        first = index.refresh({lib.top()}, true);
    }

    RefreshStats refresh() { return index.refresh({lib.top()}, true); }
    // Sorting puts capitals before small letters, GATE02.DWG before gate01.dwg, and hides the
    // ranking. Tests about the order of results call index.find directly.
    QStringList find(const QString& query) { return sorted(namesOf(index.find(query))); }

    RefreshStats first;
};

TEST_F(IndexedLibrary, FirstBuildListsEveryFolderAndReadsEachDescriptionFile)
{
    // The four are the top folder, Valves, Valves/Gate and Pipe; the top folder counts although it
    // holds no drawing itself.
    EXPECT_EQ(first.folders, 4);
    EXPECT_EQ(first.foldersListed, 4);
    EXPECT_EQ(first.drawings, 4);  // notes.txt is no drawing
    EXPECT_EQ(first.added, 4);
    EXPECT_EQ(first.hintFilesRead, 1);
    EXPECT_TRUE(first.complete);
    EXPECT_FALSE(first.rebuilt);
    // The word occurs only in a description, and in capitals there, so this one search covers the
    // description file, its link to the drawing and the folding of case.
    const auto matches = index.find(QStringLiteral("dn50"));
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].path(), lib.at(QStringLiteral("Valves/Gate/gate01.dwg")));
    EXPECT_EQ(matches[0].description, QStringLiteral("Gate valve DN50"));
}

TEST_F(IndexedLibrary, UntouchedTreeIsNeitherListedNorReadAgain)
{
    // Nothing changed since SetUp, so the totals must come from the index while the counters of
    // work done stay at zero.
    const RefreshStats again = refresh();
    EXPECT_EQ(again.folders, 4);
    EXPECT_EQ(again.foldersListed, 0);
    EXPECT_EQ(again.hintFilesRead, 0);
    EXPECT_EQ(again.added + again.updated + again.removed + again.descriptionsChanged, 0);
    EXPECT_EQ(again.drawings, 4);
}

TEST_F(IndexedLibrary, NewAndRemovedDrawingsListOnlyTheirFolder)
{
    // Adding or removing a file changes the time of the folder directly holding it. Here those are
    // Valves/Gate and Pipe, which makes two listed folders; Valves and the top keep their times.
    lib.drawing(QStringLiteral("Valves/Gate/gate03.dwg"));
    QFile::remove(lib.at(QStringLiteral("Pipe/elbow.dwg")));
    // Ageing touches only times of the last minute and uses a new time at each call, counted from
    // 3600 seconds back, then 3599, and so on. The changed folders thus end up old enough to trust
    // and still different from the time the index recorded.
    lib.age();
    const RefreshStats stats = refresh();
    EXPECT_EQ(stats.foldersListed, 2);
    EXPECT_EQ(stats.added, 1);
    EXPECT_EQ(stats.removed, 1);
    EXPECT_EQ(stats.drawings, 4);
    EXPECT_EQ(find(QStringLiteral("gate")),
              (QStringList{"GATE02.DWG", "gate01.dwg", "gate03.dwg"}));
    EXPECT_TRUE(find(QStringLiteral("elbow")).isEmpty());
}

TEST_F(IndexedLibrary, ChangedDescriptionFileUpdatesItsFolderOnly)
{
    // Both descriptions change: gate01 gets a new text, and the leading // turns the GATE02 line
    // into a comment, so that drawing loses its description.
    lib.hint(QStringLiteral("Valves/Gate"), "gate01,\"Sluice valve DN80\"\n// GATE02,globe\n");
    lib.age();
    const RefreshStats stats = refresh();
    EXPECT_EQ(stats.hintFilesRead, 1);
    EXPECT_EQ(stats.descriptionsChanged, 2);
    EXPECT_EQ(stats.foldersListed, 0);  // rewritten in place: the folder did not change
    // The two words are not neighbours in the text, where "valve" stands between them.
    EXPECT_EQ(find(QStringLiteral("sluice dn80")), QStringList{"gate01.dwg"});
    EXPECT_TRUE(find(QStringLiteral("globe")).isEmpty());
    EXPECT_TRUE(find(QStringLiteral("dn50")).isEmpty());
}

TEST_F(IndexedLibrary, OnlyTheChangedDrawingOfAListedFolderIsRewritten)
{
    // Rewriting a file in place does not change its folder's time. The new relief.dwg does, and so
    // brings the folder to be listed, where the new size of check.dwg is noticed.
    lib.drawing(QStringLiteral("Valves/check.dwg"), "now with content");
    lib.drawing(QStringLiteral("Valves/relief.dwg"));
    lib.age();
    const RefreshStats stats = refresh();
    EXPECT_EQ(stats.foldersListed, 1);
    EXPECT_EQ(stats.updated, 1);
    EXPECT_EQ(stats.added, 1);
    EXPECT_EQ(stats.removed, 0);
    const auto matches = index.find(QStringLiteral("check"));
    ASSERT_EQ(matches.size(), 1u);
    // The length of "now with content" in bytes.
    EXPECT_EQ(matches[0].size, 16);
}

TEST_F(IndexedLibrary, RemovedFolderLeavesTheIndex)
{
    // Deleting Gate changes the time of Valves. Its two drawings must leave the index with it, and
    // the three folders left are the top, Valves and Pipe.
    QDir(lib.at(QStringLiteral("Valves/Gate"))).removeRecursively();
    lib.age();
    const RefreshStats stats = refresh();
    EXPECT_EQ(stats.removed, 2);
    EXPECT_EQ(stats.folders, 3);
    EXPECT_TRUE(find(QStringLiteral("gate")).isEmpty());
}

TEST_F(IndexedLibrary, TimesOfTheLastMomentsAreCheckedAgain)
{
    lib.drawing(QStringLiteral("Pipe/tee.dwg"));  // the folder's time is now
    EXPECT_EQ(refresh().foldersListed, 1);
    EXPECT_EQ(refresh().foldersListed, 1);  // still too recent to trust
    // Ageing sets a time that differs from the recorded one, so the folder is listed once more.
    // That time is old enough to be trusted, and the last refresh can skip the folder.
    lib.age();
    EXPECT_EQ(refresh().foldersListed, 1);
    EXPECT_EQ(refresh().foldersListed, 0);
}

TEST_F(IndexedLibrary, SearchIsLimitedToTheTopFoldersAsked)
{
    Library other;
    other.drawing(QStringLiteral("gate99.dwg"));
    // With false the entries of lib stay in the index beside those of the second library, which
    // the three searches below rely on.
    index.refresh({other.top()}, false);
    EXPECT_EQ(sorted(namesOf(index.find(QStringLiteral("gate"), {other.top()}))),
              QStringList{"gate99.dwg"});
    // Naming a top folder leaves out gate99, although it is indexed; the search without one finds
    // it as well.
    EXPECT_EQ(index.find(QStringLiteral("gate"), {lib.top()}).size(), 2u);
    EXPECT_EQ(index.find(QStringLiteral("gate")).size(), 3u);
    // The registered folders are the program's whole library: others are dropped.
    refresh();
    EXPECT_EQ(index.find(QStringLiteral("gate")).size(), 2u);
}

// ---- matching -------------------------------------------------------------

struct MatchCase {
    // Held as UTF-8 and converted with fromUtf8, since the queries contain Japanese text.
    const char* query;
    QStringList expected;  // best first
};

TEST(LibraryMatching, NamesAndDescriptionsMatchAcrossWidthsKanaAndCase)
{
    Library lib;
    // The names write the same kinds of text in different forms. In the half-width ﾊﾞ the voicing
    // mark is a character of its own, yet it has to match the single full-width バ, in either
    // direction.
    lib.drawing(QStringLiteral("ＤＮ５０フランジ.dwg"));
    lib.drawing(QStringLiteral("ﾊﾞﾙﾌﾞ台.dwg"));
    lib.drawing(QStringLiteral("gate01.dwg"));
    lib.drawing(QStringLiteral("弁.dwg"));
    lib.drawing(QStringLiteral("pump.dwg"));
    lib.drawing(QStringLiteral("bigate.dwg"));
    lib.drawing(QStringLiteral("Gate.dwg"));
    // An empty folder name puts the description file in the top folder.
    lib.hint(QString(), QStringLiteral("gate01,\"ゲート弁 DN50\"\npump,渦巻ポンプ\n").toUtf8());
    LibraryIndex index(library::libraryIndexOptions());
    ASSERT_TRUE(index.open(lib.indexPath()));
    index.refresh({lib.top()}, true);

    // Results are compared unsorted, so the ranking counts. "dn50 pump" finds nothing because no
    // single drawing holds both words, though each word has matches. A lone quotation mark is
    // plain text to look for and must not upset the search.
    const MatchCase cases[] = {
        {"dn50", {"ＤＮ５０フランジ.dwg", "gate01.dwg"}},      // name before description
        {"ＤＮ５０", {"ＤＮ５０フランジ.dwg", "gate01.dwg"}},
        {"Dn50", {"ＤＮ５０フランジ.dwg", "gate01.dwg"}},
        {"バルブ", {"ﾊﾞﾙﾌﾞ台.dwg"}},
        {"ﾊﾞﾙﾌﾞ", {"ﾊﾞﾙﾌﾞ台.dwg"}},
        {"GATE01", {"gate01.dwg"}},
        {"gate", {"Gate.dwg", "gate01.dwg", "bigate.dwg"}},      // whole name, start, inside
        {"ゲート弁", {"gate01.dwg"}},
        {"弁", {"弁.dwg", "gate01.dwg"}},                      // one character; exact name first
        {"台", {"ﾊﾞﾙﾌﾞ台.dwg"}},
        {"ポンプ", {"pump.dwg"}},
        {"渦巻", {"pump.dwg"}},                                 // two characters
        {"弁 dn50", {"gate01.dwg"}},                            // every word must be held
        {"ゲート　DN50", {"gate01.dwg"}},                       // ideographic space
        {"dn50 pump", {}},
        {"フランジ dn", {"ＤＮ５０フランジ.dwg"}},
        {"\"", {}},
        {"dwg", {}},                                            // the extension is no part of the name
        {"   ", {}},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(namesOf(index.find(QString::fromUtf8(c.query))), c.expected);
    }
    // The limit of 2 applies after ranking: bigate.dwg, the weakest of the three matches, is the
    // one left out.
    EXPECT_EQ(namesOf(index.find(QStringLiteral("gate"), {}, 2)), (QStringList{"Gate.dwg", "gate01.dwg"}));
}

// Words of one or two characters, found through the character-level index.
struct ShortWordLibrary : ::testing::Test {
    // Drawing names (stems) and descriptions ("" for none).
    const std::vector<std::pair<QString, QString>> drawings = {
        {QStringLiteral("弁"), QString()},
        {QStringLiteral("gate01"), QStringLiteral("ゲート弁 DN50")},
        {QStringLiteral("仕切弁"), QStringLiteral("Gate 10K")},
        {QStringLiteral("ab"), QStringLiteral("cd")},
        {QStringLiteral("ポンプ"), QStringLiteral("渦巻")},
        {QStringLiteral("ｶﾞｽ管"), QStringLiteral("ＳＧＰ")},
        {QString::fromUcs4(U"𠀋x"), QStringLiteral("y z")},
        {QStringLiteral("x y"), QStringLiteral("_-")},
    };
    // As in the fixture above, lib comes before index so that the database closes before its
    // folder goes.
    Library lib;
    LibraryIndex index{library::libraryIndexOptions()};

    void SetUp() override
    {
        // The file is generated from the table. quoteHintField is applied to both fields, so that
        // text with blanks or other special characters stays in its own field.
        QString hint;
        for (const auto& [name, description] : drawings) {
            lib.drawing(name + QStringLiteral(".dwg"));
            // A drawing without a description gets no line at all, instead of a line with an empty
            // text.
            if (!description.isEmpty())
                hint += library::quoteHintField(name) + u',' + library::quoteHintField(description) + u'\n';
        }
        lib.hint(QString(), hint.toUtf8());
        ASSERT_TRUE(index.open(lib.indexPath()));
        // Checks that each name in the table, including the one outside the 16-bit range, was
        // accepted as a drawing; otherwise later failures would be hard to trace.
        ASSERT_EQ(index.refresh({lib.top()}, true).drawings, int(drawings.size()));
    }
};

TEST_F(ShortWordLibrary, RankedAsLongerWordsAndNeverAcrossFields)
{
    // Names and descriptions are separate fields, and a blank separates words. So "bc" must not
    // join the end of "ab" to the start of "cd", and "xy" must not match "x y". The row "弁 gate"
    // has two drawings that each hold one word in the name and the other in the description;
    // gate01.dwg comes first.
    const MatchCase cases[] = {
        {"弁", {"弁.dwg", "仕切弁.dwg", "gate01.dwg"}},  // whole name, inside the name, description
        {"ゲ", {"gate01.dwg"}},
        {"dn", {"gate01.dwg"}},
        {"Ｋ", {"仕切弁.dwg"}},
        {"g", {"gate01.dwg", "仕切弁.dwg", "ｶﾞｽ管.dwg"}},
        {"ｶﾞ", {"ｶﾞｽ管.dwg"}},
        {"ス管", {"ｶﾞｽ管.dwg"}},
        {"sg", {"ｶﾞｽ管.dwg"}},
        {"𠀋", {"𠀋x.dwg"}},                   // one character of four UTF-8 bytes
        {"𠀋X", {"𠀋x.dwg"}},
        {"_-", {"x y.dwg"}},
        {"弁 ゲ", {"gate01.dwg"}},
        {"弁 gate", {"gate01.dwg", "仕切弁.dwg"}},
        {"bc", {}},                             // name "ab", description "cd"
        {"プ渦", {}},                           // name "ポンプ", description "渦巻"
        {"xy", {}},                             // "x y": not across the blank
        {"x", {"x y.dwg", "𠀋x.dwg"}},
        {"yz", {}},
        {"q", {}},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(namesOf(index.find(QString::fromUtf8(c.query))), c.expected);
    }
}

TEST_F(ShortWordLibrary, EveryPieceOfOneOrTwoCharactersFindsExactlyTheDrawingsHoldingIt)
{
    // Every piece of every name and description, and the pairs across a name
    // and its description.
    QStringList pieces;
    // Cuts a text into its runs of one and two characters: "ab" gives a, ab and b. It works on
    // UCS-4 values because 𠀋 takes two UTF-16 units, and cutting between them would make pieces
    // that are no text.
    const auto addPieces = [&](const QString& text) {
        const QList<uint> chars = normalizeForSearch(text).toUcs4();
        for (qsizetype i = 0; i < chars.size(); ++i)
            for (qsizetype n = 1; n <= 2 && i + n <= chars.size(); ++n)
                pieces.append(QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.data() + i), n));
    };
    for (const auto& [name, description] : drawings) {
        addPieces(name);
        addPieces(description);
        // The last character of the name and the first of the description form a pair that neither
        // field may contain. For "ab" and "cd" this adds bc, whose expected result is then worked
        // out like the others.
        addPieces(name.right(1) + description.left(1));
    }
    pieces.removeDuplicates();
    for (const QString& piece : pieces) {
        // A blank separates words in a query, so a piece containing one would be searched as
        // something other than that exact text.
        if (piece.contains(u' '))
            continue;
        SCOPED_TRACE(piece.toStdString());
        // The expected drawings come from a plain scan of the normalised texts, without the index.
        // Both sides rely on normalizeForSearch, so an error in the normalising itself has to show
        // up in the tables above.
        QStringList holding;
        for (const auto& [name, description] : drawings)
            if (normalizeForSearch(name).contains(piece) || normalizeForSearch(description).contains(piece))
                holding.append(name + QStringLiteral(".dwg"));
        // Sorted on both sides: this test is about which drawings are found, not their order.
        EXPECT_EQ(sorted(namesOf(index.find(piece))), sorted(holding));
    }
}

TEST_F(IndexedLibrary, ShortWordsFollowTheRefresh)
{
    // Comes from "globe" in the first description file; the word must vanish once that file is
    // replaced.
    EXPECT_EQ(find(QStringLiteral("gl")), QStringList{"GATE02.DWG"});
    // The line says gate02 while the file is GATE02.DWG, so descriptions find their drawing
    // whatever the case.
    lib.hint(QStringLiteral("Valves/Gate"), QStringLiteral("gate01,仕切弁\ngate02,\"玉形 弁\"\n").toUtf8());
    lib.drawing(QStringLiteral("Pipe/管.dwg"));
    QFile::remove(lib.at(QStringLiteral("Valves/check.dwg")));
    lib.age();
    refresh();
    EXPECT_TRUE(find(QStringLiteral("gl")).isEmpty());
    EXPECT_EQ(find(QStringLiteral("弁")), (QStringList{"GATE02.DWG", "gate01.dwg"}));
    EXPECT_EQ(find(QStringLiteral("玉形")), QStringList{"GATE02.DWG"});
    EXPECT_EQ(find(QStringLiteral("管")), QStringList{u"管.dwg"_qs});
    // "ck" stood in check.dwg, which was deleted above, so its short pieces have to go with the
    // drawing.
    EXPECT_EQ(find(QStringLiteral("ck")), QStringList{});
    // Removes Gate along with its parent, so the short words of a nested folder must disappear
    // too, while those under Pipe stay.
    QDir(lib.at(QStringLiteral("Valves"))).removeRecursively();
    lib.age();
    refresh();
    EXPECT_TRUE(find(QStringLiteral("弁")).isEmpty());
    EXPECT_EQ(find(QStringLiteral("管")), QStringList{u"管.dwg"_qs});
}

// ---- description files ------------------------------------------------------

struct HintEncodingCase {
    const char* name;
    QByteArray bytes;
};

TEST(LibraryDescriptions, DescriptionFilesAreReadInEveryEncodingTheProgramReads)
{
    // Two lines describe the same drawing, so each encoding also checks which of them is used.
    const QString line = QStringLiteral("valve,\"ゲート弁 DN50\"\nvalve,second\n");
    // Written low byte first by hand, so the bytes match the FF FE mark whatever the host's byte
    // order.
    const QByteArray utf16 = [&] {
        QByteArray b("\xFF\xFE", 2);
        for (QChar c : line)
            b.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        return b;
    }();
    // In the first row the blank after \xD9 is needed: a hexadecimal escape takes in every hex
    // digit that follows, and the D of DN50 is one.
    const HintEncodingCase cases[] = {
        {"CP932 without a mark", QByteArray("valve,\"\x83\x51\x81\x5B\x83\x67\x95\xD9 DN50\"\nvalve,second\n")},
        {"UTF-8 without a mark", line.toUtf8()},
        {"UTF-8 with a mark", QByteArray("\xEF\xBB\xBF") + line.toUtf8()},
        {"UTF-16 LE", utf16},
    };
    for (const HintEncodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Library lib;
        lib.drawing(QStringLiteral("valve.dwg"));
        lib.hint(QString(), c.bytes);
        LibraryIndex index(library::libraryIndexOptions());
        ASSERT_TRUE(index.open(lib.indexPath()));
        index.refresh({lib.top()}, true);
        const auto matches = index.find(QStringLiteral("ゲート弁"));
        ASSERT_EQ(matches.size(), 1u);
        EXPECT_EQ(matches[0].description, QStringLiteral("ゲート弁 DN50"));  // the first line wins
    }
}

TEST(LibraryDescriptions, TheWholeDescriptionIsSearched)
{
    // The codes stand towards the end of the text, so a description that was cut short when read
    // or indexed would fail the searches for them.
    const QString description = QStringLiteral("ボール弁 10K 25A 品番KV-1234 6204ZZ GV-5678");
    // Unlike the lines above, the description has no quotes; blanks alone do not end the field.
    const QString line = QStringLiteral("KV-1234,") + description + u'\n';
    const HintEncodingCase cases[] = {
        {"CP932 without a mark", QByteArray("KV-1234,\x83\x7B\x81\x5B\x83\x8B\x95\xD9 10K 25A "
                                            "\x95\x69\x94\xD4KV-1234 6204ZZ GV-5678\n")},
        {"UTF-8 with a mark", QByteArray("\xEF\xBB\xBF") + line.toUtf8()},
    };
    for (const HintEncodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Library lib;
        lib.drawing(QStringLiteral("KV-1234.dwg"));
        lib.drawing(QStringLiteral("GV-5678.dwg"));
        lib.hint(QString(), c.bytes);
        LibraryIndex index(library::libraryIndexOptions());
        ASSERT_TRUE(index.open(lib.indexPath()));
        index.refresh({lib.top()}, true);
        // "gv-5678" is the name of one drawing and the last word of the other's description, so
        // the drawing of that name comes first. The last query gives its words in another order
        // than the text does.
        const MatchCase queries[] = {
            {"6204ZZ", {"KV-1234.dwg"}},
            {"gv-5678", {"GV-5678.dwg", "KV-1234.dwg"}},
            {"品番", {"KV-1234.dwg"}},
            {"25a 10k ボール弁", {"KV-1234.dwg"}},
        };
        for (const MatchCase& q : queries) {
            SCOPED_TRACE(q.query);
            EXPECT_EQ(namesOf(index.find(QString::fromUtf8(q.query))), q.expected);
        }
        const auto matches = index.find(QStringLiteral("6204zz"));
        ASSERT_EQ(matches.size(), 1u);
        EXPECT_EQ(matches[0].description, description);
    }
}

// ---- the index file ---------------------------------------------------------

TEST(LibraryIndexFile, ReadOnlyLibraryIsIndexedWithoutAWrite)
{
    Library lib;
    lib.drawing(QStringLiteral("A/one.dwg"));
    lib.hint(QStringLiteral("A"), "one,first\n");
    lib.age();
    QStringList before;
    QDirIterator it(lib.top(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // One pass notes each path with its time in milliseconds and takes the write permission away.
    // Folders keep the execute permission, without which their contents could not be reached.
    // Changing permissions does not alter the modification time.
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        before.append(info.filePath() + QString::number(info.lastModified().toMSecsSinceEpoch()));
        QFile::setPermissions(info.filePath(), info.isDir() ? QFile::ReadOwner | QFile::ExeOwner
                                                            : QFile::ReadOwner);
    }
    // The iterator does not return the folder it starts from, so the top is handled separately
    // here and again below.
    QFile::setPermissions(lib.top(), QFile::ReadOwner | QFile::ExeOwner);

    LibraryIndex index(library::libraryIndexOptions());
    // The index file lies beside the library, not in it, so it can still be created and written.
    ASSERT_TRUE(index.open(lib.indexPath()));
    EXPECT_EQ(index.refresh({lib.top()}, true).drawings, 1);
    EXPECT_EQ(namesOf(index.find(QStringLiteral("first"))), QStringList{"one.dwg"});

    QStringList after;
    QDirIterator again(lib.top(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (again.hasNext()) {
        const QFileInfo info(again.next());
        after.append(info.filePath() + QString::number(info.lastModified().toMSecsSinceEpoch()));
        // Permissions are given back during the second walk, after the time was noted, so that the
        // temporary folder can be deleted at the end.
        QFile::setPermissions(info.filePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QFile::setPermissions(lib.top(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Comparing times also notices a write where permissions do not prevent one, as when running
    // as root. The lists are compared as they are, so both walks have to meet the entries in the
    // same order.
    EXPECT_EQ(after, before);
}

struct DamageCase {
    const char* name;
    // Called once the index and its connections are closed, with the path of the main database
    // file.
    std::function<void(const QString& indexPath)> damage;
};

TEST(LibraryIndexFile, DamagedIndexIsMadeAnew)
{
    // The rows fail at different moments. Overwriting from byte 4096 leaves the start of the file
    // with its header intact, so the damage may show only when a query reaches a later page. An
    // empty file counts as a new database for SQLite.
    const DamageCase cases[] = {
        {"no database at all",
         [](const QString& path) {
             writeFixtureFile(path, QByteArray(10000, 'x'));
             QFile::remove(path + QStringLiteral("-wal"));
         }},
        {"pages overwritten",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             const qint64 size = file.size();
             // Makes sure that more than 4096 bytes get overwritten. Within a lambda ASSERT leaves
             // only the lambda, not the test.
             ASSERT_GT(size, 8192);
             file.seek(4096);
             file.write(QByteArray(size - 4096, '\xA5'));
         }},
        {"cut short",
         [](const QString& path) { ASSERT_TRUE(QFile::resize(path, 5000)); }},
        {"empty file", [](const QString& path) { writeFixtureFile(path, {}); }},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        Library lib;
        // Forty folders with one drawing each make the index file large enough for the size check
        // above, and give a total that a partly lost index would miss.
        for (int i = 0; i < 40; ++i)
            lib.drawing(QStringLiteral("F%1/valve%2.dwg").arg(i).arg(i));
        lib.age();
        {
            LibraryIndex index(library::libraryIndexOptions());
            ASSERT_TRUE(index.open(lib.indexPath()));
            index.refresh({lib.top()}, true);
            // Everything in the main file: the damage below is not undone by the log.
            search::sql::Database db;
            // A second connection to the same file, opened while the index is still open. It is
            // declared after index and therefore closes first.
            db.open(index.path(), 1000);
            db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        }
        c.damage(lib.indexPath());

        LibraryIndex index(library::libraryIndexOptions());
        ASSERT_TRUE(index.open(lib.indexPath()));
        EXPECT_FALSE(index.isPrivate());
        RefreshStats stats = index.refresh({lib.top()}, true);
        if (stats.drawings != 40)  // damage found only by a query: the next refresh rebuilds
            stats = index.refresh({lib.top()}, true);
        EXPECT_EQ(stats.drawings, 40);
        // Of valve0 to valve39 one name contains "valve7"; valve17 does not, since the digit 1
        // comes between.
        EXPECT_EQ(namesOf(index.find(QStringLiteral("valve7"))), QStringList{"valve7.dwg"});
    }
}

TEST(LibraryIndexFile, IndexOfAnOlderVersionIsMadeAnew)
{
    Library lib;
    lib.drawing(QStringLiteral("弁.dwg"));
    {
        // The first version's layout: no character-level index.
        QDir().mkpath(QFileInfo(lib.indexPath()).absolutePath());
        // SQLite creates a missing file but not a missing folder, hence the mkpath before. The
        // block closes this connection before the index opens the same file.
        search::sql::Database old;
        old.open(lib.indexPath(), 1000);
        // This is a sound database with empty tables, so the index has to recognise it by its
        // layout or by user_version=1, not by any damage.
        old.exec("CREATE TABLE folders(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, parent INTEGER,"
                 " mtime INTEGER NOT NULL, hint_size INTEGER NOT NULL, hint_mtime INTEGER NOT NULL);"
                 "CREATE TABLE drawings(id INTEGER PRIMARY KEY, folder INTEGER NOT NULL, name TEXT NOT NULL,"
                 " size INTEGER NOT NULL, mtime INTEGER NOT NULL, description TEXT,"
                 " norm_name TEXT NOT NULL, norm_desc TEXT NOT NULL, UNIQUE(folder, name));"
                 "PRAGMA user_version=1;");
    }
    LibraryIndex index(library::libraryIndexOptions());
    ASSERT_TRUE(index.open(lib.indexPath()));
    EXPECT_FALSE(index.isPrivate());
    // Opening accepts the old file and only reports the need; the rebuilding is done by the
    // refresh that follows. This has to be checked before that refresh.
    EXPECT_TRUE(index.needsRebuild());
    const RefreshStats stats = index.refresh({lib.top()}, true);
    EXPECT_TRUE(stats.rebuilt);
    EXPECT_EQ(stats.drawings, 1);
    EXPECT_EQ(namesOf(index.find(QStringLiteral("弁"))), QStringList{u"弁.dwg"_qs});
}

TEST(LibraryIndexFile, LockedIndexLeavesTheFileAloneAndServesAPrivateOne)
{
    Library lib;
    lib.drawing(QStringLiteral("gate.dwg"));
    search::IndexOptions options = library::libraryIndexOptions();
    // Opening the locked file below waits for the lock, and a short limit keeps the test quick.
    options.busyTimeoutMs = 50;
    {
        // Creates a proper index first and closes it, so that the later fallback is caused by the
        // lock and not by a missing or unfinished file.
        LibraryIndex index(options);
        ASSERT_TRUE(index.open(lib.indexPath()));
    }
    search::sql::Database holder;
    holder.open(lib.indexPath(), 0);
    // The deletion is never committed. It gives the holder an open write transaction, which the
    // ROLLBACK further down undoes.
    holder.exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM folders;");

    // Kept outside the block because the path is needed after the index is destroyed, to check
    // that its private file went with it.
    QString privatePath;
    {
        LibraryIndex index(options);
        ASSERT_TRUE(index.open(lib.indexPath()));
        EXPECT_TRUE(index.isPrivate());
        privatePath = index.path();
        EXPECT_NE(privatePath, lib.indexPath());
        EXPECT_EQ(index.refresh({lib.top()}, true).drawings, 1);
        EXPECT_EQ(namesOf(index.find(QStringLiteral("gate"))), QStringList{"gate.dwg"});
    }
    EXPECT_FALSE(QFileInfo::exists(privatePath));
    holder.exec("ROLLBACK");
    // In exclusive locking mode SQLite keeps the lock after the transaction ends, so ROLLBACK is
    // not enough and the connection has to be closed before the index can use the file again.
    holder.close();

    LibraryIndex index(options);
    ASSERT_TRUE(index.open(lib.indexPath()));
    EXPECT_FALSE(index.isPrivate());
}

TEST(LibraryIndexFile, IndexFolderThatCannotBeMadeFallsBackToAPrivateIndex)
{
    Library lib;
    lib.drawing(QStringLiteral("gate.dwg"));
    // A plain file takes the name the index folder would need, so the folder cannot be created,
    // even by root. It lies beside the library tree and is not indexed.
    writeFixtureFile(lib.top() + QStringLiteral("/../blocker"), "a file, not a folder");
    LibraryIndex index(library::libraryIndexOptions());
    // Opening still succeeds: a caller learns from isPrivate(), not from the result, that the
    // requested place was not used.
    ASSERT_TRUE(index.open(lib.top() + QStringLiteral("/../blocker/index.sqlite")));
    EXPECT_TRUE(index.isPrivate());
    EXPECT_EQ(index.refresh({lib.top()}, true).drawings, 1);
}

} // namespace
