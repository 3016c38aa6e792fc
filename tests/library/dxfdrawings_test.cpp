// DXF drawings beside DWG drawings: which names are listed (and which are not
// when DXF drawings are turned off), the tree of drawings, the browser that
// follows the switch at once, the search index that finds a DXF by its
// description, the setting kept in the settings file, and the picture of a
// DXF drawing made by our own renderer.
#include "library/folderscan.h"
#include "library/kestrelsettings.h"
#include "library/librarybrowser.h"
#include "library/librarysearch.h"
#include "library/thumbfit.h"
#include "library/treedrawings.h"
#include "platform/inifile.h"
#include "search/libraryindex.h"
#include "support/drawingtree.h"
#include "support/paths.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using library::LibraryBrowser;

namespace {

// The colour of the cross in a slot without a picture. Comparisons mask off the top byte, so alpha
// plays no part.
constexpr QRgb kAqua = qRgb(0, 255, 255);

// A small DXF drawing from the shared corpus (lines, arcs and text).
QString corpusDxf()
{
    return testpaths::corpusDir() + QStringLiteral("/dxf/AC1009/ezdxf__ASCII_R12.dxf");
}

// Works on its own copy. Both sides of a comparison go through it, so the tests using it do not
// depend on the order in which the file system lists names.
QStringList sorted(QStringList names)
{
    sortNames(names);
    return names;
}

// Idle means that the walk through the folders has ended and no slot still waits for its picture.
// The event loop runs meanwhile, which is what lets their results arrive; false means ten seconds
// were not enough.
bool waitIdle(const LibraryBrowser& browser)
{
    return QTest::qWaitFor([&] { return !browser.scanning() && !browser.picturesPending(); }, 10000);
}

// Pictures without work: every slot white.
QImage whitePicture(const QString&, QSize size, bool)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    return picture;
}

// Counts pixels that are not black. The slot's ground is black, so this measures how much was
// drawn.
int litPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) != 0 ? 1 : 0;
    return count;
}

} // namespace

// ---- names ------------------------------------------------------------------

TEST(DxfDrawings, NamesListedWithAndWithoutDxf)
{
    struct Case {
        const char* name;
        bool withDxf;     // listed while DXF drawings are shown
        bool dwgOnly;     // listed while they are not
    };
    // The extension is matched without regard to case and must be the whole last part of the name:
    // plan.dxfx, plan_dxf and a bare dxf all fail. a.dxf is listed here although the tree of
    // drawings below leaves it out.
    const Case cases[] = {
        {"plan.dwg", true, true},     {"PLAN2.DWG", true, true},   {"plan.dxf", true, false},
        {"Plan3.DXF", true, false},   {"plan4.Dxf", true, false},  {"a.dxf", true, false},
        {"plan.bak", false, false},   {"plan.dxf.bak", false, false}, {"plan.dxfx", false, false},
        {"dxf", false, false},        {"plan_dxf", false, false},  {"notes.txt", false, false},
    };
    QTemporaryDir dir;
    QStringList expectedWith, expectedWithout;
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFixtureFile(dir.filePath(QLatin1String(c.name))));
        if (c.withDxf)
            expectedWith << QLatin1String(c.name);
        if (c.dwgOnly)
            expectedWithout << QLatin1String(c.name);
        SCOPED_TRACE(c.name);
        // The name test and the listing further down share one table, so the two cannot drift
        // apart unnoticed.
        EXPECT_EQ(isDrawingName(QLatin1String(c.name), drawingExtensions(true)), c.withDxf);
        EXPECT_EQ(isDrawingName(QLatin1String(c.name), drawingExtensions(false)), c.dwgOnly);
    }
    // A folder named like a drawing is no drawing.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.dxf")));

    EXPECT_EQ(sorted(listDrawings(dir.path(), drawingExtensions(true))), sorted(expectedWith));
    EXPECT_EQ(sorted(listDrawings(dir.path(), drawingExtensions(false))), sorted(expectedWithout));
}

TEST(DxfDrawings, AFolderOfDxfDrawingsHoldsDrawingsOnlyWithDxf)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeFixtureFile(dir.filePath(QStringLiteral("dxf/Part.DXF"))));
    ASSERT_TRUE(writeFixtureFile(dir.filePath(QStringLiteral("bak/part.dxf.bak"))));
    // Holds nothing but a folder with a drawing's name, which must not make its parent count as
    // holding a drawing.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("sub/inner.dxf"))));
    EXPECT_TRUE(holdsDrawing(dir.filePath(QStringLiteral("dxf")), drawingExtensions(true)));
    EXPECT_FALSE(holdsDrawing(dir.filePath(QStringLiteral("dxf")), drawingExtensions(false)));
    EXPECT_FALSE(holdsDrawing(dir.filePath(QStringLiteral("bak")), drawingExtensions(true)));
    EXPECT_FALSE(holdsDrawing(dir.filePath(QStringLiteral("sub")), drawingExtensions(true)));
}

TEST(DxfDrawings, TheTreeOfDrawingsKeepsTheFiveCharacterRule)
{
    QTemporaryDir dir;
    for (const char* name : {"a.dxf", "ab.dxf", "AB.DWG", "c.dwg", "sub/CD.Dxf", "sub/e.DXF", "sub/ef.dxf.bak",
                             "sub/deep/same.dwg", "sub/deep/same.dxf"})
        ASSERT_TRUE(writeFixtureFile(dir.filePath(QLatin1String(name))));
    // The temporary folder has a different path in each run, so the found paths are compared
    // relative to it.
    const auto relative = [&](QStringList found) {
        for (QString& path : found)
            path = QDir(dir.path()).relativeFilePath(path);
        return found;
    };
    // Called without extensions, the walk includes DXF drawings. The result is not sorted here, so
    // the order is checked too: a folder's own drawings come before those of its subfolders.
    EXPECT_EQ(relative(treeDrawings(dir.path())),
              (QStringList{"AB.DWG", "ab.dxf", "sub/CD.Dxf", "sub/deep/same.dwg", "sub/deep/same.dxf"}));
    EXPECT_EQ(relative(treeDrawings(dir.path(), drawingExtensions(false))),
              (QStringList{"AB.DWG", "sub/deep/same.dwg"}));
}

// ---- the browser ----------------------------------------------------------------

struct DxfBrowser : ::testing::Test {
    // Declared before the browser and so destroyed after it: the folder is still there while the
    // browser shuts down.
    QTemporaryDir dir;
    LibraryBrowser browser;

    QString at(const QString& sub) const { return dir.filePath(sub); }
    void SetUp() override
    {
        for (const char* name : {"same.dwg", "same.dxf", "Zeta.DXF", "alpha.dwg", "dxfonly/part.dxf",
                                 "dwgs/d001.dwg"})
            ASSERT_TRUE(writeFixtureFile(at(QLatin1String(name))));
        // Must come before a folder is chosen, since choosing one starts the pictures, and the
        // fixture files hold no real drawings to render.
        browser.setPictureSource(&whitePicture);
        browser.setTopFolders({dir.path()});
        browser.chooseTopFolder(0);
        ASSERT_TRUE(waitIdle(browser));
    }
};

TEST_F(DxfBrowser, DxfDrawingsAreListedBesideDwgDrawingsAndTurnedOffAtOnce)
{
    EXPECT_TRUE(browser.showDxf());
    // The "." entry is the top folder itself. dxfonly is listed only because DXF drawings count at
    // this point.
    EXPECT_EQ(browser.folders(), (QStringList{".", "dwgs", "dxfonly"}));
    // A DWG and a DXF of the same name are two drawings.
    EXPECT_EQ(browser.drawings(), (QStringList{"alpha.dwg", "same.dwg", "same.dxf", "Zeta.DXF"}));
    // Index 2 is same.dxf, a drawing that the switch below takes away.
    browser.showDrawing(2);

    // Created after the first listing, so it counts only what the switch causes.
    QSignalSpy listed(&browser, &LibraryBrowser::drawingsChanged);
    browser.setShowDxf(false);
    // The folder shown is listed again before anything else runs.
    EXPECT_EQ(listed.count(), 1);
    EXPECT_EQ(browser.drawings(), (QStringList{"alpha.dwg", "same.dwg"}));
    // The drawings follow the switch inside the call, but the folder list needs a new walk, so it
    // is checked only once the browser is idle.
    ASSERT_TRUE(waitIdle(browser));
    EXPECT_EQ(browser.folders(), (QStringList{".", "dwgs"}));
    EXPECT_EQ(browser.currentFolder(), 0);

    browser.setShowDxf(true);
    EXPECT_EQ(browser.drawings(), (QStringList{"alpha.dwg", "same.dwg", "same.dxf", "Zeta.DXF"}));
    ASSERT_TRUE(waitIdle(browser));
    EXPECT_EQ(browser.folders(), (QStringList{".", "dwgs", "dxfonly"}));
    EXPECT_EQ(browser.currentFolder(), 0);
}

// Index 2 is dxfonly, which holds no DWG drawing. Its list empties at once, while the folder
// itself leaves the list only when the new walk ends; the browser then falls back to the top
// folder and shows its drawings.
TEST_F(DxfBrowser, AFolderOfDxfDrawingsGivesWayWhenTheyAreTurnedOff)
{
    browser.chooseFolder(2);
    ASSERT_EQ(browser.drawings(), QStringList{"part.dxf"});
    browser.setShowDxf(false);
    EXPECT_TRUE(browser.drawings().isEmpty());
    ASSERT_TRUE(waitIdle(browser));
    EXPECT_EQ(browser.folders(), (QStringList{".", "dwgs"}));
    EXPECT_EQ(browser.currentFolder(), 0);
    EXPECT_EQ(browser.drawings(), (QStringList{"alpha.dwg", "same.dwg"}));
}

// No event loop runs between the two calls, so the switch meets a walk whose results have not been
// taken in. Names found under the old setting must not appear, and the start folder, holding only
// a DXF, gives way to the top folder.
TEST_F(DxfBrowser, TheSwitchDuringTheFirstWalkIsHonoured)
{
    browser.openStart(dir.path(), QStringLiteral("dxfonly"));
    browser.setShowDxf(false);
    ASSERT_TRUE(waitIdle(browser));
    EXPECT_EQ(browser.folders(), (QStringList{".", "dwgs"}));
    EXPECT_EQ(browser.drawings(), (QStringList{"alpha.dwg", "same.dwg"}));
}

TEST_F(DxfBrowser, TheSearchShowsDxfMatchesOnlyWhileTheyAreOn)
{
    // Fills in only the folder and the name, which is all these checks need.
    const auto match = [&](const char* name) {
        search::Match m;
        m.folder = QDir::cleanPath(dir.path());
        m.name = QLatin1String(name);
        return m;
    };
    browser.showSearchResults(QStringLiteral("same"), {match("same.dxf"), match("same.dwg"), match("Zeta.DXF")});
    // Matches keep the order they were given in, with same.dxf before same.dwg, unlike the sorted
    // list of a folder.
    EXPECT_EQ(browser.drawings(), (QStringList{"same.dxf", "same.dwg", "Zeta.DXF"}));

    browser.setShowDxf(false);
    EXPECT_TRUE(browser.searchShown());
    EXPECT_EQ(browser.drawings(), QStringList{"same.dwg"});
    // The matches must shrink together with the drawings, so that one index means the same entry
    // in both lists.
    ASSERT_EQ(browser.matches().size(), 1);
    EXPECT_EQ(browser.matches().first().name, QStringLiteral("same.dwg"));
    ASSERT_TRUE(waitIdle(browser));
    EXPECT_TRUE(browser.searchShown());
    // While a search is shown, the folder list has one more entry in front, which mid(1) skips.
    EXPECT_EQ(browser.folders().mid(1), (QStringList{".", "dwgs"}));

    browser.setShowDxf(true);
    // All three matches return in their first order without a new search, so the browser has to
    // keep the full result while it hides part of it.
    EXPECT_EQ(browser.drawings(), (QStringList{"same.dxf", "same.dwg", "Zeta.DXF"}));
    ASSERT_TRUE(waitIdle(browser));
    // Closing the search brings back the chosen folder's own list, sorted by name again.
    browser.closeSearch();
    EXPECT_EQ(browser.drawings(), (QStringList{"alpha.dwg", "same.dwg", "same.dxf", "Zeta.DXF"}));
}

// ---- the search index -----------------------------------------------------------

TEST(DxfDrawings, TheIndexFindsADxfDrawingByItsDescription)
{
    QTemporaryDir dir;
    // The library gets a subfolder of its own, so the index file in cache/ lies outside the tree
    // being indexed.
    const QString top = dir.filePath(QStringLiteral("lib"));
    ASSERT_TRUE(writeFixtureFile(top + QStringLiteral("/Valves/gate.DXF")));
    ASSERT_TRUE(writeFixtureFile(top + QStringLiteral("/Valves/globe.dwg")));
    ASSERT_TRUE(writeFixtureFile(top + QStringLiteral("/Valves/check.dxf.bak")));
    // The "check" line describes a file that is not a drawing, so it must add neither to the count
    // nor to the matches for dn50.
    ASSERT_TRUE(writeFixtureFile(top + QStringLiteral("/Valves/KestrelHint.txt"),
                                 "gate,Gate valve DN50\nglobe,Globe valve DN50\ncheck,Check valve DN50\n"));
    search::LibraryIndex index(library::libraryIndexOptions());
    ASSERT_TRUE(index.open(dir.filePath(QStringLiteral("cache/index.sqlite"))));
    const search::RefreshStats stats = index.refresh({top}, true);
    EXPECT_EQ(stats.drawings, 2);

    // Both words must occur, in any case and not side by side: "Gate valve DN50" matches, while
    // the globe valve has dn50 but no gate.
    const auto found = index.find(QStringLiteral("gate dn50"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path(), top + QStringLiteral("/Valves/gate.DXF"));
    EXPECT_EQ(found[0].description, QStringLiteral("Gate valve DN50"));
    EXPECT_EQ(index.find(QStringLiteral("dn50")).size(), 2u);
}

// ---- the setting --------------------------------------------------------------------

TEST(DxfDrawings, TheSwitchIsKeptInTheDwgSectionAndOnByDefault)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tessaline.ini"));
    const QSize designed(600, 400), screen(1920, 1080);
    // The file does not exist yet, so this is the default.
    EXPECT_TRUE(readKestrelSettings(platform::IniFile(path), designed, screen, dir.path()).showDxf);

    struct Case {
        QByteArray text;
        bool showDxf;
    };
    // Section and key are found without regard to case. The same key under another section has no
    // effect, so the last case gives the default.
    const Case cases[] = {{"[DWG]\nshowDxf=0\n", false}, {"[dwg]\nSHOWDXF=1\n", true}, {"[Image]\nshowDxf=0\n", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ASSERT_TRUE(writeFixtureFile(path, c.text));
        EXPECT_EQ(readKestrelSettings(platform::IniFile(path), designed, screen, dir.path()).showDxf, c.showDxf);
    }

    // Off comes first, so the second pass has to turn a stored 0 back into 1.
    for (const bool on : {false, true}) {
        platform::IniFile ini(path);
        KestrelSettings s = readKestrelSettings(ini, designed, screen, dir.path());
        s.showDxf = on;
        writeKestrelSettings(ini, s);
        ASSERT_TRUE(ini.save());
        // A new object reads the file again, so the checks see what was saved and not what the
        // first object still holds.
        const platform::IniFile again(path);
        // The empty fallback makes a missing key fail here, which the default of the reader would
        // hide when on is true.
        EXPECT_EQ(again.readString(QStringLiteral("DWG"), QStringLiteral("showDxf"), QString()),
                  on ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(readKestrelSettings(again, designed, screen, dir.path()).showDxf, on);
    }
}

// ---- the picture of a DXF drawing ------------------------------------------------------

TEST(DxfDrawings, ADxfDrawingIsRenderedUnlessAPictureIsBesideIt)
{
    QTemporaryDir dir;
    const QString dxf = dir.filePath(QStringLiteral("part.dxf"));
    ASSERT_TRUE(QFile::copy(corpusDxf(), dxf));
    QImage slot(120, 100, QImage::Format_RGB32);

    ASSERT_EQ(library::fillSlotPicture(dxf, slot, true), library::SlotPicture::Rendered);
    EXPECT_GT(litPixels(slot), 50);
    EXPECT_EQ(slot.size(), QSize(120, 100));
    // For a slot 120 wide this is pixel (16, 16), where the cross would be if the drawing had no
    // picture.
    EXPECT_NE(slot.pixel(1 + slot.width() / 8, 1 + slot.width() / 8) & 0xFFFFFF, kAqua & 0xFFFFFF);

    // A picture beside the drawing wins, as it does for a DWG drawing.
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::black);
    // The painter is a temporary that ends with this statement, so painting is finished before the
    // image is saved.
    QPainter(&red).fillRect(5, 5, 30, 20, Qt::red);
    ASSERT_TRUE(red.save(dir.filePath(QStringLiteral("part.png")), "PNG"));
    // The slot still holds the rendered drawing, so the picture file has to replace what is there.
    ASSERT_EQ(library::fillSlotPicture(dxf, slot, true), library::SlotPicture::Png);
    EXPECT_EQ(slot.pixelColor(slot.width() / 2, slot.height() / 2), QColor(Qt::red));
}

TEST(DxfDrawings, ADxfDrawingThatCannotBeReadShowsTheNoPictureSlot)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Four ways to fail: no bytes, text without group codes, binary data, and a DXF that stops at
    // a group code without its value. The binary case gives its length because it begins with a
    // zero byte, which would otherwise end the string at once.
    const Case cases[] = {
        {"empty.dxf", {}},
        {"words.dxf", "this is no drawing at all\n"},
        {"binary.DXF", QByteArray("\x00\x01\x02\xff\xfe", 5)},
        {"cut.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        ASSERT_TRUE(writeFixtureFile(path, c.bytes));
        QImage slot(96, 80, QImage::Format_RGB32);
        // Red beforehand, so the black centre checked below proves that the slot was painted and
        // not left alone.
        slot.fill(Qt::red);
        EXPECT_EQ(library::fillSlotPicture(path, slot, true), library::SlotPicture::None);
        // The aqua cross near the top-left corner, black elsewhere: the slot
        // of a DWG drawing without a preview.
        const int a = slot.width() / 8;
        // For a slot 96 wide, a is 12 and the pixel is (13, 13).
        EXPECT_EQ(slot.pixel(a + 1, a + 1) & 0xFFFFFF, kAqua & 0xFFFFFF);
        EXPECT_EQ(slot.pixel(slot.width() / 2, slot.height() / 2) & 0xFFFFFF, 0u);
    }
}

// Sets no picture source, so the drawings go through the browser's own way of making pictures, one
// of them readable and one not.
TEST(DxfDrawings, TheBrowserPicturesADxfDrawingOnItsWorkers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(corpusDxf(), dir.filePath(QStringLiteral("part.dxf"))));
    ASSERT_TRUE(writeFixtureFile(dir.filePath(QStringLiteral("broken.dxf")), "no drawing\n"));
    LibraryBrowser browser;
    // Set before the folder is chosen, because the pixel checked below depends on a width of 100.
    browser.setSlotSize(QSize(100, 90));
    // Connected before the folders are set, so that no early picture is missed.
    QSignalSpy pictures(&browser, &LibraryBrowser::slotPictureReady);
    browser.setTopFolders({dir.path()});
    browser.chooseTopFolder(0);
    ASSERT_TRUE(waitIdle(browser));
    ASSERT_EQ(browser.drawings(), (QStringList{"broken.dxf", "part.dxf"}));
    // Keyed by slot number, so the order in which the pictures arrive does not matter. Names are
    // sorted, which puts broken.dxf in slot 0 and part.dxf in slot 1.
    QHash<int, QImage> bySlot;
    for (const QList<QVariant>& args : std::as_const(pictures))
        bySlot.insert(args.at(0).toInt(), args.at(1).value<QImage>());
    ASSERT_TRUE(bySlot.contains(0) && bySlot.contains(1));
    // 100 / 8 + 1 is 13 in whole numbers, a point on the cross of the slot without a picture.
    EXPECT_EQ(bySlot[0].pixel(100 / 8 + 1, 100 / 8 + 1) & 0xFFFFFF, kAqua & 0xFFFFFF);
    EXPECT_GT(litPixels(bySlot[1]), 50);
}
