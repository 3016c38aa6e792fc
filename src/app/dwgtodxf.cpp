#include "dwgtodxf.h"

#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/folders.h"
#include "platform/inifile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>

namespace app {

namespace {

// The settings file of the program (Tessaline.ini), whichever executable reads it.
QString programSettingsPath()
{
    return platform::programFolder() + QStringLiteral("/Tessaline.ini");
}

// The hourglass for as long as it lives.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

void prepareChannels(QProcess& process, bool shown)
{
    if (shown) {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        return;
    }
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
}

void endProcess(QProcess& process)
{
    process.kill();
    process.waitForFinished(5000);
}

} // namespace

QStringList converterArguments(const QString& dwgPath, const QString& outputFolder)
{
    const QFileInfo drawing(dwgPath);
    return {drawing.absolutePath(), outputFolder, QStringLiteral("ACAD2000"), QStringLiteral("DXF"),
            QStringLiteral("0"), QStringLiteral("0"), drawing.fileName()};
}

QString convertedDxfPath(const QString& dwgPath, const QString& outputFolder)
{
    const QString name = QFileInfo(dwgPath).fileName();
    const int dot = name.lastIndexOf(u'.');
    return outputFolder + QLatin1Char('/') + (dot > 0 ? name.left(dot) : name) + QStringLiteral(".dxf");
}

bool converterShown(bool showWanted, const QString& dwgPath, const QString& outputFolder)
{
    return showWanted || QDir(QFileInfo(dwgPath).absolutePath()).isRoot() || QDir(outputFolder).isRoot();
}

QString bundledConverterPath()
{
    const QFileInfo launcher(platform::executableFolder() + QLatin1Char('/')
                             + QLatin1String(kBundledConverterName));
    return launcher.isFile() && launcher.isExecutable() ? launcher.absoluteFilePath() : QString();
}

QString registeredConverterPath()
{
    const platform::IniFile ini(programSettingsPath());
    return ini.readString(QStringLiteral("ODA"), QStringLiteral("FullName"), QString());
}

QString converterToUse(const QString& registered)
{
    return registered.isEmpty() ? bundledConverterPath() : registered;
}

ConverterOutcome runConverter(const QString& exePath, const QString& dwgPath,
                              const QString& outputFolder, const ConverterWait& wait)
{
    QProcess process;
    process.setProgram(exePath);
    process.setArguments(converterArguments(dwgPath, outputFolder));
    prepareChannels(process, wait.shown);
    process.start();
    if (!process.waitForStarted(-1))
        return ConverterOutcome::FailedToStart;

    QElapsedTimer sinceStop;
    while (process.state() != QProcess::NotRunning) {
        platform::pumpEvents();
        if (wait.abandon && wait.abandon()) {
            endProcess(process);
            return ConverterOutcome::Abandoned;
        }
        if (!sinceStop.isValid() && wait.stopRequested && wait.stopRequested())
            sinceStop.start();
        if (sinceStop.isValid() && sinceStop.elapsed() >= wait.graceMs) {
            endProcess(process);
            return ConverterOutcome::Stopped;
        }
        process.waitForFinished(1);
    }
    QThread::msleep(1);
    return ConverterOutcome::Finished;
}

ConverterOutcome DwgToDxf(QWidget* owner, const QString& exepath, const QString& DwgPath,
                          const ConverterWait& wait)
{
    ConverterOutcome outcome;
    {
        WaitCursor hourglass;
        outcome = runConverter(exepath, DwgPath, platform::conversionFolder(), wait);
    }
    if (outcome == ConverterOutcome::FailedToStart)
        platform::dialogs().error(owner, QStringLiteral("エラー"), QStringLiteral("起動に失敗しました．"));
    return outcome;
}

QString convertWithoutWindow(const QString& dwgPath, const QString& outputFolder, int timeLimitMs)
{
    const QString exe = converterToUse(registeredConverterPath());
    if (exe.isEmpty() || !QFileInfo(exe).isFile())
        return {};
    const QDeadlineTimer deadline(timeLimitMs);
    ConverterWait wait;
    wait.abandon = [&deadline] { return deadline.hasExpired(); };
    if (runConverter(exe, dwgPath, outputFolder, wait) != ConverterOutcome::Finished)
        return {};
    const QString dxf = convertedDxfPath(dwgPath, outputFolder);
    return QFileInfo(dxf).isFile() ? dxf : QString();
}

} // namespace app
