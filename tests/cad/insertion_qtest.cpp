// Inserting a drawing into the automation CAD by double-clicking its
// thumbnail, through the real main window and the stand-in CAD host on the
// session bus.
#include "support/cadsimhost.h"
#include "support/mainformfixture.h"

#include <QtTest>

namespace {

void pointAndDoubleClick(MainWindow& form, int slot)
{
    movePointerOverSlot(form, slot);
    QTest::mouseDClick(form.slotImages[slot], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

// The calls of the insertion itself, as "Name args".
QStringList insertionCalls(const CadSimHost& cad)
{
    QStringList lines;
    for (const QString& line : cad.callLines())
        if (line.startsWith("InsertBlock") || line.startsWith("SendCommand") || line.startsWith("Placed")
            || line.startsWith("Cancelled"))
            lines.append(line);
    return lines;
}

QStringList callsNamed(const CadSimHost& cad, const QStringList& names)
{
    QStringList lines;
    for (const QString& line : cad.callLines())
        if (names.contains(line.section(' ', 0, 0)))
            lines.append(line);
    return lines;
}

} // namespace

class Insertion : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void doubleClickInsertsAndHandsOverThePaste_data();
    void doubleClickInsertsAndHandsOverThePaste();
    void escapeOnlyWhenTheCadIsInFront_data();
    void escapeOnlyWhenTheCadIsInFront();
    void nothingHappensWithoutAUsableCadOrDrawing_data();
    void nothingHappensWithoutAUsableCadOrDrawing();
    void closingTheWindowEndsTheWait();
    void faultyHostNeverHoldsTheWindow_data();
    void faultyHostNeverHoldsTheWindow();

private:
    std::unique_ptr<MainWindow> openLibrary(const QStringList& drawings);
    QString drawingPath(const QString& name) const { return m_lib->filePath(name); }

    std::unique_ptr<ProgramHome> m_home;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<QTemporaryDir> m_lib;
};

void Insertion::init()
{
    m_home = std::make_unique<ProgramHome>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_lib = std::make_unique<QTemporaryDir>();
}

void Insertion::cleanup()
{
    QVERIFY(m_dialogs->records().isEmpty());  // nothing is ever shown on this path
    m_lib.reset();
    m_dialogs.reset();
    m_home.reset();
}

std::unique_ptr<MainWindow> Insertion::openLibrary(const QStringList& drawings)
{
    for (const QString& name : drawings)
        writeFixtureFile(drawingPath(name));
    writeTopDirs({m_lib->path()});
    auto form = makeMainForm();
    form->show();
    return form;
}

void Insertion::doubleClickInsertsAndHandsOverThePaste_data()
{
    QTest::addColumn<QString>("drawing");
    QTest::addColumn<QString>("placement");
    QTest::addColumn<bool>("blockCut");
    QTest::newRow("placed") << "valve01.dwg" << "place" << true;
    QTest::newRow("paste cancelled") << "valve01.dwg" << "cancel" << false;
    QTest::newRow("Escape held in the CAD ends the wait") << "valve01.dwg" << "escape" << false;
    // The path is an argument of the insert call, never part of a command
    // text, so any name goes through unchanged.
    QTest::newRow("quote, bracket and line break in the name")
        << QStringLiteral("a\"b) (c\nd.dwg") << "place" << true;
    QTest::newRow("Japanese name") << QStringLiteral("仕切弁 DN50.dwg") << "place" << true;
}

void Insertion::doubleClickInsertsAndHandsOverThePaste()
{
    QFETCH(QString, drawing);
    QFETCH(QString, placement);
    QFETCH(bool, blockCut);
    CadSimHost cad("nanocad", {"--placement", placement == "escape" ? "hold" : placement});
    QVERIFY(cad.started());
    QVERIFY(cad.control("SetEscapeHeld", {placement == "escape"}));
    auto form = openLibrary({drawing});

    pointAndDoubleClick(*form, 0);

    const QString path = drawingPath(drawing);
    QStringList expected{
        QStringLiteral("InsertBlock [0,0,0]|%1|1|1|1|0").arg(path),
        QStringLiteral("SendCommand copybase l\r\r0,0\r"),
        QStringLiteral("SendCommand erase l\r\r"),
        QStringLiteral("SendCommand pasteclip\r"),
    };
    if (blockCut)
        expected += QStringList{"Placed ", "SendCommand kestrel_blockcut\r"};
    else if (placement == "cancel")
        expected += "Cancelled ";
    QCOMPARE(insertionCalls(cad), expected);
    QCOMPARE(cad.argsOf("InsertBlock").at(0).at(1).toString(), path);
}

void Insertion::escapeOnlyWhenTheCadIsInFront_data()
{
    QTest::addColumn<bool>("minimised");
    QTest::addColumn<bool>("comesToFront");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("minimised, then in front")
        << true << true
        << QStringList{"SetWindowState 3", "Activate 1", "Activate 1", "Key 1|Escape|true",
                       "Key 1|Escape|false", "Activate 1"};
    QTest::newRow("shown, in front") << false << true
                                     << QStringList{"Activate 1", "Activate 1", "Key 1|Escape|true",
                                                    "Key 1|Escape|false", "Activate 1"};
    QTest::newRow("kept behind: no Escape") << false << false
                                            << QStringList{"Activate 1", "Activate 1", "Activate 1"};
}

void Insertion::escapeOnlyWhenTheCadIsInFront()
{
    QFETCH(bool, minimised);
    QFETCH(bool, comesToFront);
    QFETCH(QStringList, expected);
    CadSimHost cad("nanocad", {"--placement", "place"});
    QVERIFY(cad.started());
    QVERIFY(cad.control("SetMinimised", {minimised}));
    QVERIFY(cad.control("SetActivatable", {comesToFront}));
    auto form = openLibrary({"valve01.dwg"});

    pointAndDoubleClick(*form, 0);

    QCOMPARE(callsNamed(cad, {"SetWindowState", "Restore", "Activate", "Key"}), expected);
    QVERIFY(cad.callLines().contains("SendCommand kestrel_blockcut\r"));
}

void Insertion::nothingHappensWithoutAUsableCadOrDrawing_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("drawing deleted after the listing") << "deleted";
    QTest::newRow("CAD disabled") << "disabled";
    QTest::newRow("empty slot") << "empty slot";
    QTest::newRow("only an AutoCAD runs") << "autocad";
}

void Insertion::nothingHappensWithoutAUsableCadOrDrawing()
{
    QFETCH(QString, situation);
    CadSimHost cad(situation == "autocad" ? "autocad" : "nanocad", {"--placement", "place"});
    QVERIFY(cad.started());
    auto form = openLibrary({"valve01.dwg"});
    if (situation == "deleted")
        QVERIFY(QFile::remove(drawingPath("valve01.dwg")));
    if (situation == "disabled")
        QVERIFY(cad.control("SetEnabled", {false}));

    pointAndDoubleClick(*form, situation == "empty slot" ? 5 : 0);

    QCOMPARE(cad.callLines(), QStringList());
}

void Insertion::closingTheWindowEndsTheWait()
{
    CadSimHost cad("nanocad", {"--placement", "hold"});
    QVERIFY(cad.started());
    auto form = openLibrary({"valve01.dwg"});
    bool closed = false;
    QTimer::singleShot(1500, form.get(), [&] { closed = form->close(); });

    pointAndDoubleClick(*form, 0);

    QVERIFY(closed);
    QVERIFY(cad.callLines().contains("SendCommand pasteclip\r"));
    QVERIFY(cad.control("Place"));
    QVERIFY(!cad.callLines().contains("SendCommand kestrel_blockcut\r"));
}

void Insertion::faultyHostNeverHoldsTheWindow_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("answers too late") << "slow";
    QTest::newRow("answers garbage") << "garbage";
    QTest::newRow("vanishes mid-insertion") << "vanish";
}

void Insertion::faultyHostNeverHoldsTheWindow()
{
    QFETCH(QString, fault);
    CadSimHost cad("nanocad", {"--placement", "place", "--fault", fault});
    QVERIFY(cad.started());
    auto form = openLibrary({"valve01.dwg", "valve02.dwg"});

    pointAndDoubleClick(*form, 0);

    // The handler came back; the window still follows the pointer.
    QVERIFY(cad.argsOf("InsertBlock").isEmpty());
    QVERIFY(cad.argsOf("SendCommand").isEmpty());
    if (fault == "vanish")  // it went in the middle of the insertion
        QVERIFY(!cad.argsOf("Key").isEmpty());
    QCOMPARE(form->drawingList->currentText(), QStringLiteral("valve01.dwg"));
    pointAndDoubleClick(*form, 1);
    QCOMPARE(form->drawingList->currentText(), QStringLiteral("valve02.dwg"));
}

QTEST_MAIN(Insertion)
#include "insertion_qtest.moc"
