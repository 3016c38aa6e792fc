// Library search through the main window: the query field opened by the menu
// and by Ctrl+F, the matches shown in the grid as a folder of their own with
// paging, the wheel and descriptions, and the way back to the folder shown
// before.
#include "app/cadinsertion.h"
#include "support/cadsimhost.h"
#include "app/searchcontroller.h"
#include "support/mainwindowfixture.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

namespace {

// A library of three folders registered as the one top folder, and a cache
// folder of its own for the index.
struct SearchLibrary {
    // Members are destroyed in reverse order after the destructor body, so the cache variable is
    // put back before dir removes the folders it named.
    ProgramHome home;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    // Read by the member initialiser, which runs before the constructor body sets the variable
    // anew.
    QByteArray previousCache = qgetenv("XDG_CACHE_HOME");

    // Everything is on disk before a window exists, so tests create a SearchLibrary first and the
    // window after it. The 35 gate drawings are more than the 30 slots of a page, which gives a
    // search for them a second page.
    SearchLibrary()
    {
        // The cache lies beside lib, not inside it, so index files do not end up in the folder
        // being searched.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
        makeDrawings(top() + QStringLiteral("/A"), 3, QStringLiteral("a"));
        makeDrawings(top() + QStringLiteral("/Valves/Gate"), 35, QStringLiteral("gate"));
        // gate001 is the one drawing with a description, so a query such as 弁 can reach it through
        // this text alone.
        writeFixtureFile(top() + QStringLiteral("/Valves/Gate/KestrelHint.txt"),
                         QStringLiteral("gate001,\"ゲート弁 DN50\"\n").toUtf8());
        // The name is in full-width letters, so the query dn50 finds it only if width and letter
        // case are both ignored.
        writeFixtureFile(top() + QStringLiteral("/Pipe/ＤＮ５０.dwg"));
        writeTopDirs({top()});
    }
    ~SearchLibrary() { qputenv("XDG_CACHE_HOME", previousCache); }

    QString top() const { return dir.filePath(QStringLiteral("lib")); }
};

// The main window, shown and active, so that its keys reach it as a user's do.
std::unique_ptr<MainWindow> shownMainWindow()
{
    // Needs the registered top folder in place already. An inactive window gives a warning and not
    // a failure here, since a helper that returns the window cannot use QVERIFY.
    auto form = makeMainWindow();
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get()))
        qWarning("the main window did not become active");
    return form;
}

// Opens the query field with Ctrl+F and types query; waits for its matches.
bool typeQuery(MainWindow& form, const QString& query)
{
    // Returns false at once when the shortcut did not show the field, and otherwise whether the
    // matches came within ten seconds.
    QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
    if (!ui(form).searchField->isVisible())
        return false;
    // With the old text selected, the first character typed replaces it, so a second query does
    // not grow onto the first.
    ui(form).searchField->selectAll();
    for (QChar c : query) {
        // The simulated key takes a plain char, so characters beyond ASCII go in as input method
        // commits, one for each character.
        if (c.unicode() < 0x80) {
            QTest::keyClick(ui(form).searchField, c.toLatin1());
        } else {  // as an input method hands over Japanese text
            QInputMethodEvent commit;
            commit.setCommitString(c);
            QApplication::sendEvent(ui(form).searchField, &commit);
        }
    }
    // The folder entry carries the query it belongs to. Waiting for the full text passes over
    // results of a half-typed query: for gate, an entry ending in gat does not count.
    return QTest::qWaitFor([&] {
        return ui(form).folderList->currentText() == QStringLiteral("検索: ") + query;
    }, 10000);
}

void wheelDownOverGrid(MainWindow& form)
{
    QWidget* image = ui(form).slotImages[7];
    const QPointF at(10, 10);
    // The vertical angle of -120 is one notch towards the user. sendEvent delivers it before
    // returning, so the caller can check the page at once.
    QWheelEvent event(at, image->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(image, &event);
}

// The path a slot's drawing has, as every command of the window builds it.
QString slotPath(const MainWindow& form, int slot)
{
    // folderPath() ends with a slash, so the two parts are simply joined. An empty slot gives the
    // folder itself, which an isFile() check rejects.
    return form.browser().folderPath() + ui(form).slotImages[slot]->hint();
}

} // namespace

// In these tests the library is declared before the window, so the window is destroyed first and
// its end still finds the program folder and the cache folder.
class MainWindowSearch : public QObject {
    Q_OBJECT
private slots:
    void menuItemAndFieldAreHiddenUntilAsked();
    void matchesFillTheGridAsAFolderWithPages();
    void pointerShowsDescriptionAndFolder();
    void escapeReturnsToTheFolderAndPage();
    void anEmptiedQueryKeepsTheFieldUntilEscape();
    void choosingAFolderEndsTheSearch();
    void noMatchesShowAnEmptyFolder();
    void settingsKeepTheFolderNotTheSearch();
    void doubleClickOnAMatchInsertsIt();
};

void MainWindowSearch::menuItemAndFieldAreHiddenUntilAsked()
{
    SearchLibrary lib;
    auto form = shownMainWindow();
    QCOMPARE(ui(*form).searchItem->text(), QStringLiteral("■ 検索 ..."));
    // value() gives a null pointer for a menu that is too short, so the comparison fails where an
    // index would stop the program.
    QCOMPARE(ui(*form).popupMenu->actions().value(0), ui(*form).searchItem);
    QVERIFY(ui(*form).popupMenu->actions().value(1)->isSeparator());
    QVERIFY(ui(*form).searchField->isHidden());
    // A, Pipe and Valves/Gate. The top folder and Valves hold no drawings themselves and are not
    // listed.
    QCOMPARE(ui(*form).folderList->count(), 3);

    ui(*form).searchItem->trigger();
    QVERIFY(ui(*form).searchField->isVisible());
    // The field covers the list of drawings exactly while it is open.
    QCOMPARE(ui(*form).searchField->geometry(), ui(*form).drawingList->geometry());
    // Ctrl+F comes here with the field already open and must leave it open, or typeQuery returns
    // false.
    QVERIFY(typeQuery(*form, QStringLiteral("gate")));
}

void MainWindowSearch::matchesFillTheGridAsAFolderWithPages()
{
    SearchLibrary lib;
    auto form = shownMainWindow();
    QVERIFY(typeQuery(*form, QStringLiteral("gate")));
    // 35 matches on pages of 30 make two pages, while the list of drawings names the matches of
    // both.
    QCOMPARE(form->browser().drawings().size(), 35);
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("1 / 2"));
    QCOMPARE(ui(*form).drawingList->count(), 35);
    QCOMPARE(ui(*form).slotImages[0]->hint(), QStringLiteral("gate001.dwg"));
    // The first and last slot of a full page must both lead to real files.
    for (int slot : {0, 29})
        QVERIFY2(QFileInfo(slotPath(*form, slot)).isFile(), qPrintable(slotPath(*form, slot)));

    wheelDownOverGrid(*form);
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("2 / 2"));
    // Page two starts with match 31, so slots 0 to 4 hold gate031 to gate035 and slot 5 is the
    // first empty one.
    QCOMPARE(ui(*form).slotImages[0]->hint(), QStringLiteral("gate031.dwg"));
    QCOMPARE(ui(*form).slotImages[5]->hint(), QString());
    QVERIFY(QFileInfo(slotPath(*form, 4)).isFile());
    QCOMPARE(slotPath(*form, 4), lib.top() + QStringLiteral("/Valves/Gate/gate035.dwg"));

    // The preview-mode items rebuild the shown folder: the matches stay.
    ui(*form).previewAsIsItem->trigger();
    QCOMPARE(ui(*form).folderList->currentText(), QStringLiteral("検索: gate"));
    QCOMPARE(form->browser().drawings().size(), 35);
}

void MainWindowSearch::pointerShowsDescriptionAndFolder()
{
    SearchLibrary lib;
    auto form = shownMainWindow();
    QVERIFY(typeQuery(*form, QStringLiteral("dn50")));
    // The matches lie in different folders, so their names carry the path below the top folder.
    // When they share one folder, as with gate, the names stand alone and folderPath() is that
    // folder.
    QCOMPARE(form->browser().drawings(),
             (QStringList{"Pipe/ＤＮ５０.dwg", "Valves/Gate/gate001.dwg"}));  // name before description
    for (int slot : {0, 1})
        QVERIFY(QFileInfo(slotPath(*form, slot)).isFile());
    // This is lib, so the first status line expected below ends in [lib/Valves/Gate].
    const QString top = QFileInfo(lib.top()).fileName();

    movePointerOverSlot(*form, 1);
    QCOMPARE(ui(*form).statusLine->text(), QStringLiteral("ゲート弁 DN50  [%1/Valves/Gate]").arg(top));
    QCOMPARE(ui(*form).drawingList->currentIndex(), 1);
    movePointerOverSlot(*form, 0);  // no description: time and name
    // The file's time varies from run to run, so just the end of the line and its opening bracket
    // are compared.
    QVERIFY(ui(*form).statusLine->text().endsWith(QStringLiteral("] ＤＮ５０.dwg  [%1/Pipe]").arg(top)));
    QVERIFY(ui(*form).statusLine->text().startsWith(u'['));
}

void MainWindowSearch::escapeReturnsToTheFolderAndPage()
{
    SearchLibrary lib;
    auto form = shownMainWindow();
    // The test leaves the first folder and its first page, so a return to the window's starting
    // state would not pass for a return to where the user was.
    chooseFolder(*form, ui(*form).folderList->findText(QStringLiteral("Valves/Gate")));
    form->browser().pageForward();
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("2 / 2"));
    // Kept from before the search, to show afterwards that the search's own entry has left the
    // list.
    const QStringList folders = comboItems(ui(*form).folderList);

    // Matches a001 to a003 and none of the gate names, where the a is followed by a t.
    QVERIFY(typeQuery(*form, QStringLiteral("a00")));
    QCOMPARE(form->browser().drawings().size(), 3);
    QTest::keyClick(ui(*form).searchField, Qt::Key_Escape);
    QVERIFY(!ui(*form).searchField->isVisible());
    QCOMPARE(comboItems(ui(*form).folderList), folders);
    QCOMPARE(ui(*form).folderList->currentText(), QStringLiteral("Valves/Gate"));
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("2 / 2"));
    QCOMPARE(ui(*form).slotImages[0]->hint(), QStringLiteral("gate031.dwg"));
    QCOMPARE(form->browser().folderPath(), lib.top() + QStringLiteral("/Valves/Gate/"));
}

void MainWindowSearch::anEmptiedQueryKeepsTheFieldUntilEscape()
{
    SearchLibrary lib;
    auto form = shownMainWindow();
    QVERIFY(typeQuery(*form, QStringLiteral("弁")));  // one character, from a description
    QCOMPARE(form->browser().drawings(), QStringList{"gate001.dwg"});
    ui(*form).searchField->selectAll();
    // Deleting the selection empties the field in one change, with no shorter query in between.
    QTest::keyClick(ui(*form).searchField, Qt::Key_Backspace);
    // Emptied, the field stays open with the keys going to it ...
    QVERIFY(ui(*form).searchField->isVisible());
    QVERIFY(ui(*form).searchField->hasFocus());
    // An empty query starts no search, so the last matches stay on show.
    QCOMPARE(ui(*form).folderList->currentText(), QStringLiteral("検索: 弁"));
    QTest::keyClick(ui(*form).searchField, 'a');
    QCOMPARE(ui(*form).searchField->text(), QStringLiteral("a"));
    // The result arrives some time after the key, hence the retrying comparison.
    QTRY_COMPARE(ui(*form).folderList->currentText(), QStringLiteral("検索: a"));
    // ... until Escape, which returns to the folder.
    QTest::keyClick(ui(*form).searchField, Qt::Key_Escape);
    // A is the folder the window opened with, not a result of the query a.
    QCOMPARE(ui(*form).folderList->currentText(), QStringLiteral("A"));
    QCOMPARE(form->browser().drawings(), (QStringList{"a001.dwg", "a002.dwg", "a003.dwg"}));
    QVERIFY(!ui(*form).searchField->isVisible());
}

void MainWindowSearch::choosingAFolderEndsTheSearch()
{
    SearchLibrary lib;
    auto form = shownMainWindow();
    QVERIFY(typeQuery(*form, QStringLiteral("gate")));
    // The real folders remain in the list beside the search entry, so Pipe can be found and chosen
    // while matches are shown.
    chooseFolder(*form, ui(*form).folderList->findText(QStringLiteral("Pipe")));
    QCOMPARE(comboItems(ui(*form).folderList), (QStringList{"A", "Pipe", "Valves/Gate"}));
    QCOMPARE(ui(*form).folderList->currentText(), QStringLiteral("Pipe"));
    QCOMPARE(form->browser().drawings(), QStringList{"ＤＮ５０.dwg"});
    QVERIFY(!ui(*form).searchField->isVisible());
}

void MainWindowSearch::noMatchesShowAnEmptyFolder()
{
    SearchLibrary lib;
    auto form = shownMainWindow();
    QVERIFY(typeQuery(*form, QStringLiteral("nothing-like-it")));
    QVERIFY(form->browser().drawings().isEmpty());
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("0 / 0"));
    // Joining the hints of the slots gives an empty text only when no slot has one.
    QVERIFY(slotHints(*form).join(QString()).isEmpty());
    QVERIFY(ui(*form).statusLine->text().startsWith(QStringLiteral("0 件")));

    // Escape anywhere in the window ends the search too.
    form->setFocus();
    QTest::keyClick(form.get(), Qt::Key_Escape);
    QCOMPARE(ui(*form).folderList->currentText(), QStringLiteral("A"));
    QVERIFY(ui(*form).searchField->isHidden());
}

void MainWindowSearch::settingsKeepTheFolderNotTheSearch()
{
    // The library outlives the inner block, so the settings written as the window is destroyed can
    // still be read below.
    SearchLibrary lib;
    {
        auto form = shownMainWindow();
        QVERIFY(typeQuery(*form, QStringLiteral("gate")));
    }
    // A was shown before the search began. The search entry is no folder and could not be opened
    // at the next start.
    QCOMPARE(storedSetting(QStringLiteral("DWG"), QStringLiteral("subDir")), QStringLiteral("A"));
}

// A match is inserted into the CAD from the search's folder as from its own.
void MainWindowSearch::doubleClickOnAMatchInsertsIt()
{
    // Declared first, the simulated CAD outlives the window that talks to it.
    CadSimHost cad(QStringLiteral("nanocad"), {QStringLiteral("--placement"), QStringLiteral("place")});
    QVERIFY(cad.started());
    SearchLibrary lib;
    auto form = shownMainWindow();
    QVERIFY(typeQuery(*form, QStringLiteral("gate012")));
    QCOMPARE(form->browser().drawings().size(), 1);

    movePointerOverSlot(*form, 0);
    QTest::mouseDClick(ui(*form).slotImages[0], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The insertion goes on after the double click returns, so the calls are read once it is no
    // longer busy.
    QVERIFY(QTest::qWaitFor([&] { return !form->cadInsertion()->busy(); }, 60000));

    const QList<QJsonArray> inserts = cad.argsOf(QStringLiteral("InsertBlock"));
    QCOMPARE(inserts.size(), 1);
    // The second argument is the full path in the drawing's own folder, with nothing of the search
    // in it.
    QCOMPARE(inserts.at(0).at(1).toString(), lib.top() + QStringLiteral("/Valves/Gate/gate012.dwg"));
    QVERIFY(lib.dialogs.records().isEmpty());
}

QTEST_MAIN(MainWindowSearch)
#include "mainwindow_search_qtest.moc"
