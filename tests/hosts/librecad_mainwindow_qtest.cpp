// The double-click insertion from the program's real main window into the
// real LibreCAD with the host plug-in: LibreCAD runs on the X server and the
// session bus of tests/hosts/run-under-x, the main window (offscreen) over a
// library folder of its own finds it on that bus. The user's click that
// places the drawing goes to LibreCAD through the X server.
#include "librecadsession.h"

#include "app/cadinsertion.h"
#include "support/mainwindowfixture.h"

#include <QDBusPendingReply>
#include <QJsonArray>

using namespace librecadtest;

namespace {

void pointAndDoubleClick(MainWindow& form, int slot)
{
    movePointerOverSlot(form, slot);
    QTest::mouseDClick(ui(form).slotImages[slot], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

bool insertionEnds(MainWindow& form)
{
    return QTest::qWaitFor([&] { return !form.cadInsertion()->busy(); }, placeDeadlineMs);
}

}  // namespace

class LibreCadMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void doubleClickedDrawingIsPlacedInLibreCad();
    void drawingLibreCadCannotReadShowsItsReason();
    void windowGoesOnWhenLibreCadIsKilledDuringTheWait();

private:
    std::unique_ptr<MainWindow> openLibrary(const QStringList& fillers = {});

    QString m_plugin = QStringLiteral(TESSALINE_LIBRECAD_PLUGIN);
    std::unique_ptr<TopFolderLibrary> m_lib;
    std::unique_ptr<LibreCad> m_lc;
};

void LibreCadMainWindow::initTestCase()
{
    const QString missing = missingForLibreCad(m_plugin);
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
}

void LibreCadMainWindow::init()
{
    m_lib = std::make_unique<TopFolderLibrary>();
    m_lc = startLibreCad(m_plugin);
    QVERIFY(m_lc);
}

void LibreCadMainWindow::cleanup()
{
    m_lc.reset();
    if (m_lib)
        QVERIFY(m_lib->dialogs.records().isEmpty());  // the status line tells, no box
    m_lib.reset();
}

// The main window over the library (shown), its drawings already written.
std::unique_ptr<MainWindow> LibreCadMainWindow::openLibrary(const QStringList& fillers)
{
    for (const QString& name : fillers)
        writeFixtureFile(m_lib->at(name));
    auto form = m_lib->open();
    form->show();
    return form;
}

void LibreCadMainWindow::doubleClickedDrawingIsPlacedInLibreCad()
{
    // A DWG of the corpus in the library; LibreCAD names the block after it.
    const QString file = m_lib->at(QStringLiteral("arc.dwg"));
    QVERIFY(QFile::copy(corpus(QStringLiteral("dwg/AC1015/libredwg__2000-Arc.dwg")), file));
    auto form = openLibrary();
    const int insertsBefore = drawing(*m_lc).value(QStringLiteral("inserts")).toArray().size();

    pointAndDoubleClick(*form, 0);
    QVERIFY(QTest::qWaitFor(
        [&] {
            dismissDwgNotice();
            return placing(*m_lc);
        },
        placeDeadlineMs));
    QVERIFY(form->cadInsertion()->busy());  // the window waits for the user's click

    QVERIFY(clickAt(drawingCentre(*m_lc), 1));
    QVERIFY(QTest::qWaitFor(
        [&] {
            dismissDwgNotice();
            return !form->cadInsertion()->busy();
        },
        placeDeadlineMs));
    QCOMPARE(ui(*form).statusLine->text(), QStringLiteral("挿入しました．"));

    const QJsonObject after = drawing(*m_lc);
    QVERIFY2(after.value(QStringLiteral("blocks")).toArray().contains(QStringLiteral("arc")),
             QJsonDocument(after).toJson().constData());
    const QJsonArray inserts = after.value(QStringLiteral("inserts")).toArray();
    QCOMPARE(inserts.size(), insertsBefore + 1);
    bool placedArc = false;
    for (const QJsonValue& v : inserts)
        placedArc = placedArc || v.toObject().value(QStringLiteral("block")).toString() == QLatin1String("arc");
    QVERIFY2(placedArc, QJsonDocument(after).toJson().constData());
}

void LibreCadMainWindow::drawingLibreCadCannotReadShowsItsReason()
{
    // A file that only looks like a drawing by its name.
    QVERIFY(writeFixtureFile(m_lib->at(QStringLiteral("broken.dwg")), QByteArray("AC1015\0\0\0\0\0", 11)));
    auto form = openLibrary();
    const QJsonObject before = drawing(*m_lc);

    pointAndDoubleClick(*form, 0);
    QVERIFY(insertionEnds(*form));

    const QString status = ui(*form).statusLine->text();
    QVERIFY2(status.startsWith(QStringLiteral("挿入できません：")), qPrintable(status));
    QVERIFY2(status.contains(QLatin1String("broken.dwg")), qPrintable(status));
    QVERIFY(m_lc->process.state() == QProcess::Running);
    QCOMPARE(drawing(*m_lc), before);
}

void LibreCadMainWindow::windowGoesOnWhenLibreCadIsKilledDuringTheWait()
{
    const QString file = m_lib->at(QStringLiteral("a-valve.dxf"));
    QVERIFY(QFile::copy(corpus(QStringLiteral("dxf/AC1015/ezdxf__x0292430_c.dxf")), file));
    QStringList fillers;  // 31 drawings: two pages
    for (int i = 1; i <= 30; ++i)
        fillers.append(QStringLiteral("b%1.dwg").arg(i, 2, 10, QLatin1Char('0')));
    auto form = openLibrary(fillers);
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("1 / 2"));

    pointAndDoubleClick(*form, 0);
    QVERIFY(QTest::qWaitFor([&] { return placing(*m_lc); }, placeDeadlineMs));
    m_lc->process.kill();
    QVERIFY(m_lc->process.waitForFinished(10000));
    QVERIFY(insertionEnds(*form));
    QCOMPARE(ui(*form).statusLine->text(), QStringLiteral("挿入できません：CAD が応答しません"));

    QTest::mousePress(ui(*form).pageForward, Qt::LeftButton);
    QTest::mouseRelease(ui(*form).pageForward, Qt::LeftButton);
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("2 / 2"));
    movePointerOverSlot(*form, 0);
    QCOMPARE(ui(*form).drawingList->currentText(), QStringLiteral("b30.dwg"));
}

QTEST_MAIN(LibreCadMainWindow)
#include "librecad_mainwindow_qtest.moc"
