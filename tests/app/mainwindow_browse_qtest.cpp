// Browsing through the main window: registering folders, the folders of a
// tree, the thumbnail grid, paging by buttons, timer, wheel and the drawing list.
#include "library/converter.h"
#include "platform/folders.h"
#include "platform/screen.h"
#include "support/converters.h"
#include "support/mainwindowfixture.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QScopeGuard>
#include <QSemaphore>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>
#include <atomic>

namespace {


// Sends a wheel turn to widget at its centre; returns whether it was taken.
bool turnWheel(QWidget* widget, bool down)
{
    // The event needs the same point twice, in the widget's own and in global coordinates. A delta
    // of 120 is one notch of an ordinary wheel, negative when it is turned towards the user.
    const QPointF local = QRectF(widget->rect()).center();
    QWheelEvent event(local, widget->mapToGlobal(local), QPoint(), QPoint(0, down ? -120 : 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // A new Qt event starts out as accepted, so the flag is cleared first. Without this, a turn
    // that no handler touches could not be told from one that was taken.
    event.setAccepted(false);
    QCoreApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// Both ends count: 0 to 2 gives mid(0, 3), the hints of three slots. Slots are numbered from 0 to
// 29, and an empty slot has an empty hint.
QStringList hintsOf(const MainWindow& form, int first, int last)
{
    return slotHints(form).mid(first, last - first + 1);
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. The class has no fields and no
// init or cleanup slots: each test builds its own TopFolderLibrary and main window, so a test can
// be moved or run alone. A slot ending in _data is no test but supplies the rows for the test of
// the same name.
class MainWindowBrowse : public QObject {
    Q_OBJECT
private slots:
    void drawingsOnlyDeepInTheTree();
    void drawingsInTheTopFolderAndASubFolder();
    void treeWithoutDrawings();
    void theScanShowsRunningCounts();
    void registeringFolders();
    void deletingTheLastFolder();
    void deleteAnsweredNoKeepsTheFolder();
    void aTooWideListMeetsTheComboBoxOnTheRight();
    void aLongDrawingListOpensSixteenRowsBelowTheBox();
    void aNewerTopFolderVoidsTheOlderScan();
    void thirtyDrawingsMakeOnePage();
    void thirtyOneDrawingsPageForwardAndBack();
    void aClickPagesOnce_data();
    void aClickPagesOnce();
    void holdingTheButtonPagesToTheEndAndStops();
    void choosingADrawingInTheDrawingList();
    void theWheelPagesOnlyOverTheGrid();
    void aFolderEmptiedAfterTheScanTurnsBlack();
    void aPageOfSlowPicturesDoesNotHoldTheWindow();
    void theViewCommandActsOnTheDrawingPointedAt();
    void theRightButtonOnAListOpensThePopupMenu();
};

// A folder without drawings of its own is passed over in the folder list, even when it lies on the
// way to one that has some.
void MainWindowBrowse::drawingsOnlyDeepInTheTree()
{
    TopFolderLibrary lib;
    // A gets only a text file, so the one entry expected is A/B, written relative to the top
    // folder. The browser's own folder path is absolute and ends with a slash.
    QDir().mkpath(lib.at(QStringLiteral("A")));
    makeDrawings(lib.at(QStringLiteral("A/B")), 2);
    writeFixtureFile(lib.at(QStringLiteral("A/notes.txt")));
    auto form = lib.open();
    QCOMPARE(comboItems(ui(*form).folderList), QStringList{"A/B"});
    QCOMPARE(ui(*form).folderList->currentText(), QStringLiteral("A/B"));
    QCOMPARE(form->browser().folderPath(), lib.at(QStringLiteral("A/B/")));
    QCOMPARE(comboItems(ui(*form).drawingList), (QStringList{"d001.dwg", "d002.dwg"}));
    QCOMPARE(ui(*form).statusLine->text(), QString());
}

// The top folder appears as "." in the folder list when it holds drawings itself, and it comes
// before its sub folders.
void MainWindowBrowse::drawingsInTheTopFolderAndASubFolder()
{
    TopFolderLibrary lib;
    // Names sort with letter case ignored; "*.DWG" counts as a drawing.
    writeFixtureFile(lib.at(QStringLiteral("b.dwg")));
    writeFixtureFile(lib.at(QStringLiteral("A.DWG")));
    // The ending must be the last one in the name: c.dwg.bak contains .dwg but is missing from the
    // drawings expected below.
    writeFixtureFile(lib.at(QStringLiteral("c.dwg.bak")));
    makeDrawings(lib.at(QStringLiteral("Sub")), 1);
    auto form = lib.open();
    QCOMPARE(comboItems(ui(*form).folderList), (QStringList{".", "Sub"}));
    QCOMPARE(ui(*form).folderList->currentText(), QStringLiteral("."));
    QCOMPARE(form->browser().folderPath(), lib.top() + QLatin1Char('/'));
    QCOMPARE(form->browser().drawings(), (QStringList{"A.DWG", "b.dwg"}));
    QCOMPARE(comboItems(ui(*form).drawingList), form->browser().drawings());
    // Two drawings fill slots 0 and 1, so the hint of slot 2 must be empty.
    QCOMPARE(hintsOf(*form, 0, 2), (QStringList{"A.DWG", "b.dwg", ""}));
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("1 / 1"));

    // QComboBox sends activated only for a choice made by the user. Setting the index from code
    // does not send it, so the test emits the signal itself to reach the window's handler.
    ui(*form).folderList->setCurrentIndex(1);
    emit ui(*form).folderList->activated(1);
    QCOMPARE(form->browser().folderPath(), lib.at(QStringLiteral("Sub/")));
    QCOMPARE(form->browser().drawings(), QStringList{"d001.dwg"});
}

void MainWindowBrowse::treeWithoutDrawings()
{
    TopFolderLibrary lib;
    QDir().mkpath(lib.at(QStringLiteral("empty/deeper")));
    writeFixtureFile(lib.at(QStringLiteral("readme.txt")));
    auto form = lib.open();
    // At start the empty folder follows the scan ...
    QCOMPARE(ui(*form).folderList->count(), 0);
    QCOMPARE(ui(*form).drawingList->count(), 0);
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("0 / 0"));
    QCOMPARE(ui(*form).statusLine->text(), QString());
    // ... while a later top-folder change leaves the scan's own message.
    emit ui(*form).topFolderList->activated(0);
    // The scan runs on a worker, so its outcome can be read only after this wait.
    QVERIFY(waitForBrowser(*form));
    QCOMPARE(ui(*form).statusLine->text(), QStringLiteral("DWG ファイル検索中 ..."));
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("0 / 0"));
    QCOMPARE(form->browser().folderPath(), lib.top() + QLatin1Char('/'));
    QVERIFY(!form->browser().canPageForward() && !form->browser().canPageBack());
    // QStringList(30) is a list of thirty empty strings, one for each slot of the grid.
    QCOMPARE(slotHints(*form), QStringList(30));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(slotsLookBlack(*form, 0, 29));
    // Whether the turn is taken does not matter here, so the result is ignored. What counts is
    // that an empty grid stays at page top 0.
    turnWheel(ui(*form).slotImages[3], true);
    QCOMPARE(form->browser().pageTop(), 0);
}

void MainWindowBrowse::theScanShowsRunningCounts()
{
    TopFolderLibrary lib;
    // Three files in the top folder and four sub folders give the two counts different totals, so
    // a text such as "2 / 3" or "2 / 4" tells which part of the scan it belongs to.
    makeDrawings(lib.top(), 3);
    for (int i = 0; i < 4; ++i)
        QDir().mkpath(lib.at(QStringLiteral("f%1").arg(i)));
    auto form = lib.open();
    QStringList seen;
    // Connected after the window has opened, so the texts of the scan at start are not recorded.
    // Empty texts are left out because clearing the line is checked separately at the end.
    QObject::connect(ui(*form).statusLine, &QLineEdit::textChanged, [&](const QString& text) {
        if (!text.isEmpty())
            seen.append(text);
    });
    emit ui(*form).topFolderList->activated(0);
    // The tree is read on a worker: the handler has returned before it ends.
    QVERIFY(form->browser().scanning());
    QVERIFY(waitForBrowser(*form));
    // The status line showed the running counts (as often as a person can
    // read them), in their order, and is cleared at the end.
    const QStringList steps{"1 / 3", "2 / 3", "3 / 3", "フォルダ検索中 ...", "1 / 4", "2 / 4",
                            "3 / 4", "4 / 4"};
    QVERIFY(!seen.isEmpty());
    // This position moves only forwards through the expected steps, so counts may be skipped but
    // not shown out of order. With "2 / 3" and then "1 / 4" it goes to 1 and then to 4; a "1 / 3"
    // after that would run to the end of the list and fail. It is not moved past a match, so the
    // same text twice in a row passes.
    qsizetype at = 0;
    for (const QString& text : std::as_const(seen)) {
        while (at < steps.size() && steps[at] != text)
            ++at;
        QVERIFY2(at < steps.size(), qPrintable(seen.join(" | ")));
    }
    QCOMPARE(ui(*form).statusLine->text(), QString());
}

// Goes through the outcomes of the add button on one window: a folder already known, a cancelled
// dialog and a new folder. The list file is compared at the end.
void MainWindowBrowse::registeringFolders()
{
    TopFolderLibrary lib;
    const QString alpha = lib.at(QStringLiteral("alpha"));
    const QString beta = lib.at(QStringLiteral("beta"));
    const QString gamma = lib.at(QStringLiteral("gamma"));
    makeDrawings(alpha, 1);
    makeDrawings(beta, 2);
    makeDrawings(gamma, 3);
    // The list must be on disk before the window is made, as the window takes its top folders from
    // there. beta is left out on purpose: its sorted place is between the two, so appending it at
    // the end would be noticed.
    writeTopDirs({alpha, gamma});
    auto form = makeMainWindow();
    QCOMPARE(ui(*form).topFolderList->currentText(), alpha);

    // Registered already (another letter case): nothing changes.
    lib.dialogs.answer(gamma.toUpper());
    QTest::mouseClick(ui(*form).addTopFolderButton, Qt::LeftButton);
    QCOMPARE(comboItems(ui(*form).topFolderList), (QStringList{alpha, gamma}));
    QCOMPARE(ui(*form).topFolderList->currentText(), alpha);

    // Cancelled: nothing changes.
    QTest::mouseClick(ui(*form).addTopFolderButton, Qt::LeftButton);
    // No answer was prepared for this second click; the one before it was used up by the first.
    QCOMPARE(comboItems(ui(*form).topFolderList), (QStringList{alpha, gamma}));

    // A new folder goes into its sorted place, is selected and shown.
    lib.dialogs.answer(beta + QLatin1Char('/'));
    // The answer ends with a slash but the entry expected in the list does not, so the two
    // spellings must come out as one name.
    QTest::mouseClick(ui(*form).addTopFolderButton, Qt::LeftButton);
    QVERIFY(waitForBrowser(*form));
    QCOMPARE(comboItems(ui(*form).topFolderList), (QStringList{alpha, beta, gamma}));
    QCOMPARE(ui(*form).topFolderList->currentText(), beta);
    QCOMPARE(form->browser().drawings(), (QStringList{"d001.dwg", "d002.dwg"}));
    for (const DialogRecord& r : lib.dialogs.records())
        QCOMPARE(r.title, QStringLiteral("フォルダの指定"));
    // The window is destroyed before the file is read, so a list that is saved only on closing is
    // on disk too. The file holds one folder a line, with a line end after the last.
    form.reset();
    QCOMPARE(QString::fromUtf8(readFixtureFile(topDirsFilePath())),
             alpha + "\n" + beta + "\n" + gamma + "\n");
}

void MainWindowBrowse::deletingTheLastFolder()
{
    TopFolderLibrary lib;
    // With 31 drawings there is a second page, so the later check that paging forward is
    // impossible really tests that the paging state was reset.
    makeDrawings(lib.top(), 31);
    auto form = lib.open();
    QCOMPARE(form->browser().drawings().size(), 31);
    lib.dialogs.answer(true);
    QTest::mouseClick(ui(*form).removeTopFolderButton, Qt::LeftButton);
    QCOMPARE(lib.dialogs.records().size(), 1);
    QCOMPARE(lib.dialogs.records().first().kind, QStringLiteral("question"));
    QCOMPARE(lib.dialogs.records().first().text, lib.top() + QStringLiteral(" の登録を削除しますか？"));
    QCOMPARE(ui(*form).topFolderList->count(), 0);
    QCOMPARE(ui(*form).topFolderList->currentText(), QString());
    QCOMPARE(ui(*form).folderList->count(), 0);
    QCOMPARE(ui(*form).drawingList->count(), 0);
    QVERIFY(form->browser().drawings().isEmpty());
    QCOMPARE(slotHints(*form), QStringList(30));
    QVERIFY(!form->browser().canPageForward() && !form->browser().canPageBack());
    // Nothing left to delete: the button does nothing.
    QTest::mouseClick(ui(*form).removeTopFolderButton, Qt::LeftButton);
    // Still one record: with an empty list the button does not even ask.
    QCOMPARE(lib.dialogs.records().size(), 1);
    form.reset();

    // The empty list has been saved as an empty file. A window made from it does not start without
    // a folder but registers the home folder of the fixture.
    QCOMPARE(readFixtureFile(topDirsFilePath()), QByteArray());
    QCOMPARE(storedSetting("DWG", "topDir"), QString());
    form = makeMainWindow();
    QCOMPARE(comboItems(ui(*form).topFolderList), QStringList{lib.home.path()});
}

// The question alone must change nothing: the folder stays registered and its drawings stay
// loaded.
void MainWindowBrowse::deleteAnsweredNoKeepsTheFolder()
{
    TopFolderLibrary lib;
    makeDrawings(lib.top(), 2);
    auto form = lib.open();
    lib.dialogs.answer(false);
    QTest::mouseClick(ui(*form).removeTopFolderButton, Qt::LeftButton);
    QCOMPARE(comboItems(ui(*form).topFolderList), QStringList{lib.top()});
    QCOMPARE(form->browser().drawings().size(), 2);
}

void MainWindowBrowse::aTooWideListMeetsTheComboBoxOnTheRight()
{
    TopFolderLibrary lib;
    // The name has to be wider than the combo box, or the list would have no need to reach beyond
    // it.
    const QString longName = QStringLiteral("a_rather_long_folder_name_for_drawings_of_valves_and_pumps");
    makeDrawings(lib.at(longName + QStringLiteral("/x")), 1);
    makeDrawings(lib.at(QStringLiteral("b")), 1);
    auto form = lib.open();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Only 10 pixels remain between the window and the right edge of the screen, so the wide list
    // has no room to grow to the right and must extend to the left.
    form->move(screen.right() - form->width() - 10, 100);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    platform::DropDownComboBox* combo = ui(*form).folderList;
    const QFontMetrics metrics(combo->font());
    const int widest = metrics.horizontalAdvance(longName + QStringLiteral("/x"));
    combo->showPopup();
    // The width is that of the widest entry plus a margin of 10 pixels scaled with the display: 10
    // at 100 percent, 15 at 150 and, by whole-number division, 12 at 125.
    QCOMPARE(combo->droppedWidth(), widest + platform::displayScalePercent() * 10 / 100);
    QWidget* list = combo->listWindow();
    QVERIFY(list->isVisible());
    // The list window may be wider than the dropped width, but not narrower, or the longest name
    // would be cut.
    QVERIFY(list->width() >= combo->droppedWidth());
    const int comboRight = combo->mapToGlobal(QPoint(combo->width(), 0)).x();
    // Both sides name the first pixel past the right edge, as x plus width does, so they can be
    // compared without a correction of one. The check is repeated for a while because the window
    // system may place the list late.
    QTRY_COMPARE(list->geometry().x() + list->width(), comboRight);
    combo->hidePopup();
}

void MainWindowBrowse::aLongDrawingListOpensSixteenRowsBelowTheBox()
{
    TopFolderLibrary lib;
    makeDrawings(lib.top(), 300);
    auto form = lib.open();
    form->move(100, 100);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    platform::DropDownComboBox* combo = ui(*form).drawingList;
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QTRY_VERIFY(view->isVisible());
    // Taken from the view because it depends on font and style. It must be above zero, as it is
    // the divisor below.
    const int rowHeight = view->sizeHintForRow(0);
    QVERIFY(rowHeight > 0);
    // Whole-number division lets a part of a row remain: with rows of 20 pixels, heights from 320
    // to 339 all count as 16.
    QCOMPARE(view->viewport()->height() / rowHeight, 16);
    QCOMPARE(view->indexAt(QPoint(2, 2)).row(), 0);
    // The row at the lower edge must be number 15, the sixteenth, with the list not scrolled.
    QCOMPARE(view->indexAt(QPoint(2, view->viewport()->height() - 2)).row(), 15);
    // Below the box (its last pixel row may be shared), not over it.
    QVERIFY(combo->listWindow()->geometry().top() >= combo->mapToGlobal(QPoint(0, combo->height() - 1)).y());
    combo->hidePopup();
}

// A top folder chosen while another tree is still read: the older walk's
// result is void, whichever ends first.
void MainWindowBrowse::aNewerTopFolderVoidsTheOlderScan()
{
    TopFolderLibrary lib;
    const QString alpha = lib.at(QStringLiteral("alpha"));
    const QString beta = lib.at(QStringLiteral("beta"));
    // Forty folders give the older walk more to do than the newer one, which makes it likely to be
    // still running at the second choice. The numbers are padded to two digits, so 7 gives a07.
    for (int i = 0; i < 40; ++i)
        makeDrawings(alpha + QStringLiteral("/a%1").arg(i, 2, 10, QLatin1Char('0')), 1);
    // The prefix t keeps these names apart from the d names in alpha, so drawings left over from
    // the older scan would show in the comparisons.
    makeDrawings(beta + QStringLiteral("/two"), 3, QStringLiteral("t"));
    writeTopDirs({alpha, beta});
    auto form = makeMainWindow();
    QCOMPARE(ui(*form).folderList->count(), 40);
    emit ui(*form).topFolderList->activated(0);
    QVERIFY(form->browser().scanning());
    // The test does not return to the event loop between the two choices, so the first scan has
    // had no turn to hand over its result through it.
    ui(*form).topFolderList->setCurrentIndex(1);
    emit ui(*form).topFolderList->activated(1);
    QVERIFY(waitForBrowser(*form));
    QCOMPARE(comboItems(ui(*form).folderList), QStringList{"two"});
    QCOMPARE(form->browser().folderPath(), beta + QStringLiteral("/two/"));
    QCOMPARE(form->browser().drawings(), (QStringList{"t001.dwg", "t002.dwg", "t003.dwg"}));
    QCOMPARE(hintsOf(*form, 0, 3), (QStringList{"t001.dwg", "t002.dwg", "t003.dwg", ""}));
}

// Thirty drawings fill the grid exactly. This is the limit at which a wrong rounding would add an
// empty second page.
void MainWindowBrowse::thirtyDrawingsMakeOnePage()
{
    TopFolderLibrary lib;
    makeDrawings(lib.top(), 30);
    auto form = lib.open();
    form->show();
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("1 / 1"));
    QVERIFY(!form->browser().canPageForward());
    QVERIFY(!form->browser().canPageBack());
    QCOMPARE(form->browser().pageCount(), 1);
    QCOMPARE(ui(*form).drawingList->currentIndex(), 0);
    // The press starts the repeat timer even though there is no next page; it is the tick that
    // finds this out and stops the timer.
    QTest::mousePress(ui(*form).pageForward, Qt::LeftButton);
    QVERIFY(ui(*form).pageRepeatTimer->isActive());
    QTRY_VERIFY(!ui(*form).pageRepeatTimer->isActive());  // the first tick finds no next page
    QTest::mouseRelease(ui(*form).pageForward, Qt::LeftButton);
    QCOMPARE(form->browser().pageTop(), 0);
    QCOMPARE(hintsOf(*form, 29, 29), QStringList{"d030.dwg"});
}

void MainWindowBrowse::thirtyOneDrawingsPageForwardAndBack()
{
    TopFolderLibrary lib;
    // One more than a page holds: page 2 has a single drawing, at index 30, and 29 empty slots.
    makeDrawings(lib.top(), 31);
    auto form = lib.open();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("1 / 2"));
    QVERIFY(!!form->browser().canPageForward());

    // The line is given a text by hand so that its clearing by the press can be seen.
    ui(*form).statusLine->setText(QStringLiteral("old"));
    QTest::mousePress(ui(*form).pageForward, Qt::LeftButton);
    QCOMPARE(ui(*form).statusLine->text(), QString());
    // The button stays down until the label has changed, so here the page is turned by a tick of
    // the timer and not by the release.
    QTRY_COMPARE(ui(*form).pageLabel->text(), QStringLiteral("2 / 2"));
    QTest::mouseRelease(ui(*form).pageForward, Qt::LeftButton);
    QVERIFY(!ui(*form).pageRepeatTimer->isActive());
    QCOMPARE(form->browser().pageTop(), 30);
    QCOMPARE(hintsOf(*form, 0, 0), QStringList{"d031.dwg"});
    QCOMPARE(hintsOf(*form, 1, 29), QStringList(29));
    QVERIFY(slotsLookBlack(*form, 1, 29));
    // After paging, the drawing list follows to the first drawing of the new page, which is the
    // same number as the page top.
    QCOMPARE(ui(*form).drawingList->currentIndex(), 30);
    QVERIFY(!form->browser().canPageForward());
    QVERIFY(!!form->browser().canPageBack());

    QTest::mousePress(ui(*form).pageBack, Qt::RightButton);  // any button pages
    QTRY_COMPARE(ui(*form).pageLabel->text(), QStringLiteral("1 / 2"));
    QTest::mouseRelease(ui(*form).pageBack, Qt::RightButton);
    QCOMPARE(ui(*form).drawingList->currentIndex(), 0);
    QCOMPARE(hintsOf(*form, 29, 29), QStringList{"d030.dwg"});
    QVERIFY(!form->browser().canPageBack());
}

void MainWindowBrowse::aClickPagesOnce_data()
{
    // One column and two rows: the test runs once for each way of letting the button go.
    QTest::addColumn<bool>("heldPastTheFirstTick");
    QTest::newRow("released at once") << false;
    QTest::newRow("released right after the first tick") << true;
}

// A press released before the first repeat tick pages once, and so does a
// press held until the first tick has paged.
void MainWindowBrowse::aClickPagesOnce()
{
    QFETCH(bool, heldPastTheFirstTick);
    TopFolderLibrary lib;
    // 91 drawings make four pages (30, 30, 30 and 1). The clicks go no further than page 3, so a
    // stopped timer is due to the release and not to the last page having been reached.
    makeDrawings(lib.top(), 91);
    auto form = lib.open();
    form->show();
    int ticks = 0;
    auto click = [&](platform::SpeedButton* button) {
        QTest::mousePress(button, Qt::LeftButton);
        if (heldPastTheFirstTick) {
            // Released from within the tick, after the window's own handler.
            const int before = ticks;
            // Qt calls the slots of a signal in the order in which they were connected. Connected
            // this late, the release comes after the window has turned the page, but still within
            // the same tick, so no second tick can slip in between.
            auto release = QObject::connect(ui(*form).pageRepeatTimer, &QTimer::timeout, button, [&, button] {
                ++ticks;
                QTest::mouseRelease(button, Qt::LeftButton);
            });
            QTRY_VERIFY(ticks > before);
            // Each click makes its own connection. Left in place, it would release the earlier
            // button again and count twice at the tick of the next click.
            QObject::disconnect(release);
        } else {
            QTest::mouseRelease(button, Qt::LeftButton);
        }
    };
    click(ui(*form).pageForward);
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("2 / 4"));
    click(ui(*form).pageForward);
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("3 / 4"));
    click(ui(*form).pageBack);
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("2 / 4"));
    // The repeat timer stopped with the release: no tick, and so no page, can follow.
    QVERIFY(!ui(*form).pageRepeatTimer->isActive());
    QCOMPARE(form->browser().pageTop(), 30);
    QCOMPARE(ui(*form).drawingList->currentIndex(), 30);
}

void MainWindowBrowse::holdingTheButtonPagesToTheEndAndStops()
{
    TopFolderLibrary lib;
    // Three pages of 30, 30 and 1, so getting from the first to the last takes two ticks.
    makeDrawings(lib.top(), 61);
    auto form = lib.open();
    form->show();
    QStringList labels;
    // This connection comes after the window's own, so each label recorded is the one after that
    // tick's page turn.
    QObject::connect(ui(*form).pageRepeatTimer, &QTimer::timeout, form.get(),
                     [&] { labels.append(ui(*form).pageLabel->text()); });
    QTest::mousePress(ui(*form).pageForward, Qt::LeftButton);
    // Nobody releases the button here: the timer has to stop by itself once the last page is
    // reached.
    QTRY_VERIFY(!ui(*form).pageRepeatTimer->isActive());
    QVERIFY(ui(*form).pageForward->isDown());  // still held
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("3 / 3"));
    QCOMPARE(labels, (QStringList{"2 / 3", "3 / 3"}));  // one page a tick
    QCOMPARE(hintsOf(*form, 0, 1), (QStringList{"d061.dwg", ""}));
    QTest::mouseRelease(ui(*form).pageForward, Qt::LeftButton);
}

void MainWindowBrowse::choosingADrawingInTheDrawingList()
{
    TopFolderLibrary lib;
    makeDrawings(lib.top(), 61);
    auto form = lib.open();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCursor::setPos(form->mapToGlobal(QPoint(-50, -50)));  // away from the combo box

    ui(*form).statusLine->setText(QStringLiteral("old"));
    // Index 44 lies on the second page: 44 / 30 is 1, so the page top is 30, and 44 - 30 gives
    // slot 14. The names count from 1, hence d045.dwg in that slot.
    ui(*form).drawingList->setCurrentIndex(44);
    emit ui(*form).drawingList->activated(44);
    // The grid shows yellow while the new page's pictures are made.
    QCOMPARE(ui(*form).gridBackground->brushColor(), QColor(Qt::yellow));
    QCOMPARE(ui(*form).statusLine->text(), QString());
    // The chosen slot is marked by a panel without a bevel; the other 29 must be raised, so
    // exactly one is marked.
    for (int i = 0; i < 30; ++i)
        QCOMPARE(ui(*form).slotPanels[i]->bevelOuter(), i == 14 ? platform::BevelPanel::Bevel::None
                                                         : platform::BevelPanel::Bevel::Raised);
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("2 / 3"));
    QCOMPARE(form->browser().pageTop(), 30);
    QCOMPARE(hintsOf(*form, 14, 14), QStringList{"d045.dwg"});
    // The pointer has been moved to the middle of the chosen slot's panel, since it was not
    // resting on the combo box.
    QCOMPARE(QCursor::pos(), ui(*form).slotPanels[14]->mapToGlobal(ui(*form).slotPanels[14]->rect().center()));
    // The background turns cyan only when the pictures are ready, which takes some time on the
    // workers, so this check waits.
    QTRY_COMPARE(ui(*form).gridBackground->brushColor(), QColor(Qt::cyan));

    // Chosen with the pointer resting on the combo box: the pointer stays.
    const QPoint onCombo = ui(*form).drawingList->mapToGlobal(QPoint(20, 10));
    QCursor::setPos(onCombo);
    // Index 3 is on the first page, in slot 3. The mark must move with it, so slot 14 has to be
    // raised again.
    ui(*form).drawingList->setCurrentIndex(3);
    emit ui(*form).drawingList->activated(3);
    QCOMPARE(QCursor::pos(), onCombo);
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("1 / 3"));
    QCOMPARE(ui(*form).slotPanels[3]->bevelOuter(), platform::BevelPanel::Bevel::None);
    QCOMPARE(ui(*form).slotPanels[14]->bevelOuter(), platform::BevelPanel::Bevel::Raised);
}

void MainWindowBrowse::theWheelPagesOnlyOverTheGrid()
{
    TopFolderLibrary lib;
    makeDrawings(lib.top(), 61);
    auto form = lib.open();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    // None of these may take the turn, either itself or through a parent: Qt offers a wheel event
    // that a widget ignores to its parent widgets.
    for (QWidget* above : std::initializer_list<QWidget*>{ui(*form).addTopFolderButton, ui(*form).pageLabel, ui(*form).pageForward})
        QVERIFY2(!turnWheel(above, true), qPrintable(above->objectName()));
    // Lists and line edits may use the wheel for themselves, so their answer is not checked, only
    // that the page has not moved.
    turnWheel(ui(*form).topFolderList, true);
    turnWheel(ui(*form).drawingList, true);
    turnWheel(ui(*form).statusLine, true);
    QCOMPARE(form->browser().pageTop(), 0);

    // The picture, the panel around it and the background of the grid must all page, or the wheel
    // would fail in the gaps between pictures.
    QVERIFY(turnWheel(ui(*form).slotImages[7], true));
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("2 / 3"));
    QVERIFY(turnWheel(ui(*form).slotPanels[29], true));
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("3 / 3"));
    QVERIFY(turnWheel(ui(*form).slotImages[0], true));  // at the end: taken, nothing more
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("3 / 3"));
    QVERIFY(turnWheel(ui(*form).gridBackground, false));
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("2 / 3"));
}

void MainWindowBrowse::aFolderEmptiedAfterTheScanTurnsBlack()
{
    TopFolderLibrary lib;
    const QStringList names = makeDrawings(lib.top(), 31);
    auto form = lib.open();
    form->show();
    // The test goes to the second page first, so the refresh meets a page top of 30 that no longer
    // exists in the emptied folder.
    QVERIFY(turnWheel(ui(*form).slotImages[0], true));
    QCOMPARE(form->browser().pageTop(), 30);
    for (const QString& name : names)
        QFile::remove(lib.at(name));
    // The files go but the window is not told. The results are compared right after the call, so
    // the refresh has to read the folder before it returns.
    form->browser().refresh();
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("0 / 0"));
    QCOMPARE(slotHints(*form), QStringList(30));
    QVERIFY(!form->browser().canPageForward() && !form->browser().canPageBack());
    QVERIFY(slotsLookBlack(*form, 0, 29));

    // A folder that vanished altogether reads the same.
    QDir(lib.top()).removeRecursively();
    form->browser().refresh();
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("0 / 0"));
    QVERIFY(form->browser().drawings().isEmpty());
}

// While the pictures of a page are still being made (slowly), the window
// takes a paging click and shows the new page at once; the old page's
// pictures, when they come, are dropped.
void MainWindowBrowse::aPageOfSlowPicturesDoesNotHoldTheWindow()
{
    // The picture source below refers to gate and started. Locals are destroyed in reverse order,
    // so declaring these two before the window keeps them alive until it is gone.
    QSemaphore gate;  // every picture waits for a permit
    std::atomic<int> started{0};
    TopFolderLibrary lib;
    makeDrawings(lib.top(), 61);
    auto form = lib.open();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // Whatever happens, the workers are let go before the window goes.
    const auto letGo = qScopeGuard([&] { gate.release(1000); });
    // Drawings of the first page are drawn blue, the others white.
    form->browser().setPictureSource([&](const QString& path, QSize size, bool) {
        // Counted before the wait, so the number tells how many pictures were begun, not how many
        // are finished.
        ++started;
        gate.acquire();
        QImage picture(size, QImage::Format_RGB32);
        // For d031.dwg the base name is d031; without its first letter it reads as 31, the first
        // drawing of page 2, and is filled white.
        const int number = QFileInfo(path).completeBaseName().mid(1).toInt();
        picture.fill(number <= 30 ? Qt::blue : Qt::white);
        return picture;
    });
    // The first page was already made with the former source, so it is requested again to bring
    // its pictures to the gate.
    form->browser().refresh();
    QTRY_VERIFY(started.load() >= 1);
    QVERIFY(form->browser().picturesPending());

    // The first page's first picture is still being made.
    QTest::mouseClick(ui(*form).pageForward, Qt::LeftButton);
    // No permit has been given yet, so label and hints have changed without any picture being
    // finished.
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("2 / 3"));
    QCOMPARE(hintsOf(*form, 0, 1), (QStringList{"d031.dwg", "d032.dwg"}));
    QVERIFY(slotsLookBlack(*form, 0, 29));

    // More permits than there can be pictures, so from here on none has to wait.
    gate.release(1000);
    QVERIFY(waitForBrowser(*form));
    // A single blue pixel here would mean that a picture of the old page had been put into a slot
    // of the new one.
    for (int i = 0; i < 30; ++i)
        QCOMPARE(ui(*form).slotImages[i]->picture().pixelColor(2, 2), QColor(Qt::white));
    // Both pages in full would be 30 + 30 = 60 pictures, so fewer shows that the older job did not
    // run to its end.
    QVERIFY(started.load() < 60);  // the first page's job stopped early
}

// The menu's commands act on the drawing of the slot last pointed at: an
// empty slot passed on the way to the menu changes nothing.
void MainWindowBrowse::theViewCommandActsOnTheDrawingPointedAt()
{
    TopFolderLibrary lib;
    makeDrawings(lib.top(), 3);
    // The stand-in converter turns each drawing into the DXF its text names.
    const QString dxf = lib.at(QStringLiteral("line.dxf"));
    QVERIFY(writeFixtureFile(dxf, "0\nEOF\n"));
    // The two drawings are overwritten with the word dxf and the path of the file, the instruction
    // the converter reads. d001.dwg stays as it was because it is never viewed here.
    for (const char* name : {"d002.dwg", "d003.dwg"})
        QVERIFY(writeFixtureFile(lib.at(QLatin1String(name)), "dxf " + dxf.toUtf8() + "\n"));
    auto form = lib.open();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->setRegisteredConverter(testconverters::standIn());
    QStringList viewed;
    // In place of a viewer the path is recorded, so the list shows which drawings were viewed and
    // in what order.
    form->setViewDxf([&](const QString& converted) { viewed.append(converted); });
    const auto convertedOf = [](const char* name) {
        return library::convertedDxfPath(QLatin1String(name), platform::conversionFolder());
    };
    // Opens the menu the way a right click does and hides it again, so that the visibility check
    // of the next call starts from a closed menu.
    auto rightClick = [&](int slot) {
        QWidget* image = ui(*form).slotImages[slot];
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), image->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(image, &event);
        QVERIFY(ui(*form).popupMenu->isVisible());
        ui(*form).popupMenu->hide();
    };

    movePointerOverSlot(*form, 1);
    // Three drawings fill slots 0 to 2, so slot 20 is empty and slot 1, with d002.dwg, must stay
    // the one last pointed at.
    movePointerOverSlot(*form, 20);  // empty
    rightClick(20);
    ui(*form).viewDrawingItem->trigger();
    // The conversion goes on after the command has returned, so the result is waited for, up to 20
    // seconds.
    QTRY_COMPARE_WITH_TIMEOUT(viewed, QStringList{convertedOf("d002.dwg")}, 20000);

    // Slot 2 holds d003.dwg. The pointer is not moved there first: the right click itself must
    // make it the current drawing.
    rightClick(2);
    ui(*form).viewDrawingItem->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(viewed, (QStringList{convertedOf("d002.dwg"), convertedOf("d003.dwg")}), 20000);
    // No dialog came up, so neither of the two commands reported an error or asked anything.
    QVERIFY(lib.dialogs.records().isEmpty());
}

// A right button on any of the three lists opens the window's popup menu
// and leaves the list closed.
void MainWindowBrowse::theRightButtonOnAListOpensThePopupMenu()
{
    TopFolderLibrary lib;
    makeDrawings(lib.at(QStringLiteral("sub")), 2);
    auto form = lib.open();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // The same three steps for each list; the object name in the message tells which one failed.
    for (platform::DropDownComboBox* list : {ui(*form).topFolderList, ui(*form).folderList, ui(*form).drawingList}) {
        const QPoint at(20, 8);
        QTest::mousePress(list, Qt::RightButton, {}, at);
        QTest::mouseRelease(list, Qt::RightButton, {}, at);
        // Press and release are sent first, as they could open the list. The request for the menu
        // is an event of its own and is sent separately.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->mapToGlobal(at));
        QApplication::sendEvent(list, &event);
        QVERIFY2(ui(*form).popupMenu->isVisible(), qPrintable(list->objectName()));
        QVERIFY(!list->view()->isVisible());
        // Closed before the next round, or the menu left open by one list would pass the check for
        // the next.
        ui(*form).popupMenu->hide();
    }
}

// Supplies main with an application object and runs the test class. The moc file has to be
// included after it because a class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(MainWindowBrowse)
#include "mainwindow_browse_qtest.moc"
