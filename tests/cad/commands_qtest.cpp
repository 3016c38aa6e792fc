// The insertion items that type a command into AutoCAD, BricsCAD or IJCAD,
// and the target CAD, through the real main window and the stand-in hosts.
#include "app/cadinsertion.h"
#include "cad/commandtext.h"
#include "support/cadsimhost.h"
#include "support/mainwindowfixture.h"

#include <QtTest>

namespace {

QAction* item(MainWindow& form, const QString& name)
{
    return ui(form).popupMenu->findChild<QAction*>(name);
}

// What the host received: copy-data texts, or typed units, with activations.
QStringList received(const CadSimHost& cad)
{
    QStringList lines;
    QString typed;
    for (const QString& line : cad.callLines()) {
        // Single keystrokes are left out here and come back below as one joined text. That text is
        // put last, so its place among the other calls is not kept.
        if (line.startsWith("Char "))
            continue;
        lines.append(line);
    }
    QStringList classes;
    typed = cad.typedText(&classes);
    if (!typed.isEmpty())
        lines.append("typed into " + classes.join(',') + ": " + typed);
    return lines;
}

const QString kEsc = QStringLiteral("\x1b");

// The item's command runs on while the window goes on; this waits for its end.
bool commandEnds(MainWindow& form)
{
    // qWaitFor runs the event loop, which the command needs to make progress. It returns true at
    // once when nothing is running and false after 60 s.
    return QTest::qWaitFor([&] { return !form.cadInsertion()->busy(); }, 60000);
}

} // namespace

class Commands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void itemTypesTheCommand_data();
    void itemTypesTheCommand();
    void noUsableWindowGivesTheMessage_data();
    void noUsableWindowGivesTheMessage();
    void withoutTargetNothingIsSent();
    void unsafeOrOverlongPathIsRefused_data();
    void unsafeOrOverlongPathIsRefused();
    void targetCaption();

private:
    std::unique_ptr<MainWindow> openDrawing(const QString& folder, const QString& name);

    // init fills these three from top to bottom and cleanup empties them in reverse, so the
    // program home outlasts the dialogs and the library folder.
    std::unique_ptr<ProgramHome> m_home;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<QTemporaryDir> m_lib;
};

void Commands::init()
{
    m_home = std::make_unique<ProgramHome>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_lib = std::make_unique<QTemporaryDir>();
}

void Commands::cleanup()
{
    m_lib.reset();
    m_dialogs.reset();
    m_home.reset();
}

std::unique_ptr<MainWindow> Commands::openDrawing(const QString& folder, const QString& name)
{
    // The drawing and the list of top folders are on disk before the window is made, so it starts
    // with them.
    writeFixtureFile(folder + '/' + name);
    writeTopDirs({folder});
    auto form = makeMainWindow();
    form->show();
    // Pointing at slot 0 makes its drawing the current one, which is the drawing the command items
    // insert.
    movePointerOverSlot(*form, 0);
    return form;
}

void Commands::itemTypesTheCommand_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("itemName");
    QTest::addColumn<QStringList>("expected");  // %1 stands for the drawing's path
    // \r stands for Enter. The final one is not part of what cad::insertItemCommand returns, but
    // it is in the text the host receives.
    const QString insert = QStringLiteral("ATTREQ 0\r-INSERT\r\"%1\"\rS 1 R 0\r");
    const QString lisp1 = QStringLiteral("(fn_exp \"%1\" T T)\r");
    const QString lisp2 = QStringLiteral("(fn_cut \"%1\" T T)\r");
    // Two packets: \x03 to cancel what is running, then the command. No Activate line is expected,
    // unlike for the other CADs.
    QTest::newRow("AutoCAD, command: copy-data, not activated")
        << "autocad" << "autoCadItem" << "insertCommandItem"
        << QStringList{"CopyData 2|1|\x03", "CopyData 2|1|" + insert};
    QTest::newRow("AutoCAD, function 1") << "autocad" << "autoCadItem" << "insertExplodedItem"
                                         << QStringList{"CopyData 2|1|\x03", "CopyData 2|1|" + lisp1};
    QTest::newRow("BricsCAD, command: activated, Escape first")
        << "bricscad" << "bricsCadItem" << "insertCommandItem"
        << QStringList{"Activate 1", "CopyData 1|1|" + kEsc, "Activate 1", "CopyData 1|1|" + insert};
    QTest::newRow("BricsCAD, function 2")
        << "bricscad" << "bricsCadItem" << "insertCutRepeatItem"
        << QStringList{"Activate 1", "CopyData 1|1|" + kEsc, "Activate 1", "CopyData 1|1|" + lisp2};
    // Escape and command show up as one typed text because received joins the keystrokes; both
    // Activate lines therefore stand before it.
    QTest::newRow("IJCAD: keystrokes into the command line")
        << "ijcad" << "ijCadItem" << "insertCommandItem"
        << QStringList{"Activate 1", "Activate 1", "typed into Edit: " + kEsc + insert};
    // Same target item as the row above, yet copy-data instead of keystrokes: the kind of host
    // decides the route, not the menu choice.
    QTest::newRow("IJCAD Intelli: copy-data")
        << "ijcad-intelli" << "ijCadItem" << "insertExplodedItem"
        << QStringList{"Activate 1", "CopyData 1|1|" + kEsc, "Activate 1", "CopyData 1|1|" + lisp1};
}

void Commands::itemTypesTheCommand()
{
    QFETCH(QString, host);
    QFETCH(QString, target);
    QFETCH(QString, itemName);
    QFETCH(QStringList, expected);
    CadSimHost cad(host);
    QVERIFY(cad.started());
    auto form = openDrawing(m_lib->path(), "valve01.dwg");
    // Set after the window exists and before the trigger; the two LISP items put these names at
    // the head of their calls.
    form->cadInsertion()->settings().funcName1 = "fn_exp";
    form->cadInsertion()->settings().funcName2 = "fn_cut";

    item(*form, target)->trigger();
    item(*form, itemName)->trigger();
    QVERIFY(commandEnds(*form));

    const QString path = m_lib->filePath("valve01.dwg");
    // The temporary path is known only now. replace leaves lines without %1 alone, where arg would
    // warn about them.
    for (QString& line : expected)
        line.replace(QLatin1String("%1"), path);
    QCOMPARE(received(cad), expected);
    QCOMPARE(m_dialogs->boxes(), QStringList());
}

void Commands::noUsableWindowGivesTheMessage_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");
    // Each row runs a CAD other than the target, so a host is on the bus but does not match.
    QTest::newRow("AutoCAD") << "nanocad" << "autoCadItem" << "有効な AutoCAD が見つかりません．";
    QTest::newRow("BricsCAD") << "autocad" << "bricsCadItem" << "有効な BricsCAD が見つかりません．";
    QTest::newRow("IJCAD") << "bricscad" << "ijCadItem" << "有効な IJCAD が見つかりません．";
}

void Commands::noUsableWindowGivesTheMessage()
{
    QFETCH(QString, host);
    QFETCH(QString, target);
    QFETCH(QString, message);
    CadSimHost cad(host);
    QVERIFY(cad.started());
    auto form = openDrawing(m_lib->path(), "valve01.dwg");

    item(*form, target)->trigger();
    item(*form, "insertCommandItem")->trigger();
    QVERIFY(commandEnds(*form));

    QCOMPARE(m_dialogs->boxes(), QStringList{"Kestrel 1.2|" + message});
    // The mismatched host must see no calls at all, not even an activation or an Escape.
    QCOMPARE(cad.callLines(), QStringList());
}

void Commands::withoutTargetNothingIsSent()
{
    // A usable AutoCAD is running, so the missing target is the one reason for sending nothing.
    CadSimHost cad("autocad");
    QVERIFY(cad.started());
    auto form = openDrawing(m_lib->path(), "valve01.dwg");
    QCOMPARE(ui(*form).targetCadItem->text(), QStringLiteral("ターゲットCAD"));

    for (const char* name : {"insertCommandItem", "insertExplodedItem", "insertCutRepeatItem"})
        item(*form, name)->trigger();
    // Checked without a wait: the triggers must not even have begun a command.
    QVERIFY(!form->cadInsertion()->busy());

    QCOMPARE(cad.callLines(), QStringList());
    QCOMPARE(m_dialogs->boxes(), QStringList());
}

void Commands::unsafeOrOverlongPathIsRefused_data()
{
    QTest::addColumn<QString>("subFolder");
    QTest::addColumn<QString>("drawing");
    QTest::addColumn<QString>("itemName");
    QTest::addColumn<QString>("outcome");  // "unsafe", "long" or the LISP text sent
    const QString unsafe = QStringLiteral("a\"b) (c\nd.dwg");
    QTest::newRow("-INSERT refuses a quote and a line break") << "" << unsafe << "insertCommandItem" << "unsafe";
    // The quote becomes \" and the line feed, code 10, becomes \012 in octal, so the name stays
    // inside the LISP string.
    QTest::newRow("LISP call escapes them")
        << "" << unsafe << "insertExplodedItem" << QStringLiteral("(fn \"%1/a\\\"b) (c\\012d.dwg\" T T)\r");
    QTest::newRow("LISP call doubles a backslash")
        << "" << QStringLiteral("x\\y.dwg") << "insertCutRepeatItem" << QStringLiteral("(fn \"%1/x\\\\y.dwg\" T T)\r");
    QTest::newRow("-INSERT refuses an escape character") << "" << QStringLiteral("a\x1b.dwg") << "insertCommandItem"
                                                         << "unsafe";
    // 200 + 1 + 200 + 1 + 100 is 502 characters, and "/valve01.dwg" makes 514: over the limit of
    // 511 before the library path and the command words are added. It is split in three because
    // file systems commonly limit one name to 255 bytes.
    const QString deep = QString(200, 'f') + '/' + QString(200, 'g') + '/' + QString(100, 'h');
    QTest::newRow("command longer than a copy-data packet") << deep << "valve01.dwg" << "insertCommandItem" << "long";
}

void Commands::unsafeOrOverlongPathIsRefused()
{
    QFETCH(QString, subFolder);
    QFETCH(QString, drawing);
    QFETCH(QString, itemName);
    QFETCH(QString, outcome);
    CadSimHost cad("bricscad");
    QVERIFY(cad.started());
    const QString folder = subFolder.isEmpty() ? m_lib->path() : m_lib->filePath(subFolder);
    auto form = openDrawing(folder, drawing);
    // Makes sure the window lists the odd name unchanged and has it selected; otherwise a refusal
    // could concern another drawing.
    QCOMPARE(ui(*form).drawingList->currentText(), drawing);
    form->cadInsertion()->settings().funcName1 = form->cadInsertion()->settings().funcName2 = "fn";

    item(*form, "bricsCadItem")->trigger();
    item(*form, itemName)->trigger();
    QVERIFY(commandEnds(*form));

    // Activations are filtered out, so these checks leave open whether the CAD was brought
    // forward.
    const QStringList copies = cad.callLines().filter("CopyData");
    if (outcome == "unsafe") {
        QCOMPARE(m_dialogs->boxes(),
                 QStringList{"Kestrel 1.2|" + cad::unsafePathMessage(folder + '/' + drawing)});
        // A refusal comes before the Escape packet too: a command already running in the CAD is
        // not cancelled for nothing.
        QCOMPARE(copies, QStringList());
    } else if (outcome == "long") {
        QCOMPARE(m_dialogs->boxes(), QStringList{"Kestrel 1.2|コマンドが長すぎます（511 文字まで）．"});
        QCOMPARE(copies, QStringList());
    } else {
        QCOMPARE(m_dialogs->boxes(), QStringList());
        // arg puts the folder in place of %1; the escaped file name is already written out in the
        // row.
        QCOMPARE(copies, (QStringList{"CopyData 1|1|" + kEsc, "CopyData 1|1|" + outcome.arg(folder)}));
    }
}

void Commands::targetCaption()
{
    auto form = openDrawing(m_lib->path(), "valve01.dwg");
    item(*form, "bricsCadItem")->trigger();
    QCOMPARE(ui(*form).targetCadItem->text(), QStringLiteral("ターゲット = BricsCAD"));
    // A second choice replaces the first, and the caption follows at once.
    item(*form, "ijCadItem")->trigger();
    QCOMPARE(ui(*form).targetCadItem->text(), QStringLiteral("ターゲット = IJCAD"));
    // The entries stay hidden: the double-click is what the user reaches.
    for (const char* name : {"targetCadItem", "insertionSettingsItem", "insertCommandItem", "insertExplodedItem", "insertCutRepeatItem"})
        QVERIFY2(!item(*form, name)->isVisible(), name);
}

QTEST_MAIN(Commands)
#include "commands_qtest.moc"
