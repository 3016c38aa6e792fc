// The browser's model without a window: the tree read on a worker, the
// folders and drawings, paging, the pictures of a page and their generation
// stamps, the search shown as a folder.
#include "library/librarybrowser.h"
#include "support/drawingtree.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>

using library::LibraryBrowser;

namespace {

// Passes once neither the tree scan nor picture work is outstanding, and gives false after ten
// seconds. qWaitFor runs the event loop while it polls, which is what lets results handed over
// from the workers reach the browser.
bool waitIdle(const LibraryBrowser& browser)
{
    return QTest::qWaitFor([&] { return !browser.scanning() && !browser.picturesPending(); }, 10000);
}

// A picture source that paints each picture one colour and counts its calls.
struct CountingSource {
    // Atomic because pictures are painted on workers, and shared because the tests call source()
    // on a temporary: the count has to outlive the struct.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    LibraryBrowser::PictureSource source() const
    {
        // Copies the shared pointer into the lambda instead of capturing this, which would dangle
        // as soon as the temporary CountingSource is gone.
        return [calls = calls](const QString&, QSize size, bool) {
            ++*calls;
            QImage picture(size, QImage::Format_RGB32);
            picture.fill(Qt::white);
            return picture;
        };
    }
};

// A folder on disk that is deleted with the struct. Declare it before the browser, so that the
// browser is destroyed first and its files do not vanish under it.
struct Tree {
    QTemporaryDir dir;
    QString at(const QString& sub) const { return dir.filePath(sub); }
};

} // namespace

TEST(LibraryBrowser, TheTreeIsReadOnAWorkerAndItsFirstFolderListed)
{
    Tree tree;
    makeDrawings(tree.at(QStringLiteral("b")), 2);
    makeDrawings(tree.at(QStringLiteral("A/deep")), 1);
    QDir().mkpath(tree.at(QStringLiteral("empty")));
    makeDrawings(tree.dir.path(), 1, QStringLiteral("top"));
    LibraryBrowser browser;
    browser.setPictureSource(CountingSource().source());
    browser.setTopFolders({tree.dir.path()});
    QSignalSpy finished(&browser, &LibraryBrowser::scanFinished);
    browser.chooseTopFolder(0);
    // No event has been processed since chooseTopFolder, so the scan still counts as running and
    // the folder list stays empty, however quickly the worker finishes.
    EXPECT_TRUE(browser.scanning());
    EXPECT_TRUE(browser.folders().isEmpty());
    ASSERT_TRUE(waitIdle(browser));
    EXPECT_EQ(finished.count(), 1);
    // Only folders that hold drawings themselves are listed, with the top folder as "." in front.
    // "A" has none of its own, just those in "A/deep", and "empty" has none at all, so neither
    // appears.
    EXPECT_EQ(browser.folders(), (QStringList{".", "A/deep", "b"}));
    EXPECT_EQ(browser.currentFolder(), 0);
    EXPECT_EQ(browser.folderPath(), tree.dir.path() + QLatin1Char('/'));
    EXPECT_EQ(browser.drawings(), QStringList{"top001.dwg"});
    EXPECT_EQ(browser.currentDrawing(), 0);

    browser.chooseFolder(2);
    EXPECT_EQ(browser.folderPath(), tree.at(QStringLiteral("b/")));
    EXPECT_EQ(browser.drawings(), (QStringList{"d001.dwg", "d002.dwg"}));
    EXPECT_EQ(browser.currentDrawingPath(), tree.at(QStringLiteral("b/d001.dwg")));
}

TEST(LibraryBrowser, AMissingTopFolderIsReported)
{
    LibraryBrowser browser;
    browser.setTopFolders({QStringLiteral("/no/such/folder")});
    QSignalSpy missing(&browser, &LibraryBrowser::topFolderMissing);
    browser.chooseTopFolder(0);
    // A missing folder is reported inside the call itself: the signal is already there although no
    // event loop has run, and no scan is left pending.
    EXPECT_FALSE(browser.scanning());
    ASSERT_EQ(missing.count(), 1);
    EXPECT_EQ(missing.first().first().toString(), QStringLiteral("/no/such/folder/"));
    EXPECT_TRUE(browser.folders().isEmpty());
}

TEST(LibraryBrowser, TopFoldersAreRegisteredOnceInTheirSortedPlace)
{
    Tree tree;
    for (const char* name : {"alpha", "beta", "gamma"})
        makeDrawings(tree.at(QLatin1String(name)), 1);
    LibraryBrowser browser;
    browser.setPictureSource(CountingSource().source());
    browser.setTopFolders({tree.at(QStringLiteral("alpha")), tree.at(QStringLiteral("gamma"))});
    // Differs from the registered "gamma" only in letter case, so it counts as a duplicate and is
    // refused.
    EXPECT_FALSE(browser.registerTopFolder(tree.at(QStringLiteral("GAMMA"))));
    // "beta" sorts between the other two and gets index 1. Registering also opens it: its drawings
    // are there after the wait without any chooseTopFolder call.
    EXPECT_TRUE(browser.registerTopFolder(tree.at(QStringLiteral("beta"))));
    EXPECT_EQ(browser.currentTop(), 1);
    ASSERT_TRUE(waitIdle(browser));
    EXPECT_EQ(browser.drawings(), QStringList{"d001.dwg"});
    browser.removeTopFolder(1);
    EXPECT_EQ(browser.topFolders(),
              (QStringList{tree.at(QStringLiteral("alpha")), tree.at(QStringLiteral("gamma"))}));
    EXPECT_EQ(browser.currentTop(), 0);
    // The first removal takes "alpha" and moves "gamma" to index 0, the second takes that one.
    // With no top folder left the current index is -1 and nothing is listed.
    browser.removeTopFolder(0);
    browser.removeTopFolder(0);
    EXPECT_EQ(browser.currentTop(), -1);
    EXPECT_TRUE(browser.drawings().isEmpty());
    EXPECT_EQ(browser.pageCount(), 0);
}

TEST(LibraryBrowser, PagesOfThirtyWithTheirSlots)
{
    Tree tree;
    makeDrawings(tree.dir.path(), 61);
    LibraryBrowser browser;
    browser.setPictureSource(CountingSource().source());
    browser.setTopFolders({tree.dir.path()});
    browser.chooseTopFolder(0);
    ASSERT_TRUE(waitIdle(browser));
    // 61 drawings make pages starting at 0, 30 and 60, the last holding a single drawing.
    EXPECT_EQ(browser.pageCount(), 3);
    EXPECT_FALSE(browser.canPageBack());
    EXPECT_FALSE(browser.pageBack());
    EXPECT_TRUE(browser.pageForward());
    EXPECT_TRUE(browser.pageForward());
    // The two steps before went to 30 and 60. At the last page the call returns false and the page
    // stays where it is.
    EXPECT_FALSE(browser.pageForward());
    EXPECT_EQ(browser.pageTop(), 60);
    EXPECT_EQ(browser.currentDrawing(), 60);
    EXPECT_EQ(browser.drawingOfSlot(0), 60);
    // Slot 1 of this page would be drawing 61, but the indexes end at 60, so the slot is empty and
    // gives -1.
    EXPECT_EQ(browser.drawingOfSlot(1), -1);
    // Drawing 44 lies on the page starting at 30, in slot 44 - 30 = 14; showing it turns back from
    // the page at 60.
    browser.showDrawing(44);
    EXPECT_EQ(browser.pageTop(), 30);
    EXPECT_EQ(browser.currentDrawing(), 44);
    EXPECT_EQ(browser.drawingOfSlot(14), 44);
    // Pointing at a slot makes its drawing current; the page stays.
    browser.setCurrentDrawing(31);
    EXPECT_EQ(browser.pageTop(), 30);
    EXPECT_EQ(browser.currentDrawingPath(), tree.dir.filePath(QStringLiteral("d032.dwg")));
}

// Slots fill as their pictures arrive; a newer page makes the older page's
// pictures void, even those made after the page moved on.
TEST(LibraryBrowser, ANewerPageVoidsTheOlderPictures)
{
    // Holds every picture worker until the test hands out permits, one for each picture, so the
    // test decides how many finish before the page turns.
    QSemaphore gate;
    std::atomic<int> started{0};
    Tree tree;
    makeDrawings(tree.dir.path(), 45);
    LibraryBrowser browser;
    // Declared after the browser, so it runs first on leaving the test, also when an ASSERT
    // returns early. Workers still blocked on the gate could otherwise never finish.
    const auto letGo = qScopeGuard([&] { gate.release(1000); });  // before the browser waits for its workers
    browser.setPictureSource([&](const QString& path, QSize size, bool) {
        ++started;
        gate.acquire();
        QImage picture(size, QImage::Format_RGB32);
        // The colour tells the page: "d030" gives 30 and is blue like the rest of the first page,
        // "d031" gives 31 and is white.
        picture.fill(QFileInfo(path).completeBaseName().mid(1).toInt() <= 30 ? Qt::blue : Qt::white);
        return picture;
    });
    browser.setSlotSize(QSize(8, 6));
    browser.setTopFolders({tree.dir.path()});
    QList<std::pair<int, QColor>> arrived;
    QObject::connect(&browser, &LibraryBrowser::slotPictureReady, [&](int slot, const QImage& picture) {
        EXPECT_EQ(picture.size(), QSize(8, 6));
        arrived.append({slot, picture.pixelColor(0, 0)});
    });
    browser.chooseTopFolder(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load() >= 1; }, 10000));
    gate.release(2);  // two pictures of the first page arrive
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.size() == 2; }, 10000));
    // The second picture to arrive belongs to slot 1, so slots are filled in order from the front.
    EXPECT_EQ(arrived.at(1), std::make_pair(1, QColor(Qt::blue)));
    arrived.clear();

    EXPECT_TRUE(browser.pageForward());
    // More permits than there are pictures, so workers still held with first-page pictures finish
    // too. Their blue pictures must be dropped, not put into slots of the new page.
    gate.release(1000);
    ASSERT_TRUE(waitIdle(browser));
    // The second page has 45 - 30 = 15 drawings, and each slot is reported once, in order and in
    // white.
    ASSERT_EQ(arrived.size(), 15);
    for (qsizetype i = 0; i < arrived.size(); ++i)
        EXPECT_EQ(arrived[i], std::make_pair(int(i), QColor(Qt::white)));
}

TEST(LibraryBrowser, SearchShownAsAFolderAndLeftAgain)
{
    Tree tree;
    makeDrawings(tree.at(QStringLiteral("a")), 40);
    makeDrawings(tree.at(QStringLiteral("b")), 1);
    LibraryBrowser browser;
    browser.setPictureSource(CountingSource().source());
    browser.setTopFolders({tree.dir.path()});
    browser.chooseTopFolder(0);
    ASSERT_TRUE(waitIdle(browser));
    // Moves to the page starting at 30, so that closing the search has a page other than the first
    // to return to.
    browser.pageForward();

    auto match = [&](const QString& folder, const QString& name) {
        search::Match m;
        m.folder = tree.at(folder);
        m.name = name;
        return m;
    };
    browser.showSearchResults(QStringLiteral(" d001 "),
                              {match(QStringLiteral("b"), QStringLiteral("d001.dwg")),
                               match(QStringLiteral("a"), QStringLiteral("d001.dwg"))});
    EXPECT_TRUE(browser.searchShown());
    // The search text is trimmed and its entry goes in front, which moves the real folders up by
    // one index while matches show.
    EXPECT_EQ(browser.folders(), (QStringList{"検索: d001", "a", "b"}));
    EXPECT_EQ(browser.currentFolder(), 0);
    EXPECT_EQ(browser.folderPath(), tree.dir.path() + QLatin1Char('/'));
    // Matches keep the order they were given in, "b" before "a", and are named relative to the top
    // folder.
    EXPECT_EQ(browser.drawings(), (QStringList{"b/d001.dwg", "a/d001.dwg"}));
    EXPECT_EQ(browser.pageTop(), 0);

    // Back to the folder and the page shown before.
    browser.closeSearch();
    EXPECT_FALSE(browser.searchShown());
    EXPECT_EQ(browser.folders(), (QStringList{"a", "b"}));
    EXPECT_EQ(browser.folderPath(), tree.at(QStringLiteral("a/")));
    EXPECT_EQ(browser.pageTop(), 30);

    // Another folder chosen while matches show ends the search there.
    browser.showSearchResults(QStringLiteral("x"), {});
    EXPECT_EQ(browser.folderPath(), QStringLiteral("/"));
    EXPECT_EQ(browser.pageCount(), 0);
    // Index 2 counts the search entry, so it means "b". Once that entry is gone the same folder
    // has index 1.
    browser.chooseFolder(2);
    EXPECT_FALSE(browser.searchShown());
    EXPECT_EQ(browser.currentFolder(), 1);
    EXPECT_EQ(browser.drawings(), QStringList{"d001.dwg"});
}

// The start: the stored top folder (letter case ignored) and, once its tree
// is read, the stored folder in it; a choice made meanwhile wins.
TEST(LibraryBrowser, StartFoldersAreChosenOnceTheTreeIsRead)
{
    Tree tree;
    makeDrawings(tree.at(QStringLiteral("alpha/one")), 1);
    makeDrawings(tree.at(QStringLiteral("beta/one")), 1);
    makeDrawings(tree.at(QStringLiteral("beta/two")), 2);
    const QStringList tops{tree.at(QStringLiteral("alpha")), tree.at(QStringLiteral("beta"))};
    // A stored folder that is not in the tree falls back to the first folder listed, and an empty
    // top folder falls back to the first one registered. "two" exists only under "beta", so in
    // "alpha" the start is "one".
    struct Case {
        const char* name;
        QString topDir, subDir;
        bool userChoosesAlpha;
        QString folderPath;
    } cases[] = {
        {"stored folders", tree.at(QStringLiteral("BETA")), QStringLiteral("TWO"), false,
         tree.at(QStringLiteral("beta/two/"))},
        {"stored folder gone", tops[1], QStringLiteral("three"), false, tree.at(QStringLiteral("beta/one/"))},
        {"no stored top folder", QString(), QStringLiteral("two"), false, tree.at(QStringLiteral("alpha/one/"))},
        {"the user chose meanwhile", tops[1], QStringLiteral("two"), true, tree.at(QStringLiteral("alpha/one/"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryBrowser browser;
        browser.setPictureSource(CountingSource().source());
        browser.setTopFolders(tops);
        // The tree is not read yet when this returns. In the last case the user's choice comes
        // before any event is processed, so the start folders must give way to it.
        browser.openStart(c.topDir, c.subDir);
        if (c.userChoosesAlpha)
            browser.chooseTopFolder(0);
        ASSERT_TRUE(waitIdle(browser));
        EXPECT_EQ(browser.folderPath(), c.folderPath);
    }
}
