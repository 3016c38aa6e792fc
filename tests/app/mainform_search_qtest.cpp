// Library search through the main window: the query field opened by the menu
// and by Ctrl+F, the matches shown in the grid as a folder of their own with
// paging, the wheel and descriptions, and the way back to the folder shown
// before.
#include "app/cadinsertion.h"
#include "support/cadsimhost.h"
#include "support/mainformfixture.h"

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
    ProgramHome home;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    // Read while the members are initialised, before the constructor body overwrites the variable;
    // the destructor puts it back while dir still exists.
    QByteArray previousCache = qgetenv("XDG_CACHE_HOME");

    // Must run before the main window is made, because the window takes its top folders and cache
    // place from what is set up here.
    SearchLibrary()
    {
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
        makeDrawings(top() + QStringLiteral("/A"), 3, QStringLiteral("a"));
        // With 30 slots to a page, 35 drawings make two pages, the second holding gate031 to
        // gate035.
        makeDrawings(top() + QStringLiteral("/Valves/Gate"), 35, QStringLiteral("gate"));
        // Gives gate001 a description, so that it can be found by words that are not in its file
        // name.
        writeFixtureFile(top() + QStringLiteral("/Valves/Gate/KestrelHint.txt"),
                         QStringLiteral("gate001,\"ゲート弁 DN50\"\n").toUtf8());
        // The name is in full-width characters, yet the query dn50 has to find it.
        writeFixtureFile(top() + QStringLiteral("/Pipe/ＤＮ５０.dwg"));
        writeTopDirs({top()});
    }
    ~SearchLibrary() { qputenv("XDG_CACHE_HOME", previousCache); }

    // The library lies beside the cache folder, not around it, so index files never turn up among
    // the drawings.
    QString top() const { return dir.filePath(QStringLiteral("lib")); }
};

// The main window, shown and active, so that its keys reach it as a user's do.
std::unique_ptr<TKestrelMainForm> shownMainForm()
{
    auto form = makeMainForm();
    form->show();
    form->activateWindow();
    // A window that stays inactive only warns here; the test goes on and its own checks decide.
    if (!QTest::qWaitForWindowActive(form.get()))
        qWarning("the main window did not become active");
    return form;
}

// Opens the query field with Ctrl+F and types query; waits for its matches.
bool typeQuery(TKestrelMainForm& form, const QString& query)
{
    QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
    // Stops at once if the shortcut opened nothing, rather than typing into a hidden field and
    // waiting for the timeout.
    if (!form.EditSearch->isVisible())
        return false;
    // Typing then replaces whatever an earlier query left in the field.
    form.EditSearch->selectAll();
    for (QChar c : query) {
        // keyClick takes a plain char, so only ASCII can go that way: g (0x67) is a key press,
        // while 弁 (U+5F01) is committed as text.
        if (c.unicode() < 0x80) {
            QTest::keyClick(form.EditSearch, c.toLatin1());
        } else {  // as an input method hands over Japanese text
            QInputMethodEvent commit;
            commit.setCommitString(c);
            QApplication::sendEvent(form.EditSearch, &commit);
        }
    }
    // Waits for the entry naming the whole query, so matches for a part of it, such as ga on the
    // way to gate, do not count. Gives false after 10 seconds.
    return QTest::qWaitFor([&] {
        return form.ComboBox2->currentText() == QStringLiteral("検索: ") + query;
    }, 10000);
}

void wheelDownOverGrid(TKestrelMainForm& form)
{
    QWidget* image = form.ImgAry[7];
    const QPointF at(10, 10);
    // An angle of -120 is one notch of a common wheel, turned towards the user. The event goes to
    // a slot's picture, where the pointer would be.
    QWheelEvent event(at, image->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(image, &event);
}

// The path a slot's drawing has, as every command of the window builds it.
QString slotPath(const TKestrelMainForm& form, int slot)
{
    // Nothing is put between the two parts, so the folder path has to end with a slash, and the
    // hint may itself carry a subfolder.
    return form.currentFolderPath() + form.ImgAry[slot]->hint();
}

} // namespace

// Each test builds its own library and window, so none depends on what another left behind.
class MainFormSearch : public QObject {
    Q_OBJECT
private slots:
    void menuItemAndFieldAreHiddenUntilAsked();
    void matchesFillTheGridAsAFolderWithPages();
    void pointerShowsDescriptionAndFolder();
    void escapeReturnsToTheFolderAndPage();
    void emptyQueryReturnsToTheFolder();
    void choosingAFolderEndsTheSearch();
    void noMatchesShowAnEmptyFolder();
    void settingsKeepTheFolderNotTheSearch();
    void doubleClickOnAMatchInsertsIt();
};

void MainFormSearch::menuItemAndFieldAreHiddenUntilAsked()
{
    SearchLibrary lib;
    auto form = shownMainForm();
    QCOMPARE(form->N15->text(), QStringLiteral("■ 検索 ..."));
    QCOMPARE(form->PopupMenu1->actions().value(0), form->N15);
    QVERIFY(form->PopupMenu1->actions().value(1)->isSeparator());
    QVERIFY(form->EditSearch->isHidden());
    // The entries are A, Pipe and Valves/Gate; Valves holds no drawing of its own and is not
    // listed.
    QCOMPARE(form->ComboBox2->count(), 3);

    form->N15->trigger();
    QVERIFY(form->EditSearch->isVisible());
    // The field covers exactly the place of ComboBox3.
    QCOMPARE(form->EditSearch->geometry(), form->ComboBox3->geometry());
    // Ctrl+F has to work with the field already open as well.
    QVERIFY(typeQuery(*form, QStringLiteral("gate")));
}

void MainFormSearch::matchesFillTheGridAsAFolderWithPages()
{
    SearchLibrary lib;
    auto form = shownMainForm();
    QVERIFY(typeQuery(*form, QStringLiteral("gate")));
    QCOMPARE(form->dxfNameSL.size(), 35);
    QCOMPARE(form->Label1->text(), QStringLiteral("1 / 2"));
    QCOMPARE(form->ComboBox3->count(), 35);
    QCOMPARE(form->ImgAry[0]->hint(), QStringLiteral("gate001.dwg"));
    // The first and last slots of a full page, checked as real files on disk.
    for (int slot : {0, 29})
        QVERIFY2(QFileInfo(slotPath(*form, slot)).isFile(), qPrintable(slotPath(*form, slot)));

    wheelDownOverGrid(*form);
    QCOMPARE(form->Label1->text(), QStringLiteral("2 / 2"));
    QCOMPARE(form->ImgAry[0]->hint(), QStringLiteral("gate031.dwg"));
    // On page two, slot n shows drawing 31 + n: slot 4 has gate035, the last one, and slot 5 is
    // empty.
    QCOMPARE(form->ImgAry[5]->hint(), QString());
    QVERIFY(QFileInfo(slotPath(*form, 4)).isFile());
    QCOMPARE(slotPath(*form, 4), lib.top() + QStringLiteral("/Valves/Gate/gate035.dwg"));

    // The preview-mode items rebuild the shown folder: the matches stay.
    form->N12->trigger();
    // Rebuilding must not fall back to the folder that was shown before the search.
    QCOMPARE(form->ComboBox2->currentText(), QStringLiteral("検索: gate"));
    QCOMPARE(form->dxfNameSL.size(), 35);
}

void MainFormSearch::pointerShowsDescriptionAndFolder()
{
    SearchLibrary lib;
    auto form = shownMainForm();
    QVERIFY(typeQuery(*form, QStringLiteral("dn50")));
    // The two matches lie in different folders, so their names are relative to the top folder.
    // When all matches share one folder, as for gate, the names stand alone and currentFolderPath
    // leads to that folder.
    QCOMPARE(form->dxfNameSL,
             (QStringList{"Pipe/ＤＮ５０.dwg", "Valves/Gate/gate001.dwg"}));  // name before description
    for (int slot : {0, 1})
        QVERIFY(QFileInfo(slotPath(*form, slot)).isFile());
    const QString top = QFileInfo(lib.top()).fileName();

    movePointerOverSlot(*form, 1);
    QCOMPARE(form->Edit1->text(), QStringLiteral("ゲート弁 DN50  [%1/Valves/Gate]").arg(top));
    // The name list follows the pointer to the same index as the slot.
    QCOMPARE(form->ComboBox3->currentIndex(), 1);
    movePointerOverSlot(*form, 0);  // no description: time and name
    // The time varies from run to run, so only the opening bracket and the text after the time are
    // compared.
    QVERIFY(form->Edit1->text().endsWith(QStringLiteral("] ＤＮ５０.dwg  [%1/Pipe]").arg(top)));
    QVERIFY(form->Edit1->text().startsWith(u'['));
}

void MainFormSearch::escapeReturnsToTheFolderAndPage()
{
    SearchLibrary lib;
    auto form = shownMainForm();
    form->ComboBox2->setCurrentIndex(form->ComboBox2->findText(QStringLiteral("Valves/Gate")));
    form->ComboBox2Change();
    // Leaves the first page, so that coming back to the right page can be told from merely
    // reopening the folder.
    form->dwgImageUp(true);
    QCOMPARE(form->Label1->text(), QStringLiteral("2 / 2"));
    // Taken before the search adds its own entry, which must be gone again after Escape.
    const QStringList folders = comboItems(form->ComboBox2);

    // Matches a001 to a003 only: in gate001 the a is followed by t.
    QVERIFY(typeQuery(*form, QStringLiteral("a00")));
    QCOMPARE(form->dxfNameSL.size(), 3);
    QTest::keyClick(form->EditSearch, Qt::Key_Escape);
    QVERIFY(!form->EditSearch->isVisible());
    QCOMPARE(comboItems(form->ComboBox2), folders);
    QCOMPARE(form->ComboBox2->currentText(), QStringLiteral("Valves/Gate"));
    QCOMPARE(form->Label1->text(), QStringLiteral("2 / 2"));
    QCOMPARE(form->ImgAry[0]->hint(), QStringLiteral("gate031.dwg"));
    QCOMPARE(form->currentFolderPath(), lib.top() + QStringLiteral("/Valves/Gate/"));
}

void MainFormSearch::emptyQueryReturnsToTheFolder()
{
    SearchLibrary lib;
    auto form = shownMainForm();
    QVERIFY(typeQuery(*form, QStringLiteral("弁")));  // one character, from a description
    QCOMPARE(form->dxfNameSL, QStringList{"gate001.dwg"});
    form->EditSearch->selectAll();
    // Deleting the selection empties the field in a single edit, with no shorter query in between.
    QTest::keyClick(form->EditSearch, Qt::Key_Backspace);
    // No folder was chosen in this test, so the way back leads to A, the one shown at the start.
    QCOMPARE(form->ComboBox2->currentText(), QStringLiteral("A"));
    QCOMPARE(form->dxfNameSL, (QStringList{"a001.dwg", "a002.dwg", "a003.dwg"}));
    QVERIFY(!form->EditSearch->isVisible());
}

void MainFormSearch::choosingAFolderEndsTheSearch()
{
    SearchLibrary lib;
    auto form = shownMainForm();
    QVERIFY(typeQuery(*form, QStringLiteral("gate")));
    form->ComboBox2->setCurrentIndex(form->ComboBox2->findText(QStringLiteral("Pipe")));
    // The handler is called directly after the index is set, standing in for a user's choice from
    // the list.
    form->ComboBox2Change();
    QCOMPARE(comboItems(form->ComboBox2), (QStringList{"A", "Pipe", "Valves/Gate"}));
    QCOMPARE(form->ComboBox2->currentText(), QStringLiteral("Pipe"));
    QCOMPARE(form->dxfNameSL, QStringList{"ＤＮ５０.dwg"});
    QVERIFY(!form->EditSearch->isVisible());
}

void MainFormSearch::noMatchesShowAnEmptyFolder()
{
    SearchLibrary lib;
    auto form = shownMainForm();
    QVERIFY(typeQuery(*form, QStringLiteral("nothing-like-it")));
    QVERIFY(form->dxfNameSL.isEmpty());
    // The page number stays at 1 even though there are no pages.
    QCOMPARE(form->Label1->text(), QStringLiteral("1 / 0"));
    QVERIFY(slotHints(*form).join(QString()).isEmpty());
    QVERIFY(form->Edit1->text().startsWith(QStringLiteral("0 件")));

    // Escape anywhere in the window ends the search too.
    form->setFocus();
    // The key goes to the window and not to the query field, unlike in the test of the folder and
    // page.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    QCOMPARE(form->ComboBox2->currentText(), QStringLiteral("A"));
    QVERIFY(form->EditSearch->isHidden());
}

void MainFormSearch::settingsKeepTheFolderNotTheSearch()
{
    SearchLibrary lib;
    {
        // The window is destroyed at the end of this block with the search still shown, and only
        // then is the stored folder read.
        auto form = shownMainForm();
        QVERIFY(typeQuery(*form, QStringLiteral("gate")));
    }
    QCOMPARE(storedSetting(QStringLiteral("DWG"), QStringLiteral("subDir")), QStringLiteral("A"));
}

// A match is inserted into the CAD from the search's folder as from its own.
void MainFormSearch::doubleClickOnAMatchInsertsIt()
{
    // Declared first, so the simulated CAD is running before the window exists and outlives it.
    CadSimHost cad(QStringLiteral("nanocad"), {QStringLiteral("--placement"), QStringLiteral("place")});
    QVERIFY(cad.started());
    SearchLibrary lib;
    auto form = shownMainForm();
    QVERIFY(typeQuery(*form, QStringLiteral("gate012")));
    QCOMPARE(form->dxfNameSL.size(), 1);

    // The pointer is brought over the slot before the double click, as it would be by hand.
    movePointerOverSlot(*form, 0);
    QTest::mouseDClick(form->ImgAry[0], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The insertion goes on after the double click returns, so the calls are read only once it is
    // no longer busy.
    QVERIFY(QTest::qWaitFor([&] { return !form->cadInsertion->busy(); }, 60000));

    const QList<QJsonArray> inserts = cad.argsOf(QStringLiteral("InsertBlock"));
    QCOMPARE(inserts.size(), 1);
    // The CAD must get the full path in the drawing's own folder, with no trace of the search.
    QCOMPARE(inserts.at(0).at(1).toString(), lib.top() + QStringLiteral("/Valves/Gate/gate012.dwg"));
    QVERIFY(lib.dialogs.records().isEmpty());
}

// Supplies main with a QApplication; the moc file is included after it because the Q_OBJECT class
// is declared in this source file.
QTEST_MAIN(MainFormSearch)
#include "mainform_search_qtest.moc"
