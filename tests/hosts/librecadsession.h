#pragma once
// A LibreCAD of its own for the host tests: a temporary home folder with the
// host plug-in and a configuration that skips the first-start dialog and the
// splash screen, started on the X server and session bus that
// tests/hosts/run-under-x gives the test. Clicks and keys go to LibreCAD
// through the X server (xdotool), as a user's do; the drawing is read back
// through the plug-in's test-only read-back (TESSALINE_LIBRECAD_TEST=1).
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace librecadtest {

inline const QString hostPath = QStringLiteral("/org/tessaline/CadHost");
inline const QString windowsInterface = QStringLiteral("org.tessaline.CadHost1");
inline const QString insertInterface = QStringLiteral("org.tessaline.CadHost.Insert1");
inline const QString testPath = QStringLiteral("/org/tessaline/LibreCadTest");
inline const QString testInterface = QStringLiteral("org.tessaline.LibreCadTest1");
constexpr int insertTimeoutMs = 30 * 60 * 1000;  // as the program waits for a user
constexpr int startDeadlineMs = 60000;
// Deadlines of polls, generous for a machine busy with other tests.
constexpr int placeDeadlineMs = 60000;

inline QString corpus(const QString& relative)
{
    return QDir::current().absoluteFilePath(QStringLiteral("../shared/corpus/") + relative);
}

struct LibreCad {
    QTemporaryDir home;
    QProcess process;
    QString service;

    ~LibreCad()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
};

// Why the tests cannot run here (empty when they can): LibreCAD, the plug-in,
// xdotool, the X server or the session bus missing.
inline QString missingForLibreCad(const QString& plugin)
{
    if (QStandardPaths::findExecutable(QStringLiteral("librecad")).isEmpty())
        return QStringLiteral("librecad is not installed (scripts/setup-deps installs it)");
    if (plugin.isEmpty() || !QFileInfo::exists(plugin))
        return QStringLiteral("the LibreCAD host plug-in was not built (LibreCAD's sources or Qt 5 missing)");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return QStringLiteral("xdotool is not installed (scripts/setup-deps installs it)");
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !QDBusConnection::sessionBus().isConnected())
        return QStringLiteral("no X server or session bus: run under tests/hosts/run-under-x");
    return {};
}

inline QDBusMessage call(const LibreCad& lc, const QString& path, const QString& interface,
                         const QString& method, const QList<QVariant>& args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(lc.service, path, interface, method);
    m.setArguments(args);
    return QDBusConnection::sessionBus().call(m, QDBus::Block, 10000);
}

inline QDBusPendingCall insert(const LibreCad& lc, const QString& file)
{
    QDBusMessage m = QDBusMessage::createMethodCall(lc.service, hostPath, insertInterface,
                                                    QStringLiteral("InsertDrawing"));
    m << QFile::encodeName(file);
    return QDBusConnection::sessionBus().asyncCall(m, insertTimeoutMs);
}

// The drawing as the plug-in reads it back: its blocks and inserts.
inline QJsonObject drawing(const LibreCad& lc)
{
    const QDBusMessage r = call(lc, testPath, testInterface, QStringLiteral("Drawing"));
    if (r.type() != QDBusMessage::ReplyMessage || r.signature() != QLatin1String("s"))
        return {};
    return QJsonDocument::fromJson(r.arguments().at(0).toString().toUtf8()).object();
}

// True while LibreCAD waits for the user to place a drawing.
inline bool placing(const LibreCad& lc)
{
    const QDBusMessage r = call(lc, testPath, testInterface, QStringLiteral("Placing"));
    return r.type() == QDBusMessage::ReplyMessage && r.arguments().value(0).toBool();
}

// The centre of the drawing area on the screen; null without a drawing.
inline QPoint drawingCentre(const LibreCad& lc)
{
    const QDBusMessage r = call(lc, testPath, testInterface, QStringLiteral("DrawingArea"));
    if (r.type() != QDBusMessage::ReplyMessage || r.signature() != QLatin1String("iiii"))
        return {};
    const QList<QVariant> a = r.arguments();
    return QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()).center();
}

inline bool xdotool(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// A click of the button at a point of the screen.
inline bool clickAt(const QPoint& at, int button)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QString::number(button)});
}

// LibreCAD tells the user, in a message box, that its DWG support is not
// complete each time it reads a DWG: the user presses Enter.
inline void dismissDwgNotice()
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                  QStringLiteral("^Information$")});
    search.waitForFinished(10000);
    const QByteArray window = search.readAllStandardOutput().split('\n').value(0).trimmed();
    if (window.isEmpty())
        return;
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::fromLatin1(window),
             QStringLiteral("20"), QStringLiteral("20")});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
}

// Starts LibreCAD with the plug-in and waits until the plug-in has taken its
// bus name and the new drawing is open; null when that did not happen.
inline std::unique_ptr<LibreCad> startLibreCad(const QString& plugin)
{
    auto lc = std::make_unique<LibreCad>();
    const QDir home(lc->home.path());
    if (!home.mkpath(QStringLiteral(".librecad/plugins")) || !home.mkpath(QStringLiteral(".config/LibreCAD"))
        || !QFile::copy(plugin, home.filePath(QStringLiteral(".librecad/plugins/libtessaline-librecad.so"))))
        return nullptr;
    QFile config(home.filePath(QStringLiteral(".config/LibreCAD/LibreCAD.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return nullptr;
    config.write("[Startup]\nFirstLoad=0\nShowSplash=0\n");
    config.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("TESSALINE_LIBRECAD_TEST"), QStringLiteral("1"));
    lc->process.setProcessEnvironment(env);
    lc->process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    lc->process.setStandardOutputFile(QProcess::nullDevice());
    lc->process.start(QStandardPaths::findExecutable(QStringLiteral("librecad")), {});
    if (!lc->process.waitForStarted(startDeadlineMs))
        return nullptr;
    lc->service = QStringLiteral("org.tessaline.CadHost.librecad_%1").arg(lc->process.processId());

    // The plug-in takes its name once LibreCAD runs; the new drawing follows.
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!QTest::qWaitFor([&] { return bus->isServiceRegistered(lc->service).value(); }, startDeadlineMs)) {
        qWarning("LibreCAD did not take %s", qPrintable(lc->service));
        return nullptr;
    }
    if (!QTest::qWaitFor([&] { return !drawingCentre(*lc).isNull(); }, startDeadlineMs)) {
        qWarning("LibreCAD opened no drawing");
        return nullptr;
    }
    return lc;
}

}  // namespace librecadtest
