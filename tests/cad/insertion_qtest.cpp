// Inserting a drawing into the automation CAD by double-clicking its
// thumbnail, through the real main window and the stand-in CAD host on the
// session bus.
#include "cad/cadbus.h"
#include "app/cadinsertion.h"
#include "support/cadsimhost.h"
#include "support/mainwindowfixture.h"

#include <QtTest>

namespace {

void pointAndDoubleClick(MainWindow& form, int slot)
{
    movePointerOverSlot(form, slot);
    QTest::mouseDClick(ui(form).slotImages[slot], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

// The insertion runs on while the window goes on; this waits for its end.
bool insertionEnds(MainWindow& form)
{
    return QTest::qWaitFor([&] { return !form.cadInsertion()->busy(); }, 60000);
}

bool cadReceived(const CadSimHost& cad, const QString& line)
{
    return QTest::qWaitFor([&] { return cad.callLines().contains(line); }, 30000);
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
    void aSecondDoubleClickTakesOver();
    void faultyHostNeverHoldsTheWindow_data();
    void faultyHostNeverHoldsTheWindow();
    void windowPagesWhileTheCadAnswersSlowly();

private:
    std::unique_ptr<MainWindow> openLibrary(const QStringList& drawings);
    QString drawingPath(const QString& name) const { return m_lib->at(name); }

    std::unique_ptr<TopFolderLibrary> m_lib;
};

void Insertion::init()
{
    m_lib = std::make_unique<TopFolderLibrary>();
}

void Insertion::cleanup()
{
    QVERIFY(m_lib->dialogs.records().isEmpty());  // nothing is ever shown on this path
    m_lib.reset();
}

std::unique_ptr<MainWindow> Insertion::openLibrary(const QStringList& drawings)
{
    for (const QString& name : drawings)
        writeFixtureFile(drawingPath(name));
    auto form = m_lib->open();
    form->show();
    return form;
}

void Insertion::doubleClickInsertsAndHandsOverThePaste_data()
{
    QTest::addColumn<QString>("drawing");
    QTest::addColumn<QString>("placement");
    QTest::addColumn<bool>("blockCut");
    QTest::newRow("placed") << "valve01.dwg" << "place" << true;
    QTest::newRow("placed between the look at the count and at the state")
        << "valve01.dwg" << "between" << true;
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
    QVERIFY(insertionEnds(*form));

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
    QVERIFY(insertionEnds(*form));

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
    QVERIFY(insertionEnds(*form));

    QCOMPARE(cad.callLines(), QStringList());
}

void Insertion::closingTheWindowEndsTheWait()
{
    CadSimHost cad("nanocad", {"--placement", "hold"});
    QVERIFY(cad.started());
    auto form = openLibrary({"valve01.dwg"});

    pointAndDoubleClick(*form, 0);
    QVERIFY(cadReceived(cad, "SendCommand pasteclip\r"));
    QVERIFY(form->cadInsertion()->busy());  // waiting for the paste to be placed
    QVERIFY(form->close());

    QVERIFY(!form->cadInsertion()->busy());
    // The wait for the placement went with its job: no job is left that
    // could look again and send the block cut.
    QVERIFY(form->cadInsertion()->findChildren<cad::CadJob*>().isEmpty());
    QVERIFY(cad.control("Place"));
    QVERIFY(!cad.callLines().contains("SendCommand kestrel_blockcut\r"));
}

// A second double-click while the first paste waits for its placement
// starts a new insertion; the first one's wait ends with it, so the one
// placement is followed by one block cut.
void Insertion::aSecondDoubleClickTakesOver()
{
    CadSimHost cad("nanocad", {"--placement", "hold"});
    QVERIFY(cad.started());
    auto form = openLibrary({"valve01.dwg", "valve02.dwg"});

    pointAndDoubleClick(*form, 0);
    QVERIFY(cadReceived(cad, "SendCommand pasteclip\r"));
    // The second paste is placed as soon as an insertion waits for it: a
    // first insertion still waiting would see it and cut a block too.
    QVERIFY(cad.control("SetPlacement", {"place"}));
    pointAndDoubleClick(*form, 1);
    QVERIFY(insertionEnds(*form));

    QCOMPARE(cad.argsOf("InsertBlock").size(), 2);
    QCOMPARE(cad.argsOf("InsertBlock").at(1).at(1).toString(), drawingPath("valve02.dwg"));
    QCOMPARE(cad.callLines().filter("kestrel_blockcut").size(), 1);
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
    // The window follows the pointer while the insertion tries its luck.
    QCOMPARE(ui(*form).drawingList->currentText(), QStringLiteral("valve01.dwg"));
    movePointerOverSlot(*form, 1);
    QCOMPARE(ui(*form).drawingList->currentText(), QStringLiteral("valve02.dwg"));
    QVERIFY(insertionEnds(*form));

    QVERIFY(cad.argsOf("InsertBlock").isEmpty());
    QVERIFY(cad.argsOf("SendCommand").isEmpty());
    if (fault == "vanish")  // it went in the middle of the insertion
        QVERIFY(!cad.argsOf("Key").isEmpty());
}

// While the CAD takes 1.5 s over every call, the window takes a paging click
// and shows the next page long before the insertion has come to its end.
void Insertion::windowPagesWhileTheCadAnswersSlowly()
{
    CadSimHost cad("nanocad", {"--placement", "place", "--delay", "1500"});
    QVERIFY(cad.started());
    QStringList drawings;
    for (int i = 1; i <= 31; ++i)
        drawings.append(QStringLiteral("valve%1.dwg").arg(i, 2, 10, QLatin1Char('0')));
    auto form = openLibrary(drawings);
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("1 / 2"));

    pointAndDoubleClick(*form, 0);
    // Well into the insertion: the CAD has been found and brought to the
    // front, and its next answers are on their way.
    QVERIFY(cadReceived(cad, "Activate 1"));
    QVERIFY(form->cadInsertion()->busy());
    QTest::mousePress(ui(*form).pageForward, Qt::LeftButton);
    QTest::mouseRelease(ui(*form).pageForward, Qt::LeftButton);

    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("2 / 2"));
    movePointerOverSlot(*form, 0);
    QCOMPARE(ui(*form).drawingList->currentText(), QStringLiteral("valve31.dwg"));
    // The insertion has not come to its end; it goes on with the drawing
    // that was double-clicked.
    QVERIFY(form->cadInsertion()->busy());
    QVERIFY(cad.argsOf("InsertBlock").isEmpty());
}

QTEST_MAIN(Insertion)
#include "insertion_qtest.moc"
