/*
 * Runs tessaline-tool to its end and collects what it leaves. The environment is built in layers,
 * the system's, then two settings for Qt, then the caller's extra variables, so a later layer
 * wins.
 */
#include "support/toolrunner.h"

#include "support/memorylimit.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

namespace testtool {

ToolRun runTool(const QStringList& args, const QProcessEnvironment& extra, qint64 addressSpace)
{
    static const QTemporaryDir runtime; // a private runtime folder keeps Qt quiet
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(extra);
    QProcess process;
    process.setProcessEnvironment(env);
    // The modifier runs in the child before the tool starts, so the test process keeps its own
    // limits.
    if (addressSpace > 0)
        process.setChildProcessModifier(
            [addressSpace] { testmemory::limitAddressSpace(addressSpace); });
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/tessaline-tool"),
                  args);
    ToolRun run;
    // This is also false when the tool could not start; exitCode then stays -1.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace testtool
