// Browsing through the main window: registering folders, the folders of a
// tree, the thumbnail grid, paging by buttons, timer, wheel and ComboBox3.
#include "support/mainformfixture.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

namespace {

// A program folder whose one registered top folder is a fresh library.
struct Library {
    // Members are built in this order and destroyed in reverse, and a test declares its window
    // after the Library, so the window goes first, while the home folder, the scripted answers and
    // the drawings still exist. Keep the Library ahead of the form in each test.
    ProgramHome home;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    // The path has no trailing slash, whereas g_dxfPath ends in one; that is why the tests add '/'
    // before they compare the two.
    QString top() const { return dir.path(); }
    QString at(const QString& sub) const { return dir.filePath(sub); }
    // The folder list is written first, because the window comes up with the listed folders
    // already scanned. By the time open() returns, the combo boxes and the thumbnail hints can be
    // checked without waiting. The caller owns the window and may reset it early to see what it
    // leaves on disk.
    std::unique_ptr<TKestrelMainForm> open()
    {
        writeTopDirs({top()});
        return makeMainForm();
    }
};

// Sends a wheel turn to widget at its centre; returns whether it was taken.
bool turnWheel(QWidget* widget, bool down)
{
    const QPointF local = QRectF(widget->rect()).center();
    // Qt counts wheel angles in eighths of a degree, so 120 is one notch of an ordinary mouse. A
    // negative y means the wheel is turned towards the user, which is "down" here and pages
    // forward.
    QWheelEvent event(local, widget->mapToGlobal(local), QPoint(), QPoint(0, down ? -120 : 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // A Qt event starts out accepted. The flag is cleared so that a true result comes from the
    // delivery and not from the initial state.
    event.setAccepted(false);
    QCoreApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// Both ends are included: 0 to 2 gives three hints and 29 to 29 gives one. Slots run from 0 to 29,
// and a slot without a drawing gives an empty string.
QStringList hintsOf(const TKestrelMainForm& form, int first, int last)
{
    return slotHints(form).mid(first, last - first + 1);
}

} // namespace

// Every test builds its own Library with its own temporary tree, so the tests share no state and
// can run alone. User actions are imitated in two ways: mouse and wheel events go to the widgets,
// while a choice in a combo box is made by setting the index and then emitting activated by hand.
// Tests that need to look at the window in the middle of an operation use a timer, which fires
// while the window processes events during its own work.
class MainFormBrowse : public QObject {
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
    void folderChosenDuringARebuildIsShownAfterIt();
    void thirtyDrawingsMakeOnePage();
    void thirtyOneDrawingsPageForwardAndBack();
    void aClickPagesOnce_data();
    void aClickPagesOnce();
    void holdingTheButtonPagesToTheEndAndStops();
    void choosingADrawingInComboBox3();
    void theWheelPagesOnlyOverTheGrid();
    void aFolderEmptiedAfterTheScanTurnsBlack();
};

// ComboBox2 lists a folder by its path relative to the top folder, and only if it holds drawings
// itself: neither the top folder nor "A" gets an entry for what lies below it.
void MainFormBrowse::drawingsOnlyDeepInTheTree()
{
    Library lib;
    QDir().mkpath(lib.at(QStringLiteral("A")));
    makeDrawings(lib.at(QStringLiteral("A/B")), 2);
    // A file that is no drawing must not earn "A" an entry.
    writeFixtureFile(lib.at(QStringLiteral("A/notes.txt")));
    auto form = lib.open();
    QCOMPARE(comboItems(form->ComboBox2), QStringList{"A/B"});
    QCOMPARE(form->ComboBox2->currentText(), QStringLiteral("A/B"));
    QCOMPARE(form->g_dxfPath, lib.at(QStringLiteral("A/B/")));
    QCOMPARE(comboItems(form->ComboBox3), (QStringList{"d001.dwg", "d002.dwg"}));
    // A scan that found drawings clears its progress text; compare treeWithoutDrawings, where the
    // text stays.
    QCOMPARE(form->Edit1->text(), QString());
}

// When the top folder holds drawings of its own it is listed as ".", ahead of the sub folder. The
// shown path is still the plain top folder with a slash, without the dot in it.
void MainFormBrowse::drawingsInTheTopFolderAndASubFolder()
{
    Library lib;
    // Names sort with letter case ignored; "*.DWG" counts as a drawing.
    writeFixtureFile(lib.at(QStringLiteral("b.dwg")));
    writeFixtureFile(lib.at(QStringLiteral("A.DWG")));
    // The name contains ".dwg" but ends in ".bak", so it must stay out of the list.
    writeFixtureFile(lib.at(QStringLiteral("c.dwg.bak")));
    makeDrawings(lib.at(QStringLiteral("Sub")), 1);
    auto form = lib.open();
    QCOMPARE(comboItems(form->ComboBox2), (QStringList{".", "Sub"}));
    QCOMPARE(form->ComboBox2->currentText(), QStringLiteral("."));
    QCOMPARE(form->g_dxfPath, lib.top() + QLatin1Char('/'));
    QCOMPARE(form->dxfNameSL, (QStringList{"A.DWG", "b.dwg"}));
    QCOMPARE(comboItems(form->ComboBox3), form->dxfNameSL);
    // Two drawings fill slots 0 and 1; slot 2 is read as well to see that it stays blank.
    QCOMPARE(hintsOf(*form, 0, 2), (QStringList{"A.DWG", "b.dwg", ""}));
    QCOMPARE(form->Label1->text(), QStringLiteral("1 / 1"));

    // Qt emits activated only for a choice by the user, not for setCurrentIndex, so both steps are
    // needed to imitate a pick.
    form->ComboBox2->setCurrentIndex(1);
    emit form->ComboBox2->activated(1);
    QCOMPARE(form->g_dxfPath, lib.at(QStringLiteral("Sub/")));
    QCOMPARE(form->dxfNameSL, QStringList{"d001.dwg"});
}

// The label reads "1 / 0" when there is nothing to show: the page number still starts at 1 while
// the page count is 0.
void MainFormBrowse::treeWithoutDrawings()
{
    Library lib;
    QDir().mkpath(lib.at(QStringLiteral("empty/deeper")));
    writeFixtureFile(lib.at(QStringLiteral("readme.txt")));
    auto form = lib.open();
    // At start the empty page of ComboBox2Change follows the scan ...
    QCOMPARE(form->ComboBox2->count(), 0);
    QCOMPARE(form->ComboBox3->count(), 0);
    QCOMPARE(form->Label1->text(), QStringLiteral("1 / 0"));
    // ... while a later top-folder change leaves the scan's own message.
    form->Label1->setText(QStringLiteral("7 / 9"));
    emit form->ComboBox1->activated(0);
    QCOMPARE(form->Edit1->text(), QStringLiteral("DWG ファイル検索中 ..."));
    QCOMPARE(form->Label1->text(), QStringLiteral("7 / 9"));
    QCOMPARE(form->g_dxfPath, lib.top() + QLatin1Char('/'));
    // With no pages at all, paging is blocked in both directions.
    QVERIFY(form->g_ImgUpNG && form->g_ImgDnNG);
    // QStringList(30) is a list of thirty empty strings, one for each slot, so no slot has a hint.
    QCOMPARE(slotHints(*form), QStringList(30));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(slotsLookBlack(*form, 0, 29));
    // Turning the wheel over an empty grid must not move the first shown index away from 0.
    turnWheel(form->ImgAry[3], true);
    QCOMPARE(form->g_dxfTop, 0);
}

// The scan runs inside the activated signal and processes events as it goes. A timer on the same
// thread therefore gets its turn between steps and can note the status texts. Three drawings give
// counts up to "3 / 3", then the four folders give counts up to "4 / 4".
void MainFormBrowse::theScanShowsRunningCounts()
{
    Library lib;
    makeDrawings(lib.top(), 3);
    for (int i = 0; i < 4; ++i)
        QDir().mkpath(lib.at(QStringLiteral("f%1").arg(i)));
    auto form = lib.open();
    QStringList seen;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const QString text = form->Edit1->text();
        // Empty texts are dropped and a text seen several times in a row is noted once, so the
        // list does not depend on how often the timer fires.
        if (!text.isEmpty() && (seen.isEmpty() || seen.last() != text))
            seen.append(text);
    });
    // An interval of 0 makes the timer fire on each pass of event processing, which is often
    // enough to catch every count.
    watcher.start(0);
    // The emit returns only when the whole scan is done, so the timer can be stopped right after
    // it.
    emit form->ComboBox1->activated(0);
    watcher.stop();
    // The status line moved while the tree was read: the window was alive.
    QCOMPARE(seen, (QStringList{"1 / 3", "2 / 3", "3 / 3", "フォルダ検索中 ...", "1 / 4", "2 / 4",
                                "3 / 4", "4 / 4"}));
    QCOMPARE(form->Edit1->text(), QString());
}

// Each click on Button2 asks for a folder and takes one scripted answer. With no answer left the
// dialog counts as cancelled, which is what the second click relies on.
void MainFormBrowse::registeringFolders()
{
    Library lib;
    const QString alpha = lib.at(QStringLiteral("alpha"));
    const QString beta = lib.at(QStringLiteral("beta"));
    const QString gamma = lib.at(QStringLiteral("gamma"));
    makeDrawings(alpha, 1);
    makeDrawings(beta, 2);
    makeDrawings(gamma, 3);
    // "beta" exists on disk but is left out of the list, so that it can be registered later and
    // has to land between its two neighbours.
    writeTopDirs({alpha, gamma});
    auto form = makeMainForm();
    QCOMPARE(form->ComboBox1->currentText(), alpha);

    // Registered already (another letter case): nothing changes.
    lib.dialogs.answer(gamma.toUpper());
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QCOMPARE(comboItems(form->ComboBox1), (QStringList{alpha, gamma}));
    QCOMPARE(form->ComboBox1->currentText(), alpha);

    // Cancelled: nothing changes.
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QCOMPARE(comboItems(form->ComboBox1), (QStringList{alpha, gamma}));

    // A new folder goes into its sorted place, is selected and shown.
    lib.dialogs.answer(beta + QLatin1Char('/'));
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QCOMPARE(comboItems(form->ComboBox1), (QStringList{alpha, beta, gamma}));
    QCOMPARE(form->ComboBox1->currentText(), beta);
    QCOMPARE(form->dxfNameSL, (QStringList{"d001.dwg", "d002.dwg"}));
    // Every dialog so far was the folder chooser. Choosing a folder that is registered already
    // brings up no extra message.
    for (const DialogRecord& r : lib.dialogs.records())
        QCOMPARE(r.title, QStringLiteral("フォルダの指定"));
    // The window is destroyed before the file is read, so that what it stores on its way out is
    // included. The file holds one UTF-8 path per line, in list order, each ended by a line feed.
    form.reset();
    QCOMPARE(QString::fromUtf8(readFixtureFile(TKestrelMainForm::topDirsFilePath())),
             alpha + "\n" + beta + "\n" + gamma + "\n");
}

// Removing the only registered folder must empty everything that depended on it: the three lists,
// the hints and both paging directions. It also covers the next start, when the stored list is
// empty.
void MainFormBrowse::deletingTheLastFolder()
{
    Library lib;
    // With 31 drawings there is a second page, so paging forward was possible before the deletion
    // and has to be blocked by it.
    makeDrawings(lib.top(), 31);
    auto form = lib.open();
    QCOMPARE(form->dxfNameSL.size(), 31);
    lib.dialogs.answer(true);
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    QCOMPARE(lib.dialogs.records().size(), 1);
    QCOMPARE(lib.dialogs.records().first().kind, QStringLiteral("question"));
    QCOMPARE(lib.dialogs.records().first().text, lib.top() + QStringLiteral(" の登録を削除しますか？"));
    QCOMPARE(form->ComboBox1->count(), 0);
    QCOMPARE(form->ComboBox1->currentText(), QString());
    QCOMPARE(form->ComboBox2->count(), 0);
    QCOMPARE(form->ComboBox3->count(), 0);
    QVERIFY(form->dxfNameSL.isEmpty());
    QCOMPARE(slotHints(*form), QStringList(30));
    QVERIFY(form->g_ImgUpNG && form->g_ImgDnNG);
    // Nothing left to delete: the button does nothing.
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    // The count of dialogs is still 1, so the second click did not even ask.
    QCOMPARE(lib.dialogs.records().size(), 1);
    form.reset();

    QCOMPARE(readFixtureFile(TKestrelMainForm::topDirsFilePath()), QByteArray());
    QCOMPARE(storedSetting("DWG", "topDir"), QString());
    // A window that starts with an empty list falls back to the program's home folder as its
    // single entry.
    form = makeMainForm();
    QCOMPARE(comboItems(form->ComboBox1), QStringList{lib.home.path()});
}

void MainFormBrowse::deleteAnsweredNoKeepsTheFolder()
{
    Library lib;
    makeDrawings(lib.top(), 2);
    auto form = lib.open();
    // The answer is queued before the click, because the question is asked and answered while the
    // click is being handled.
    lib.dialogs.answer(false);
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    QCOMPARE(comboItems(form->ComboBox1), QStringList{lib.top()});
    QCOMPARE(form->dxfNameSL.size(), 2);
}

// The dropped list is as wide as its longest entry. Near the right edge of the screen it cannot
// grow to the right, so it must line up with the right edge of the combo box and grow to the left.
void MainFormBrowse::aTooWideListMeetsTheComboBoxOnTheRight()
{
    Library lib;
    const QString longName = QStringLiteral("a_rather_long_folder_name_for_drawings_of_valves_and_pumps");
    makeDrawings(lib.at(longName + QStringLiteral("/x")), 1);
    makeDrawings(lib.at(QStringLiteral("b")), 1);
    auto form = lib.open();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // This leaves about ten pixels between the window and the screen's right edge, far less than
    // the long entry needs.
    form->move(screen.right() - form->width() - 10, 100);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    platform::DropDownComboBox* combo = form->ComboBox2;
    const QFontMetrics metrics(combo->font());
    // The entry shown is the relative path, so "/x" has to be measured along with the long name,
    // in the combo box's own font.
    const int widest = metrics.horizontalAdvance(longName + QStringLiteral("/x"));
    combo->showPopup();
    // The extra width follows the display scale: a g_DisplayScale of 100 adds 10 pixels, 150 adds
    // 15.
    QCOMPARE(combo->droppedWidth(), widest + form->g_DisplayScale * 10 / 100);
    QWidget* list = combo->listWindow();
    QVERIFY(list->isVisible());
    QVERIFY(list->width() >= combo->droppedWidth());
    // This is x plus width, one past the last pixel, and the same sum is used for the list below,
    // so the two can be compared exactly. The comparison is retried because the list may reach its
    // final place only after more events.
    const int comboRight = combo->mapToGlobal(QPoint(combo->width(), 0)).x();
    QTRY_COMPARE(list->geometry().x() + list->width(), comboRight);
    combo->hidePopup();
}

void MainFormBrowse::aLongDrawingListOpensSixteenRowsBelowTheBox()
{
    Library lib;
    // Far more rows than fit, so the number of visible rows comes from the limit and not from the
    // length of the list.
    makeDrawings(lib.top(), 300);
    auto form = lib.open();
    // A place near the top left corner leaves room for the list to open downwards.
    form->move(100, 100);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    platform::DropDownComboBox* combo = form->ComboBox3;
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QTRY_VERIFY(view->isVisible());
    const int rowHeight = view->sizeHintForRow(0);
    // sizeHintForRow gives -1 when there is no such row; the check also protects the division
    // below.
    QVERIFY(rowHeight > 0);
    QCOMPARE(view->viewport()->height() / rowHeight, 16);
    QCOMPARE(view->indexAt(QPoint(2, 2)).row(), 0);
    // Rows count from 0, so row 15 is the sixteenth. Finding it just above the lower edge shows
    // that no part of a seventeenth row is visible.
    QCOMPARE(view->indexAt(QPoint(2, view->viewport()->height() - 2)).row(), 15);
    // Below the box (its last pixel row may be shared), not over it.
    QVERIFY(combo->listWindow()->geometry().top() >= combo->mapToGlobal(QPoint(0, combo->height() - 1)).y());
    combo->hidePopup();
}

// ComboBox2Change processes events while it fills the grid, so a user can choose another folder in
// the middle of it. The new choice must not start a second rebuild inside the first; it is carried
// out once the first has finished, before the outer call returns.
void MainFormBrowse::folderChosenDuringARebuildIsShownAfterIt()
{
    Library lib;
    makeDrawings(lib.at(QStringLiteral("one")), 40);
    // The prefix "t" gives this folder names that cannot be mistaken for those of "one".
    makeDrawings(lib.at(QStringLiteral("two")), 3, QStringLiteral("t"));
    auto form = lib.open();
    QCOMPARE(form->ComboBox2->currentText(), QStringLiteral("one"));
    // While "one" is listed again, the user picks "two".
    bool picked = false;
    QTimer chooser;
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        // Act once, and only while the rebuild is under way; a choice made before or after it
        // would test nothing special.
        if (picked || !form->g_cmb2Busy)
            return;
        picked = true;
        form->ComboBox2->setCurrentIndex(1);
        emit form->ComboBox2->activated(1);
        // A failing QCOMPARE leaves only this lambda, but it still marks the test as failed.
        QCOMPARE(form->g_dxfPath, lib.at(QStringLiteral("one/")));  // not started meanwhile
    });
    chooser.start(0);
    form->ComboBox2Change();
    chooser.stop();
    // Without this check the test could pass although the timer never got its turn during the
    // rebuild.
    QVERIFY(picked);
    QVERIFY(!form->g_cmb2Busy);
    QCOMPARE(form->g_dxfPath, lib.at(QStringLiteral("two/")));
    QCOMPARE(form->dxfNameSL, (QStringList{"t001.dwg", "t002.dwg", "t003.dwg"}));
    // The 40 drawings of "one" had filled all slots, so the blank fourth hint shows that old
    // entries were cleared.
    QCOMPARE(hintsOf(*form, 0, 3), (QStringList{"t001.dwg", "t002.dwg", "t003.dwg", ""}));
}

// A page holds 30 drawings and a started page counts in full: 30 drawings make 1 page, 31 make 2,
// 61 make 3 and 91 make 4. Exactly 30 must not produce an empty second page.
void MainFormBrowse::thirtyDrawingsMakeOnePage()
{
    Library lib;
    makeDrawings(lib.top(), 30);
    auto form = lib.open();
    form->show();
    QCOMPARE(form->Label1->text(), QStringLiteral("1 / 1"));
    QVERIFY(form->g_ImgUpNG);
    QVERIFY(form->g_ImgDnNG);
    QCOMPARE(form->g_pageCount, 1);
    QCOMPARE(form->ComboBox3->currentIndex(), 0);
    QTest::mousePress(form->SpeedButton4, Qt::LeftButton);
    // Pressing the button sets the command mode and leaves the paging to Timer1; mode 0 means that
    // no paging is in progress.
    QCOMPARE(form->CMDMODE, 101);
    QTRY_COMPARE(form->CMDMODE, 0);  // the first tick finds no next page
    QVERIFY(!form->Timer1->isActive());
    QTest::mouseRelease(form->SpeedButton4, Qt::LeftButton);
    QCOMPARE(form->g_dxfTop, 0);
    QCOMPARE(hintsOf(*form, 29, 29), QStringList{"d030.dwg"});
}

// SpeedButton4 pages forward and SpeedButton3 pages back. g_dxfTop is the index of the first
// drawing on the page, so page 2 starts at 30 and shows d031.dwg in slot 0, and ComboBox3 follows
// to that same index.
void MainFormBrowse::thirtyOneDrawingsPageForwardAndBack()
{
    Library lib;
    makeDrawings(lib.top(), 31);
    auto form = lib.open();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(form->Label1->text(), QStringLiteral("1 / 2"));
    // g_ImgUpNG blocks paging towards higher page numbers and g_ImgDnNG blocks paging back. On
    // page 1 of 2 the first is therefore false, and on page 2 they change places.
    QVERIFY(!form->g_ImgUpNG);

    // A leftover status text is put in to see that pressing the button clears it.
    form->Edit1->setText(QStringLiteral("old"));
    QTest::mousePress(form->SpeedButton4, Qt::LeftButton);
    QCOMPARE(form->Edit1->text(), QString());
    QTRY_COMPARE(form->Label1->text(), QStringLiteral("2 / 2"));
    QTest::mouseRelease(form->SpeedButton4, Qt::LeftButton);
    QCOMPARE(form->CMDMODE, 0);
    QCOMPARE(form->g_dxfTop, 30);
    QCOMPARE(hintsOf(*form, 0, 0), QStringList{"d031.dwg"});
    QCOMPARE(hintsOf(*form, 1, 29), QStringList(29));
    QVERIFY(slotsLookBlack(*form, 1, 29));
    QCOMPARE(form->ComboBox3->currentIndex(), 30);
    QVERIFY(form->g_ImgUpNG);
    QVERIFY(!form->g_ImgDnNG);

    QTest::mousePress(form->SpeedButton3, Qt::RightButton);  // any button pages
    QTRY_COMPARE(form->Label1->text(), QStringLiteral("1 / 2"));
    QTest::mouseRelease(form->SpeedButton3, Qt::RightButton);
    QCOMPARE(form->ComboBox3->currentIndex(), 0);
    QCOMPARE(hintsOf(*form, 29, 29), QStringList{"d030.dwg"});
    QVERIFY(form->g_ImgDnNG);
}

void MainFormBrowse::aClickPagesOnce_data()
{
    // The value is passed to mouseRelease as its delay, so the test waits that long, with events
    // being processed, between press and release.
    QTest::addColumn<int>("heldMs");
    QTest::newRow("released at once") << 0;
    QTest::newRow("an ordinary click of 50 ms") << 50;
}

// A press released before the first repeat tick pages once, forward and back.
void MainFormBrowse::aClickPagesOnce()
{
    QFETCH(int, heldMs);
    Library lib;
    // Four pages leave room for the clicks to go 1, 2, 3 and back to 2 without meeting either end.
    makeDrawings(lib.top(), 91);
    auto form = lib.open();
    form->show();
    auto click = [&](platform::SpeedButton* button) {
        QTest::mousePress(button, Qt::LeftButton);
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(), heldMs);
    };
    click(form->SpeedButton4);
    // The label is compared at once, without a retry: the page must have been turned by the time
    // the release has been handled, even if the timer never fired.
    QCOMPARE(form->Label1->text(), QStringLiteral("2 / 4"));
    click(form->SpeedButton4);
    QCOMPARE(form->Label1->text(), QStringLiteral("3 / 4"));
    click(form->SpeedButton3);
    QCOMPARE(form->Label1->text(), QStringLiteral("2 / 4"));
    // The wait gives a timer that was left running time to fire; an extra page turn would then
    // show in g_dxfTop.
    QTest::qWait(250);
    QCOMPARE(form->g_dxfTop, 30);
    QCOMPARE(form->ComboBox3->currentIndex(), 30);
    QCOMPARE(form->CMDMODE, 0);
    QVERIFY(!form->Timer1->isActive());
}

void MainFormBrowse::holdingTheButtonPagesToTheEndAndStops()
{
    Library lib;
    makeDrawings(lib.top(), 61);
    auto form = lib.open();
    form->show();
    QStringList labels;
    // Qt calls slots in the order they were connected. The label noted here must already show the
    // page turned by the same tick, so the first entry is "2 / 3" and not "1 / 3".
    QObject::connect(form->Timer1, &QTimer::timeout, form.get(),
                     [&] { labels.append(form->Label1->text()); });
    QTest::mousePress(form->SpeedButton4, Qt::LeftButton);
    QTRY_COMPARE(form->CMDMODE, 0);
    // The button is still down, so reaching the last page ended the paging and not a release. The
    // two noted labels also show that the tick which reached page 3 was the last one.
    QVERIFY(form->SpeedButton4->isDown());  // still held
    QVERIFY(!form->Timer1->isActive());
    QCOMPARE(form->Label1->text(), QStringLiteral("3 / 3"));
    QCOMPARE(labels, (QStringList{"2 / 3", "3 / 3"}));  // one page a tick
    QCOMPARE(hintsOf(*form, 0, 1), (QStringList{"d061.dwg", ""}));
    QTest::mouseRelease(form->SpeedButton4, Qt::LeftButton);
}

// Index 44 lies on the second page: that page starts at 30, so the drawing d045.dwg sits in slot
// 44 - 30 = 14. The chosen panel loses its raised bevel, and the pointer jumps to its centre
// unless it rests on the combo box.
void MainFormBrowse::choosingADrawingInComboBox3()
{
    Library lib;
    makeDrawings(lib.top(), 61);
    auto form = lib.open();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCursor::setPos(form->mapToGlobal(QPoint(-50, -50)));  // away from the combo box

    form->Edit1->setText(QStringLiteral("old"));
    QColor whileSwitching;
    QTimer watcher;
    // Each tick overwrites the colour, so the last one seen before the switch ended is kept. If
    // the timer never fires, the colour stays invalid and the comparison fails.
    QObject::connect(&watcher, &QTimer::timeout, [&] { whileSwitching = form->Shape1->brushColor(); });
    watcher.start(0);
    form->ComboBox3->setCurrentIndex(44);
    emit form->ComboBox3->activated(44);
    watcher.stop();
    QCOMPARE(whileSwitching, QColor(Qt::yellow));  // the grid shows yellow while the page switches
    QCOMPARE(form->Edit1->text(), QString());
    for (int i = 0; i < 30; ++i)
        QCOMPARE(form->PnlAry[i]->bevelOuter(), i == 14 ? platform::BevelPanel::Bevel::None
                                                         : platform::BevelPanel::Bevel::Raised);
    QCOMPARE(form->Label1->text(), QStringLiteral("2 / 3"));
    QCOMPARE(form->g_dxfTop, 30);
    QCOMPARE(hintsOf(*form, 14, 14), QStringList{"d045.dwg"});
    QCOMPARE(QCursor::pos(), form->PnlAry[14]->mapToGlobal(form->PnlAry[14]->rect().center()));
    QCOMPARE(form->Shape1->brushColor(), QColor(Qt::cyan));

    // Chosen with the pointer resting on the combo box: the pointer stays.
    const QPoint onCombo = form->ComboBox3->mapToGlobal(QPoint(20, 10));
    QCursor::setPos(onCombo);
    // Index 3 is back on the first page, in slot 3. The mark must move there and leave slot 14.
    form->ComboBox3->setCurrentIndex(3);
    emit form->ComboBox3->activated(3);
    QCOMPARE(QCursor::pos(), onCombo);
    QCOMPARE(form->Label1->text(), QStringLiteral("1 / 3"));
    QCOMPARE(form->PnlAry[3]->bevelOuter(), platform::BevelPanel::Bevel::None);
    QCOMPARE(form->PnlAry[14]->bevelOuter(), platform::BevelPanel::Bevel::Raised);
}

void MainFormBrowse::theWheelPagesOnlyOverTheGrid()
{
    Library lib;
    makeDrawings(lib.top(), 61);
    auto form = lib.open();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    // These widgets lie outside the grid and must leave the wheel event unaccepted.
    for (QWidget* above : std::initializer_list<QWidget*>{form->Button2, form->Label1, form->SpeedButton4})
        QVERIFY2(!turnWheel(above, true), qPrintable(above->objectName()));
    // For these three the result is not looked at, as input widgets may use the wheel themselves;
    // what counts is that the grid stays on its first page.
    turnWheel(form->ComboBox1, true);
    turnWheel(form->ComboBox3, true);
    turnWheel(form->Edit1, true);
    QCOMPARE(form->g_dxfTop, 0);

    QVERIFY(turnWheel(form->ImgAry[7], true));
    QCOMPARE(form->Label1->text(), QStringLiteral("2 / 3"));
    QVERIFY(turnWheel(form->PnlAry[29], true));
    QCOMPARE(form->Label1->text(), QStringLiteral("3 / 3"));
    QVERIFY(turnWheel(form->ImgAry[0], true));  // at the end: taken, nothing more
    QCOMPARE(form->Label1->text(), QStringLiteral("3 / 3"));
    // Shape1 belongs to the grid as far as the wheel is concerned, just like the images and their
    // panels.
    QVERIFY(turnWheel(form->Shape1, false));
    QCOMPARE(form->Label1->text(), QStringLiteral("2 / 3"));

    // The flag is set by hand to imitate a grid that is still loading. The event is still taken,
    // but the page must not turn.
    form->g_ImgBusy = true;  // a page still filling: the wheel waits its turn
    QVERIFY(turnWheel(form->ImgAry[0], false));
    QCOMPARE(form->Label1->text(), QStringLiteral("2 / 3"));
}

// The folder was scanned with its drawings and is still listed in ComboBox2 when the files go.
// Listing it again must cope with finding nothing, and must return from the second page to "1 /
// 0".
void MainFormBrowse::aFolderEmptiedAfterTheScanTurnsBlack()
{
    Library lib;
    const QStringList names = makeDrawings(lib.top(), 31);
    auto form = lib.open();
    form->show();
    QVERIFY(turnWheel(form->ImgAry[0], true));
    QCOMPARE(form->g_dxfTop, 30);
    for (const QString& name : names)
        QFile::remove(lib.at(name));
    form->ComboBox2Change();
    QCOMPARE(form->Label1->text(), QStringLiteral("1 / 0"));
    QCOMPARE(slotHints(*form), QStringList(30));
    QVERIFY(form->g_ImgUpNG && form->g_ImgDnNG);
    QVERIFY(slotsLookBlack(*form, 0, 29));

    // A folder that vanished altogether reads the same.
    QDir(lib.top()).removeRecursively();
    form->ComboBox2Change();
    QCOMPARE(form->Label1->text(), QStringLiteral("1 / 0"));
    QVERIFY(form->dxfNameSL.isEmpty());
}

// The macro supplies main() with an application object and runs the test slots. The class is
// declared in a .cpp file, so its generated moc code has to be included below it.
QTEST_MAIN(MainFormBrowse)
#include "mainform_browse_qtest.moc"
