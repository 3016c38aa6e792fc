// The LibreCAD host plug-in inside the real LibreCAD: LibreCAD starts with a
// new drawing and the plug-in in a temporary home folder, on the X server and
// session bus that tests/hosts/run-under-x gives this test. Clicks go to
// LibreCAD's drawing area through the X server (xdotool), as a user's do; the
// drawing is read back through the plug-in's test-only read-back
// (TESSALINE_LIBRECAD_TEST=1).
#include "librecadsession.h"

#include "cad/protocolcontract.h"

#include <QDBusPendingReply>
#include <QJsonArray>

using namespace librecadtest;

// Qt Test runs the private slots in the order they are declared, and that order matters here. The
// tests down to unreadableDrawingFailsWithReason share one LibreCAD and must leave it running;
// closingTheDrawingCancelsThePlacing ends the shared one, and from there on each test starts its
// own, because it closes, quits or kills it.
class LibreCadHost : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this by its name before the other slots; a skip or failure here keeps the
    // tests from running.
    void initTestCase();
    void exportsTheDescribedInterfaces();
    void describesItsMainWindow();
    void placesDrawingAsBlockAndInsert_data();
    void placesDrawingAsBlockAndInsert();
    void rightClickCancelsAndLeavesDrawingAsItWas();
    void unreadableDrawingFailsWithReason_data();
    void unreadableDrawingFailsWithReason();
    void closingTheDrawingCancelsThePlacing();
    void noDrawingOpenAnswersFailed();
    void quittingDuringTheWaitAnswersFailed();
    void killedDuringTheWaitAnswersAnError();

private:
    // Kept out of the slots section, or Qt Test would take these helpers for tests.
    std::unique_ptr<LibreCad> start();
    void closeDrawing(const LibreCad& lc);

    QString m_plugin = QStringLiteral(TESSALINE_LIBRECAD_PLUGIN);
    // Null once closingTheDrawingCancelsThePlacing has begun, so a test that uses it has to be
    // declared before that one.
    std::unique_ptr<LibreCad> m_shared;
};

void LibreCadHost::initTestCase()
{
    // An empty string means that nothing is missing; otherwise it is the reason shown for the
    // skip.
    const QString missing = missingForLibreCad(m_plugin);
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    m_shared = start();
    QVERIFY(m_shared);
}

std::unique_ptr<LibreCad> LibreCadHost::start()
{
    return startLibreCad(m_plugin);
}

// The host object exports the protocol's interfaces exactly as docs/dbus
// describes them, and nothing else of the protocol.
void LibreCadHost::exportsTheDescribedInterfaces()
{
    const QDBusMessage reply = call(*m_shared, hostPath, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                    QStringLiteral("Introspect"));
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    const auto exported = cad::parseInterfaces(reply.arguments().value(0).toString());
    // The parse result has to be checked before it is dereferenced below.
    QVERIFY(exported);
    QStringList protocol;
    // Only the protocol's own interfaces are compared. Standard ones, such as the Introspectable
    // used for this very call, are left out.
    for (auto it = exported->cbegin(); it != exported->cend(); ++it)
        if (it.key().startsWith(QLatin1String("org.tessaline.")))
            protocol.append(it.key());
    protocol.sort();
    QCOMPARE(protocol, (QStringList{insertInterface, windowsInterface}));
    const cad::InterfaceMethods& contract = cad::protocolContract();
    for (const QString& interface : protocol) {
        // value() gives an empty default for an unknown key, so without this check an interface
        // missing from the contract would show up only as a puzzling difference in method names.
        QVERIFY2(contract.contains(interface), qPrintable(interface));
        const auto& described = contract.value(interface);
        const auto& methods = exported->value(interface);
        QStringList names = methods.keys();
        QStringList describedNames = described.keys();
        names.sort();
        describedNames.sort();
        // The names are compared before the signatures, so that the loop below looks up only
        // methods that both sides have.
        QCOMPARE(names, describedNames);
        for (const QString& method : names) {
            QCOMPARE(methods.value(method).in, described.value(method).in);
            QCOMPARE(methods.value(method).out, described.value(method).out);
        }
    }
}

void LibreCadHost::describesItsMainWindow()
{
    const QDBusMessage top = call(*m_shared, hostPath, windowsInterface, QStringLiteral("TopLevelWindows"));
    QCOMPARE(top.signature(), QStringLiteral("au"));
    const QDBusMessage info = call(*m_shared, hostPath, windowsInterface, QStringLiteral("WindowInfo"), {1u});
    QCOMPARE(info.signature(), QStringLiteral("a{sv}"));
    // The map arrives still in its D-Bus form inside the variant, and qdbus_cast unpacks it.
    const QVariantMap map = qdbus_cast<QVariantMap>(info.arguments().at(0));
    QVERIFY2(map.value(QStringLiteral("title")).toString().startsWith(QLatin1String("LibreCAD")),
             qPrintable(map.value(QStringLiteral("title")).toString()));
    const QList<std::pair<QString, QMetaType::Type>> entries{
        {QStringLiteral("title"), QMetaType::QString},  {QStringLiteral("className"), QMetaType::QString},
        {QStringLiteral("enabled"), QMetaType::Bool},   {QStringLiteral("minimised"), QMetaType::Bool},
        {QStringLiteral("foreground"), QMetaType::Bool}, {QStringLiteral("parent"), QMetaType::UInt},
        {QStringLiteral("firstChild"), QMetaType::UInt}, {QStringLiteral("nextSibling"), QMetaType::UInt}};
    // Equal sizes together with the type check on each key rule out both extra and missing
    // entries: a missing key gives an invalid variant, whose type matches none of those listed.
    QCOMPARE(map.size(), entries.size());
    for (const auto& [key, type] : entries)
        QVERIFY2(map.value(key).metaType().id() == type, qPrintable(key));
    QVERIFY(map.value(QStringLiteral("enabled")).toBool());
    QVERIFY(!map.value(QStringLiteral("minimised")).toBool());

    // Another window number is no window of this host.
    const QDBusMessage none = call(*m_shared, hostPath, windowsInterface, QStringLiteral("WindowInfo"), {2u});
    // An unknown window is answered with a D-Bus error, unlike the refused CopyData below, which
    // is an ordinary reply holding false.
    QCOMPARE(none.type(), QDBusMessage::ErrorMessage);
    // LibreCAD takes no typed commands from outside: the call says so.
    const QDBusMessage copy = call(*m_shared, hostPath, windowsInterface, QStringLiteral("CopyData"),
                                   {1u, 1u, QStringLiteral("LINE\r")});
    QCOMPARE(copy.arguments().value(0).toBool(), false);
}

void LibreCadHost::placesDrawingAsBlockAndInsert_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("ASCII DXF") << corpus(QStringLiteral("dxf/AC1015/ezdxf__x0292430_c.dxf"));
    QTest::newRow("binary DXF") << corpus(QStringLiteral("dxf/AC1015/ezdxf__bin_dxf_r2000.dxf"));
    QTest::newRow("DWG") << corpus(QStringLiteral("dwg/AC1015/libredwg__2000-Arc.dwg"));
}

void LibreCadHost::placesDrawingAsBlockAndInsert()
{
    QFETCH(QString, file);
    // The block is named after the file without its last suffix: ezdxf__x0292430_c.dxf gives
    // ezdxf__x0292430_c.
    const QString block = QFileInfo(file).completeBaseName();
    const LibreCad& lc = *m_shared;
    // The rows share one drawing, so the result is measured against this count and not against
    // zero.
    const int insertsBefore = drawing(lc).value(QStringLiteral("inserts")).toArray().size();

    // The call must not block: its answer comes only after the click that this same test has to
    // make.
    QDBusPendingCall pending = insert(lc, file);
    // A click sent before LibreCAD waits for a point would not place anything.
    QTRY_VERIFY_WITH_TIMEOUT(placing(lc), placeDeadlineMs);
    QVERIFY(!pending.isFinished());  // the answer waits for the user

    // A second insertion meanwhile is turned away at once.
    QDBusPendingCall second = insert(lc, file);
    second.waitForFinished();
    QDBusPendingReply<QString, QString> busy = second;
    QCOMPARE(busy.argumentAt<0>(), QStringLiteral("failed"));
    QCOMPARE(busy.argumentAt<1>(), QStringLiteral("busy"));

    const QPoint at = drawingCentre(lc);
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                     QStringLiteral("click"), QStringLiteral("1")}));
    // A plain wait for the reply is not enough, since the DWG notice has to be dismissed whenever
    // it appears; each round of the wait tries that first.
    QVERIFY(QTest::qWaitFor(
        [&] {
            dismissDwgNotice();
            return pending.isFinished();
        },
        placeDeadlineMs));
    QDBusPendingReply<QString, QString> reply = pending;
    QVERIFY2(!reply.isError(), qPrintable(reply.error().message()));
    QCOMPARE(reply.argumentAt<0>(), QStringLiteral("placed"));
    QCOMPARE(reply.argumentAt<1>(), QString());

    // The drawing holds the file as a block and one more insert of it, at
    // scale 1 and rotation 0.
    const QJsonObject after = drawing(lc);
    QVERIFY(after.value(QStringLiteral("blocks")).toArray().contains(block));
    const QJsonArray inserts = after.value(QStringLiteral("inserts")).toArray();
    QCOMPARE(inserts.size(), insertsBefore + 1);
    QJsonObject placed;
    for (const QJsonValue& v : inserts)
        if (v.toObject().value(QStringLiteral("block")).toString() == block)
            placed = v.toObject();
    // If no insert names the block, the whole drawing is printed, as the empty object alone would
    // not tell why.
    QVERIFY2(!placed.isEmpty(), QJsonDocument(after).toJson().constData());
    QCOMPARE(placed.value(QStringLiteral("xscale")).toDouble(), 1.0);
    QCOMPARE(placed.value(QStringLiteral("yscale")).toDouble(), 1.0);
    QCOMPARE(placed.value(QStringLiteral("angle")).toDouble(), 0.0);

    // One undo step takes the insertion back (Ctrl+Z, pointer over the
    // drawing, which has the keyboard once clicked).
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                     QStringLiteral("click"), QStringLiteral("1")}));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+z")}));
    // The key press travels through the X server, so the drawing is read again until the undo
    // shows. It also gives the next row a drawing without this insert.
    QTRY_COMPARE_WITH_TIMEOUT(drawing(lc).value(QStringLiteral("inserts")).toArray().size(), insertsBefore,
                              10000);
}

void LibreCadHost::rightClickCancelsAndLeavesDrawingAsItWas()
{
    const LibreCad& lc = *m_shared;
    const QJsonObject before = drawing(lc);
    // Two failed read-backs would both be empty and compare equal at the end, so the first one has
    // to hold something.
    QVERIFY(!before.isEmpty());

    QDBusPendingCall pending = insert(lc, corpus(QStringLiteral("dxf/AC1015/ezdxf__x0292430_c.dxf")));
    QTRY_VERIFY_WITH_TIMEOUT(placing(lc), placeDeadlineMs);
    const QPoint at = drawingCentre(lc);
    // Button 3 is the right button, which ends the point picking without a point.
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                     QStringLiteral("click"), QStringLiteral("3")}));
    QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), placeDeadlineMs);
    QDBusPendingReply<QString, QString> reply = pending;
    QCOMPARE(reply.argumentAt<0>(), QStringLiteral("cancelled"));
    QVERIFY(!reply.argumentAt<1>().isEmpty());
    // The whole read-back is compared, blocks included, so a block left behind by the cancelled
    // insertion fails the test too.
    QCOMPARE(drawing(lc), before);
}

void LibreCadHost::unreadableDrawingFailsWithReason_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    QTest::newRow("text named .dxf") << QByteArray("this is no drawing\n") << QStringLiteral("notes.dxf");
    // The length is given because the text holds zero bytes: 6 characters and 5 zeros make 11,
    // while without it the array would end after AC1015.
    QTest::newRow("truncated DWG") << QByteArray("AC1015\0\0\0\0\0", 11) << QStringLiteral("cut.dwg");
    QTest::newRow("DXF that stops in its header")
        << QByteArray("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n") << QStringLiteral("stops.dxf");
    // The content is a minimal DXF, so here it is the file's name that does not fit.
    QTest::newRow("no drawing format") << QByteArray("0\nEOF\n") << QStringLiteral("plan.txt");
}

void LibreCadHost::unreadableDrawingFailsWithReason()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString file = dir.filePath(name);
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    // Closing writes out what is still buffered, so that LibreCAD, another process, reads the full
    // content.
    f.close();

    const LibreCad& lc = *m_shared;
    const QJsonObject before = drawing(lc);
    QDBusPendingCall pending = insert(lc, file);
    // No click is sent: the failure has to come without LibreCAD ever waiting for a point.
    QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), placeDeadlineMs);
    QDBusPendingReply<QString, QString> reply = pending;
    QVERIFY2(!reply.isError(), qPrintable(reply.error().message()));
    QCOMPARE(reply.argumentAt<0>(), QStringLiteral("failed"));
    // The reason names either the file that could not be read or the two formats that are
    // accepted.
    QVERIFY(reply.argumentAt<1>().contains(name) || reply.argumentAt<1>().contains(QLatin1String("DWG and DXF")));
    // LibreCAD goes on, its drawing as it was.
    QVERIFY(lc.process.state() == QProcess::Running);
    QCOMPARE(drawing(lc), before);
}

void LibreCadHost::closingTheDrawingCancelsThePlacing()
{
    // From here on one LibreCAD at a time, so that keys reach the one meant.
    m_shared.reset();
    std::unique_ptr<LibreCad> lc = start();
    QVERIFY(lc);
    QDBusPendingCall pending = insert(*lc, corpus(QStringLiteral("dxf/AC1015/ezdxf__x0292430_c.dxf")));
    QTRY_VERIFY_WITH_TIMEOUT(placing(*lc), placeDeadlineMs);
    closeDrawing(*lc);
    QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), placeDeadlineMs);
    QDBusPendingReply<QString, QString> reply = pending;
    QVERIFY2(!reply.isError(), qPrintable(reply.error().message()));
    QCOMPARE(reply.argumentAt<0>(), QStringLiteral("cancelled"));
    // The exact text tells this ending apart from a right click, which is also answered with
    // cancelled.
    QCOMPARE(reply.argumentAt<1>(), QStringLiteral("cancelled in LibreCAD: the drawing was being closed"));
    // LibreCAD goes on with the drawing open and nothing added to it (its
    // point picking would use the closed drawing's deleted window: the close
    // is held back and only ends the placing).
    QVERIFY(lc->process.state() == QProcess::Running);
    // A null point means that no drawing is open, so this shows that the first close was held
    // back.
    QVERIFY(!drawingCentre(*lc).isNull());
    QVERIFY(drawing(*lc).value(QStringLiteral("inserts")).toArray().isEmpty());
    // Closed again, it closes.
    closeDrawing(*lc);
    QTRY_VERIFY_WITH_TIMEOUT(drawingCentre(*lc).isNull(), placeDeadlineMs);
    QVERIFY(lc->process.state() == QProcess::Running);
}

void LibreCadHost::noDrawingOpenAnswersFailed()
{
    std::unique_ptr<LibreCad> lc = start();
    QVERIFY(lc);
    closeDrawing(*lc);
    // The insertion must not be sent until the drawing is really gone, as the key press takes
    // effect some time after xdotool returns.
    QTRY_VERIFY_WITH_TIMEOUT(drawingCentre(*lc).isNull(), placeDeadlineMs);
    QDBusPendingCall pending = insert(*lc, corpus(QStringLiteral("dxf/AC1015/ezdxf__x0292430_c.dxf")));
    QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), placeDeadlineMs);
    QDBusPendingReply<QString, QString> reply = pending;
    QVERIFY2(!reply.isError(), qPrintable(reply.error().message()));
    QCOMPARE(reply.argumentAt<0>(), QStringLiteral("failed"));
    QCOMPARE(reply.argumentAt<1>(), QStringLiteral("no drawing is open in LibreCAD"));
    QVERIFY(lc->process.state() == QProcess::Running);
}

void LibreCadHost::quittingDuringTheWaitAnswersFailed()
{
    // Unlike a close, which is held back and answered with cancelled, quitting goes through: the
    // waiting call gets failed and the process ends.
    std::unique_ptr<LibreCad> lc = start();
    QVERIFY(lc);
    QDBusPendingCall pending = insert(*lc, corpus(QStringLiteral("dxf/AC1015/ezdxf__x0292430_c.dxf")));
    QTRY_VERIFY_WITH_TIMEOUT(placing(*lc), placeDeadlineMs);
    // File > Quit (Ctrl+Q), pointer over the drawing.
    const QPoint at = drawingCentre(*lc);
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
    QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), placeDeadlineMs);
    QDBusPendingReply<QString, QString> reply = pending;
    QVERIFY2(!reply.isError(), qPrintable(reply.error().message()));
    QCOMPARE(reply.argumentAt<0>(), QStringLiteral("failed"));
    QCOMPARE(reply.argumentAt<1>(), QStringLiteral("the drawing was closed in LibreCAD"));
    // And LibreCAD exits, as quitting asked.
    QTRY_VERIFY_WITH_TIMEOUT(lc->process.state() == QProcess::NotRunning, placeDeadlineMs);
    // NotRunning would also be true after a crash; the exit status tells the two apart.
    QCOMPARE(lc->process.exitStatus(), QProcess::NormalExit);
}

// File > Close on the unmodified drawing (Ctrl+W), pointer over it.
void LibreCadHost::closeDrawing(const LibreCad& lc)
{
    // A failed QVERIFY leaves only this helper, not the test that called it, so callers still wait
    // for the effect of the close themselves.
    const QPoint at = drawingCentre(lc);
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+w")}));
}

void LibreCadHost::killedDuringTheWaitAnswersAnError()
{
    std::unique_ptr<LibreCad> lc = start();
    QVERIFY(lc);
    QDBusPendingCall pending = insert(*lc, corpus(QStringLiteral("dxf/AC1015/ezdxf__x0292430_c.dxf")));
    QTRY_VERIFY_WITH_TIMEOUT(placing(*lc), placeDeadlineMs);
    // The process gets no chance to answer or clean up. The error comes from the message bus,
    // which answers an open call when the called program drops its connection.
    lc->process.kill();
    // The caller hears of it at once, not after its long time limit.
    QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), placeDeadlineMs);
    // There is no status string to read in this case, so a caller has to check for an error before
    // it looks at the arguments.
    QVERIFY(pending.isError());
}

// Starts the tests with an event loop but no GUI application, since the windows belong to LibreCAD
// and the input goes through xdotool. The class is declared in a .cpp file, so its moc output is
// included right below.
QTEST_GUILESS_MAIN(LibreCadHost)
#include "librecad_host_qtest.moc"
