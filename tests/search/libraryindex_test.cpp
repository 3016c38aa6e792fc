// The library index: incremental refresh, matching that fits Japanese names
// and descriptions, description files in every encoding, and an index file
// that is damaged, locked or beside a read-only library.
#include "libraryfixture.h"

#include "search/sqlitedb.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace searchtest;
using search::LibraryIndex;
using search::RefreshStats;

namespace {

// Description files without a mark are read in the ANSI code page; these
// tests stand on a Japanese system's.
const bool kJapaneseCodePage = [] {
    qputenv("TESSALINE_ANSI_CODEPAGE", "932");
    return true;
}();

struct IndexedLibrary : ::testing::Test {
    Library lib;
    LibraryIndex index{app::libraryIndexOptions()};

    void SetUp() override
    {
        lib.drawing(QStringLiteral("Valves/Gate/gate01.dwg"));
        lib.drawing(QStringLiteral("Valves/Gate/GATE02.DWG"));
        lib.drawing(QStringLiteral("Valves/check.dwg"));
        lib.drawing(QStringLiteral("Pipe/elbow.dwg"));
        lib.drawing(QStringLiteral("Pipe/notes.txt"));
        lib.hint(QStringLiteral("Valves/Gate"), "gate01,\"Gate valve DN50\"\nGATE02,globe\n");
        lib.age();
        ASSERT_TRUE(index.open(lib.indexPath()));
        ASSERT_FALSE(index.isPrivate());
        first = index.refresh({lib.top()}, true);
    }

    RefreshStats refresh() { return index.refresh({lib.top()}, true); }
    QStringList find(const QString& query) { return sorted(namesOf(index.find(query))); }

    RefreshStats first;
};

TEST_F(IndexedLibrary, FirstBuildListsEveryFolderAndReadsEachDescriptionFile)
{
    EXPECT_EQ(first.folders, 4);
    EXPECT_EQ(first.foldersListed, 4);
    EXPECT_EQ(first.drawings, 4);  // notes.txt is no drawing
    EXPECT_EQ(first.added, 4);
    EXPECT_EQ(first.hintFilesRead, 1);
    EXPECT_TRUE(first.complete);
    EXPECT_FALSE(first.rebuilt);
    const auto matches = index.find(QStringLiteral("dn50"));
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].path(), lib.at(QStringLiteral("Valves/Gate/gate01.dwg")));
    EXPECT_EQ(matches[0].description, QStringLiteral("Gate valve DN50"));
}

TEST_F(IndexedLibrary, UntouchedTreeIsNeitherListedNorReadAgain)
{
    const RefreshStats again = refresh();
    EXPECT_EQ(again.folders, 4);
    EXPECT_EQ(again.foldersListed, 0);
    EXPECT_EQ(again.hintFilesRead, 0);
    EXPECT_EQ(again.added + again.updated + again.removed + again.descriptionsChanged, 0);
    EXPECT_EQ(again.drawings, 4);
}

TEST_F(IndexedLibrary, NewAndRemovedDrawingsListOnlyTheirFolder)
{
    lib.drawing(QStringLiteral("Valves/Gate/gate03.dwg"));
    QFile::remove(lib.at(QStringLiteral("Pipe/elbow.dwg")));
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
    lib.hint(QStringLiteral("Valves/Gate"), "gate01,\"Sluice valve DN80\"\n// GATE02,globe\n");
    lib.age();
    const RefreshStats stats = refresh();
    EXPECT_EQ(stats.hintFilesRead, 1);
    EXPECT_EQ(stats.descriptionsChanged, 2);
    EXPECT_EQ(stats.foldersListed, 0);  // rewritten in place: the folder did not change
    EXPECT_EQ(find(QStringLiteral("sluice dn80")), QStringList{"gate01.dwg"});
    EXPECT_TRUE(find(QStringLiteral("globe")).isEmpty());
    EXPECT_TRUE(find(QStringLiteral("dn50")).isEmpty());
}

TEST_F(IndexedLibrary, OnlyTheChangedDrawingOfAListedFolderIsRewritten)
{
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
    EXPECT_EQ(matches[0].size, 16);
}

TEST_F(IndexedLibrary, RemovedFolderLeavesTheIndex)
{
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
    lib.age();
    EXPECT_EQ(refresh().foldersListed, 1);
    EXPECT_EQ(refresh().foldersListed, 0);
}

TEST_F(IndexedLibrary, SearchIsLimitedToTheTopFoldersAsked)
{
    Library other;
    other.drawing(QStringLiteral("gate99.dwg"));
    index.refresh({other.top()}, false);
    EXPECT_EQ(sorted(namesOf(index.find(QStringLiteral("gate"), {other.top()}))),
              QStringList{"gate99.dwg"});
    EXPECT_EQ(index.find(QStringLiteral("gate"), {lib.top()}).size(), 2u);
    EXPECT_EQ(index.find(QStringLiteral("gate")).size(), 3u);
    // The registered folders are the program's whole library: others are dropped.
    refresh();
    EXPECT_EQ(index.find(QStringLiteral("gate")).size(), 2u);
}

// ---- matching -------------------------------------------------------------

struct MatchCase {
    const char* query;
    QStringList expected;  // best first
};

TEST(LibraryMatching, NamesAndDescriptionsMatchAcrossWidthsKanaAndCase)
{
    Library lib;
    lib.drawing(QStringLiteral("ＤＮ５０フランジ.dwg"));
    lib.drawing(QStringLiteral("ﾊﾞﾙﾌﾞ台.dwg"));
    lib.drawing(QStringLiteral("gate01.dwg"));
    lib.drawing(QStringLiteral("弁.dwg"));
    lib.drawing(QStringLiteral("pump.dwg"));
    lib.drawing(QStringLiteral("bigate.dwg"));
    lib.drawing(QStringLiteral("Gate.dwg"));
    lib.hint(QString(), QStringLiteral("gate01,\"ゲート弁 DN50\"\npump,渦巻ポンプ\n").toUtf8());
    LibraryIndex index(app::libraryIndexOptions());
    ASSERT_TRUE(index.open(lib.indexPath()));
    index.refresh({lib.top()}, true);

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
    EXPECT_EQ(namesOf(index.find(QStringLiteral("gate"), {}, 2)), (QStringList{"Gate.dwg", "gate01.dwg"}));
}

// ---- description files ------------------------------------------------------

struct HintEncodingCase {
    const char* name;
    QByteArray bytes;
};

TEST(LibraryDescriptions, DescriptionFilesAreReadInEveryEncodingTheProgramReads)
{
    const QString line = QStringLiteral("valve,\"ゲート弁 DN50\"\nvalve,second\n");
    const QByteArray utf16 = [&] {
        QByteArray b("\xFF\xFE", 2);
        for (QChar c : line)
            b.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        return b;
    }();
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
        LibraryIndex index(app::libraryIndexOptions());
        ASSERT_TRUE(index.open(lib.indexPath()));
        index.refresh({lib.top()}, true);
        const auto matches = index.find(QStringLiteral("ゲート弁"));
        ASSERT_EQ(matches.size(), 1u);
        EXPECT_EQ(matches[0].description, QStringLiteral("ゲート弁 DN50"));  // the first line wins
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
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        before.append(info.filePath() + QString::number(info.lastModified().toMSecsSinceEpoch()));
        QFile::setPermissions(info.filePath(), info.isDir() ? QFile::ReadOwner | QFile::ExeOwner
                                                            : QFile::ReadOwner);
    }
    QFile::setPermissions(lib.top(), QFile::ReadOwner | QFile::ExeOwner);

    LibraryIndex index(app::libraryIndexOptions());
    ASSERT_TRUE(index.open(lib.indexPath()));
    EXPECT_EQ(index.refresh({lib.top()}, true).drawings, 1);
    EXPECT_EQ(namesOf(index.find(QStringLiteral("first"))), QStringList{"one.dwg"});

    QStringList after;
    QDirIterator again(lib.top(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (again.hasNext()) {
        const QFileInfo info(again.next());
        after.append(info.filePath() + QString::number(info.lastModified().toMSecsSinceEpoch()));
        QFile::setPermissions(info.filePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QFile::setPermissions(lib.top(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(after, before);
}

struct DamageCase {
    const char* name;
    std::function<void(const QString& indexPath)> damage;
};

TEST(LibraryIndexFile, DamagedIndexIsMadeAnew)
{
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
        for (int i = 0; i < 40; ++i)
            lib.drawing(QStringLiteral("F%1/valve%2.dwg").arg(i).arg(i));
        lib.age();
        {
            LibraryIndex index(app::libraryIndexOptions());
            ASSERT_TRUE(index.open(lib.indexPath()));
            index.refresh({lib.top()}, true);
            // Everything in the main file: the damage below is not undone by the log.
            search::sql::Database db;
            db.open(index.path(), 1000);
            db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        }
        c.damage(lib.indexPath());

        LibraryIndex index(app::libraryIndexOptions());
        ASSERT_TRUE(index.open(lib.indexPath()));
        EXPECT_FALSE(index.isPrivate());
        RefreshStats stats = index.refresh({lib.top()}, true);
        if (stats.drawings != 40)  // damage found only by a query: the next refresh rebuilds
            stats = index.refresh({lib.top()}, true);
        EXPECT_EQ(stats.drawings, 40);
        EXPECT_EQ(namesOf(index.find(QStringLiteral("valve7"))), QStringList{"valve7.dwg"});
    }
}

TEST(LibraryIndexFile, LockedIndexLeavesTheFileAloneAndServesAPrivateOne)
{
    Library lib;
    lib.drawing(QStringLiteral("gate.dwg"));
    search::IndexOptions options = app::libraryIndexOptions();
    options.busyTimeoutMs = 50;
    {
        LibraryIndex index(options);
        ASSERT_TRUE(index.open(lib.indexPath()));
    }
    search::sql::Database holder;
    holder.open(lib.indexPath(), 0);
    holder.exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM folders;");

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
    holder.close();

    LibraryIndex index(options);
    ASSERT_TRUE(index.open(lib.indexPath()));
    EXPECT_FALSE(index.isPrivate());
}

TEST(LibraryIndexFile, IndexFolderThatCannotBeMadeFallsBackToAPrivateIndex)
{
    Library lib;
    lib.drawing(QStringLiteral("gate.dwg"));
    writeFixtureFile(lib.top() + QStringLiteral("/../blocker"), "a file, not a folder");
    LibraryIndex index(app::libraryIndexOptions());
    ASSERT_TRUE(index.open(lib.top() + QStringLiteral("/../blocker/index.sqlite")));
    EXPECT_TRUE(index.isPrivate());
    EXPECT_EQ(index.refresh({lib.top()}, true).drawings, 1);
}

} // namespace
