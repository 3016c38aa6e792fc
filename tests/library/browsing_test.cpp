// The plain routines behind the main window's browsing: folder paths, the
// listing of a tree, the sort rule, pages and settings.
#include "library/folderscan.h"
#include "library/kestrelsettings.h"
#include "library/paging.h"
#include "support/drawingtree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks the helpers behind browsing one by one: joining a top folder with a subfolder, finding
// drawings and folders on disk, ordering names, splitting a listing into pages of 30, and reading
// and writing the settings. The tests share no state, and those that need files build them in a
// temporary folder of their own. Joining, sorting and paging are compared with fixed tables of
// values. The settings test runs in sequence: defaults without a file, then a file with some keys,
// then the lines written from what was read.
TEST(FolderPaths, CurrentFolderIsTopThenSubWithATrailingSlash)
{
    const struct {
        const char* top;
        const char* sub;
        const char* expected;
    } cases[] = {
        {"/lib", ".", "/lib/"},
        {"/lib", "", "/lib/"},
        {"/lib", "Parts/Valves", "/lib/Parts/Valves/"},
        {"/", "etc", "/etc/"},                 // a file-system root as top folder
        {"/", ".", "/"},
        {"/odd./lib", "x./y", "/odd./lib/x./y/"},  // "./" inside names stays
    };
    for (const auto& c : cases)
        EXPECT_EQ(joinFolder(c.top, c.sub), QString(c.expected)) << c.top << " + " << c.sub;
}

TEST(FolderScan, ListsDrawingsByExtensionWithLetterCaseIgnored)
{
    QTemporaryDir dir;
    // The names probe the edges of the match: "d.dwgx" only starts with the extension, "dwg" lacks
    // the dot, and ".dwg" is nothing but the extension and still counts.
    for (const char* name : {"a.dwg", "B.DWG", "c.Dwg", "d.dwgx", "e.dxf", "dwg", ".dwg"})
        writeFixtureFile(dir.filePath(name));
    // A folder whose name ends in the extension must not be listed as a drawing. Being empty, it
    // also serves as the folder without drawings below.
    QDir().mkpath(dir.filePath("folder.dwg"));
    QStringList names = listDrawings(dir.path(), ".dwg");
    sortNames(names);
    EXPECT_EQ(names, (QStringList{".dwg", "a.dwg", "B.DWG", "c.Dwg"}));
    EXPECT_TRUE(holdsDrawing(dir.path(), ".dwg"));
    EXPECT_FALSE(holdsDrawing(dir.filePath("folder.dwg"), ".dwg"));
    EXPECT_TRUE(listDrawings(dir.filePath("missing"), ".dwg").isEmpty());
}

TEST(FolderScan, ListsEveryFolderBelowParentsFirstWithoutFollowingLinks)
{
    QTemporaryDir dir;
    for (const char* sub : {"A/B/C", "A/D", "E", ".hidden"})
        QDir().mkpath(dir.filePath(sub));
    QFile::link(dir.path(), dir.filePath("A/loop"));  // a link back up would never end
    const QStringList found = listFoldersBelow(dir.path());
    QStringList relative;
    for (const QString& f : found)
        relative.append(f.mid(dir.path().size() + 1));
    // A listed "A/loop" would make this seven.
    EXPECT_EQ(relative.size(), 6);
    for (const char* sub : {"A", "A/B", "A/B/C", "A/D", "E", ".hidden"})
        EXPECT_TRUE(relative.contains(sub)) << sub;
    EXPECT_LT(relative.indexOf("A"), relative.indexOf("A/B"));
    EXPECT_LT(relative.indexOf("A/B"), relative.indexOf("A/B/C"));
    EXPECT_EQ(relative.indexOf("A/B/C"), relative.indexOf("A/B") + 1);  // depth first

    int calls = 0;
    // The callback answers true on its first call and false on its second, which ends the walk.
    // The folders found until then are returned, two of the six.
    const QStringList stopped = listFoldersBelow(dir.path(), [&] { return ++calls < 2; });
    EXPECT_EQ(stopped.size(), 2);
}

TEST(NameSort, IgnoresLetterCaseAndStaysStable)
{
    // Digits compare as text, so "10" comes before "9". The underscore comes before the letters,
    // as it does when they are compared in lower case.
    QStringList names{"b.dwg", "A.dwg", "a.dwg", "_x.dwg", "10.dwg", "9.dwg", "B.dwg"};
    sortNames(names);
    EXPECT_EQ(names, (QStringList{"10.dwg", "9.dwg", "_x.dwg", "A.dwg", "a.dwg", "B.dwg", "b.dwg"}));
}

TEST(Paging, PagesLabelsAndTops)
{
    const struct {
        int count, pages;
    } counts[] = {{0, 0}, {1, 1}, {29, 1}, {30, 1}, {31, 2}, {60, 2}, {61, 3}};
    for (const auto& c : counts)
        EXPECT_EQ(pageCountOf(c.count), c.pages) << c.count;
    // The top is the position of the first drawing on the page that holds the given one: 44 lies
    // on the second page, which starts at 30.
    EXPECT_EQ(pageTopOf(44), 30);
    EXPECT_EQ(pageTopOf(29), 0);
    EXPECT_EQ(pageLabel(0, 0), QStringLiteral("0 / 0"));  // an empty folder
    // The first argument is a position, not a count: position 60 opens the third page, while 60
    // drawings fill only two.
    EXPECT_EQ(pageLabel(60, 3), QStringLiteral("3 / 3"));
}

TEST(Settings, DefaultsAndStoredValues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Tessaline.ini");
    // No settings file exists yet, so the values come from the arguments: the size as given, the
    // position centred on the screen (left 823, top 382) and "/prog" as top folder.
    const KestrelSettings defaults =
        readKestrelSettings(platform::IniFile(path), QSize(274, 316), QSize(1920, 1080), "/prog");
    EXPECT_EQ(defaults.width, 274);
    EXPECT_EQ(defaults.height, 316);
    EXPECT_EQ(defaults.left, (1920 - 274) / 2);
    EXPECT_EQ(defaults.top, (1080 - 316) / 2);
    EXPECT_EQ(defaults.topDir, QStringLiteral("/prog"));
    EXPECT_EQ(defaults.subDir, QString());
    EXPECT_EQ(defaults.odaFullName, QString());
    EXPECT_FALSE(defaults.dispFlag);
    EXPECT_EQ(defaults.lspName, QStringLiteral("Voltmere.lsp"));
    EXPECT_TRUE(defaults.clip);

    // The centring uses the size just read.
    writeFixtureFile(path, "[Form]\nWidth=300\nHeight=400\n[ODA]\ndispFlag=1\nFullName=/opt/oda/ODAFileConverter\n");
    const KestrelSettings stored =
        readKestrelSettings(platform::IniFile(path), QSize(274, 316), QSize(1920, 1080), "/prog");
    EXPECT_EQ(stored.left, (1920 - 300) / 2);
    EXPECT_EQ(stored.top, (1080 - 400) / 2);
    EXPECT_TRUE(stored.dispFlag);
    EXPECT_EQ(stored.odaFullName, QStringLiteral("/opt/oda/ODAFileConverter"));

    platform::IniFile ini(path);
    writeKestrelSettings(ini, stored);
    const QStringList lines = ini.lines();
    // Left, Top and topDir were not in the file. The values worked out while reading are written
    // out with the rest, and an empty subDir still gets its key.
    for (const char* key : {"Width=300", "Height=400", "Left=810", "Top=340", "topDir=/prog",
                            "subDir=", "dispFlag=1", "lspName=Voltmere.lsp", "Clip=1"})
        EXPECT_TRUE(lines.contains(key)) << key;
}

} // namespace
