// Inserting a drawing by double-click into a CAD host that offers the native
// insertion (org.tessaline.CadHost.Insert1), through the real main window and
// the stand-in CAD host on the session bus: the host's late answer shows in
// the status line, and the window goes on meanwhile.
#include "app/cadinsertion.h"
#include "cad/nativeinsertion.h"
#include "support/cadsimhost.h"
#include "support/mainwindowfixture.h"

#include <QtTest>

namespace {

void pointAndDoubleClick(MainWindow& form, int slot)
{
    movePointerOverSlot(form, slot);
    QTest::mouseDClick(ui(form).slotImages[slot], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

bool insertionEnds(MainWindow& form)
{
    return QTest::qWaitFor([&] { return !form.cadInsertion()->busy(); }, 60000);
}

bool cadReceived(const CadSimHost& cad, const QString& call)
{
    return QTest::qWaitFor([&] { return !cad.argsOf(call).isEmpty(); }, 30000);
}

QStringList pathsInserted(const CadSimHost& cad)
{
    QStringList paths;
    for (const QJsonArray& args : cad.argsOf("InsertDrawing"))
        paths.append(args.at(0).toString());
    return paths;
}

} // namespace

class NativeInsertion : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void hostAnswerShowsInTheStatusLine_data();
    void hostAnswerShowsInTheStatusLine();
    void noCadAtAllIsSaid_data();
    void noCadAtAllIsSaid();
    void windowPagesWhileTheHostHoldsItsAnswer();
    void hostGoneDuringTheWaitIsAFailure();
    void hostSilentPastTheTimeLimitIsAFailure();
    void faultyHostIsAFailure_data();
    void faultyHostIsAFailure();
    void secondDoubleClickWhileTheHostWaits();
    void automationCadWinsOverANativeHost();

private:
    std::unique_ptr<MainWindow> openLibrary(const QStringList& drawings);
    QString drawingPath(const QString& name) const { return m_lib->at(name); }

    std::unique_ptr<TopFolderLibrary> m_lib;
};

void NativeInsertion::init()
{
    m_lib = std::make_unique<TopFolderLibrary>();
}

void NativeInsertion::cleanup()
{
    QVERIFY(m_lib->dialogs.records().isEmpty());  // the status line tells, no box
    m_lib.reset();
}

std::unique_ptr<MainWindow> NativeInsertion::openLibrary(const QStringList& drawings)
{
    for (const QString& name : drawings)
        writeFixtureFile(drawingPath(name));
    auto form = m_lib->open();
    form->show();
    return form;
}

void NativeInsertion::hostAnswerShowsInTheStatusLine_data()
{
    QTest::addColumn<QString>("drawing");
    QTest::addColumn<QStringList>("hostArgs");
    QTest::addColumn<QString>("status");
    QTest::newRow("placed") << "valve01.dwg" << QStringList{"--insertion", "placed"}
                            << QStringLiteral("挿入しました．");
    QTest::newRow("cancelled") << "valve01.dwg" << QStringList{"--insertion", "cancelled"}
                               << QStringLiteral("挿入を取り消しました．");
    QTest::newRow("failed with the host's reason")
        << "valve01.dwg" << QStringList{"--insertion", "failed", "--insert-reason", "図面を読めません"}
        << QStringLiteral("挿入できません：図面を読めません");
    // A reason of several lines is shown on one line.
    QTest::newRow("failed, reason of two lines")
        << "valve01.dwg" << QStringList{"--insertion", "failed", "--insert-reason", "no document\nopen one"}
        << QStringLiteral("挿入できません：no document open one");
    // The path travels as the bytes of the file name, whatever it holds.
    QTest::newRow("quote, bracket and line break in the name")
        << QStringLiteral("a\"b) (c\nd.dwg") << QStringList{"--insertion", "placed"}
        << QStringLiteral("挿入しました．");
    QTest::newRow("Japanese name") << QStringLiteral("仕切弁 DN50.dwg") << QStringList{"--insertion", "placed"}
                                   << QStringLiteral("挿入しました．");
    // A host of the Windows kind that also offers the native insertion.
    QTest::newRow("AutoCAD-like host offering it")
        << "valve01.dwg" << QStringList{"--insertion", "placed", "--offer-insert"}
        << QStringLiteral("挿入しました．");
}

void NativeInsertion::hostAnswerShowsInTheStatusLine()
{
    QFETCH(QString, drawing);
    QFETCH(QStringList, hostArgs);
    QFETCH(QString, status);
    CadSimHost cad(hostArgs.contains("--offer-insert") ? "autocad" : "native", hostArgs);
    QVERIFY(cad.started());
    auto form = openLibrary({drawing});

    pointAndDoubleClick(*form, 0);
    QVERIFY(insertionEnds(*form));

    QCOMPARE(pathsInserted(cad), QStringList{drawingPath(drawing)});
    QCOMPARE(ui(*form).statusLine->text(), status);
    // Nothing of the automation path or the command path went to the host.
    QCOMPARE(cad.argsOf("CopyData").size() + cad.argsOf("Char").size() + cad.argsOf("Key").size(), 0);
}

void NativeInsertion::noCadAtAllIsSaid_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("no host on the bus") << "";
    QTest::newRow("only an AutoCAD without the native insertion") << "autocad";
    QTest::newRow("only a disabled automation CAD") << "nanocad";
}

void NativeInsertion::noCadAtAllIsSaid()
{
    QFETCH(QString, host);
    std::unique_ptr<CadSimHost> cad;
    if (!host.isEmpty()) {
        cad = std::make_unique<CadSimHost>(host);
        QVERIFY(cad->started());
        if (host == "nanocad")
            QVERIFY(cad->control("SetEnabled", {false}));
    }
    auto form = openLibrary({"valve01.dwg"});

    pointAndDoubleClick(*form, 0);
    QVERIFY(insertionEnds(*form));

    QCOMPARE(ui(*form).statusLine->text(), QStringLiteral("CAD が見つかりません．"));
    if (cad)
        QCOMPARE(cad->argsOf("InsertBlock").size() + cad->argsOf("InsertDrawing").size(), 0);
}

// The host holds its answer while the user places the block: the window
// pages meanwhile, and the answer shows once it comes.
void NativeInsertion::windowPagesWhileTheHostHoldsItsAnswer()
{
    CadSimHost cad("native", {"--insertion", "hold"});
    QVERIFY(cad.started());
    QStringList drawings;
    for (int i = 1; i <= 31; ++i)
        drawings.append(QStringLiteral("valve%1.dwg").arg(i, 2, 10, QLatin1Char('0')));
    auto form = openLibrary(drawings);
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("1 / 2"));

    pointAndDoubleClick(*form, 0);
    QVERIFY(cadReceived(cad, "InsertDrawing"));
    QVERIFY(form->cadInsertion()->busy());
    QTest::mousePress(ui(*form).pageForward, Qt::LeftButton);
    QTest::mouseRelease(ui(*form).pageForward, Qt::LeftButton);
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("2 / 2"));
    movePointerOverSlot(*form, 0);
    QCOMPARE(ui(*form).drawingList->currentText(), QStringLiteral("valve31.dwg"));
    // What the page change posted is let in: the insertion still waits for
    // its host (its call has no time limit of seconds).
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(form->cadInsertion()->busy());
    static_assert(cad::kNativeInsertTimeoutMs >= 60000);

    QVERIFY(cad.control("Place"));
    QVERIFY(insertionEnds(*form));
    QCOMPARE(ui(*form).statusLine->text(), QStringLiteral("挿入しました．"));
    QCOMPARE(pathsInserted(cad), QStringList{drawingPath("valve01.dwg")});
    QCOMPARE(cad.argsOf("Answered").at(0).at(0).toString(), QStringLiteral("placed"));
}

void NativeInsertion::hostGoneDuringTheWaitIsAFailure()
{
    CadSimHost cad("native", {"--insertion", "hold"});
    QVERIFY(cad.started());
    auto form = openLibrary({"valve01.dwg", "valve02.dwg"});

    pointAndDoubleClick(*form, 0);
    QVERIFY(cadReceived(cad, "InsertDrawing"));
    cad.kill();
    QVERIFY(insertionEnds(*form));

    QCOMPARE(ui(*form).statusLine->text(), QStringLiteral("挿入できません：CAD が応答しません"));
    movePointerOverSlot(*form, 1);
    QCOMPARE(ui(*form).drawingList->currentText(), QStringLiteral("valve02.dwg"));
}

// A host that holds its answer past the time limit: the insertion ends once,
// as a failure the status line tells, and nothing of it is left waiting.
void NativeInsertion::hostSilentPastTheTimeLimitIsAFailure()
{
    CadSimHost cad("native", {"--insertion", "hold"});
    QVERIFY(cad.started());
    auto form = openLibrary({"valve01.dwg"});
    form->cadInsertion()->setHostAnswerLimit(300);
    QSignalSpy finished(form->cadInsertion(), &CadInsertion::finished);

    pointAndDoubleClick(*form, 0);
    QVERIFY(finished.wait(30000));

    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(1).value<cad::CadOutcome>().kind, cad::CadOutcome::Kind::Failed);
    QCOMPARE(ui(*form).statusLine->text(), QStringLiteral("挿入できません：CAD が応答しません"));
    QVERIFY(!form->cadInsertion()->busy());
    QCOMPARE(pathsInserted(cad), QStringList{drawingPath("valve01.dwg")});
}

void NativeInsertion::faultyHostIsAFailure_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("status");
    QTest::newRow("answers garbage") << "garbage" << QStringLiteral("挿入できません：CAD の応答が読めません");
    QTest::newRow("vanishes on the call") << "vanish" << QStringLiteral("挿入できません：CAD が応答しません");
}

void NativeInsertion::faultyHostIsAFailure()
{
    QFETCH(QString, fault);
    QFETCH(QString, status);
    CadSimHost cad("native", {"--fault", fault});
    QVERIFY(cad.started());
    auto form = openLibrary({"valve01.dwg", "valve02.dwg"});

    pointAndDoubleClick(*form, 0);
    QVERIFY(insertionEnds(*form));

    QCOMPARE(ui(*form).statusLine->text(), status);
    movePointerOverSlot(*form, 1);
    QCOMPARE(ui(*form).drawingList->currentText(), QStringLiteral("valve02.dwg"));
}

// A second double-click while the host still waits for the first placement:
// the host answers it at once as busy, the first answer still arrives.
void NativeInsertion::secondDoubleClickWhileTheHostWaits()
{
    CadSimHost cad("native", {"--insertion", "hold"});
    QVERIFY(cad.started());
    auto form = openLibrary({"valve01.dwg", "valve02.dwg"});

    pointAndDoubleClick(*form, 0);
    QVERIFY(cadReceived(cad, "InsertDrawing"));
    pointAndDoubleClick(*form, 1);
    QVERIFY(QTest::qWaitFor([&] { return cad.argsOf("InsertDrawing").size() == 2; }, 30000));
    QVERIFY(QTest::qWaitFor(
        [&] { return ui(*form).statusLine->text() == QStringLiteral("挿入できません：CAD は前の挿入の配置を待っています"); },
        30000));
    QVERIFY(form->cadInsertion()->busy());  // the first still waits

    QVERIFY(cad.control("Cancel"));
    QVERIFY(insertionEnds(*form));
    QCOMPARE(ui(*form).statusLine->text(), QStringLiteral("挿入を取り消しました．"));
    QCOMPARE(pathsInserted(cad), (QStringList{drawingPath("valve01.dwg"), drawingPath("valve02.dwg")}));
}

// With the automation CAD running, the double-click goes there as it always
// did; the native host is not asked.
void NativeInsertion::automationCadWinsOverANativeHost()
{
    CadSimHost native("native", {"--insertion", "placed"});
    CadSimHost automation("nanocad", {"--placement", "place"});
    QVERIFY(native.started());
    QVERIFY(automation.started());
    auto form = openLibrary({"valve01.dwg"});

    pointAndDoubleClick(*form, 0);
    QVERIFY(insertionEnds(*form));

    QCOMPARE(automation.argsOf("InsertBlock").size(), 1);
    QVERIFY(automation.callLines().contains("SendCommand kestrel_blockcut\r"));
    QVERIFY(native.argsOf("InsertDrawing").isEmpty());
    QCOMPARE(ui(*form).statusLine->text().startsWith(QStringLiteral("挿入")), false);
}

QTEST_MAIN(NativeInsertion)
#include "nativeinsertion_qtest.moc"
