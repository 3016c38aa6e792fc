#include "converterjob.h"

#include <QFileInfo>
#include <QProcessEnvironment>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace library {

namespace {

// Standard error is kept up to this many of its last bytes.
constexpr qsizetype kErrorTail = 4096;
// The error line shown to the user is cut to this many characters.
constexpr qsizetype kErrorLineLength = 400;

void prepare(QProcess& process, const ConverterRequest& request)
{
    process.setProgram(request.program);
    process.setArguments(converterArguments(request.drawing, request.outputFolder));
    // A group of its own, so that ending the converter ends what it started.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    if (request.shown) {
        process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    } else {
        process.setStandardOutputFile(QProcess::nullDevice());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
    }
}

// Ends every process of the converter's group. The group outlives its first
// process while any process it started runs, so this also reaches what a
// converter that has ended left behind.
void endGroup(qint64 group)
{
    if (group > 0)
        ::kill(-pid_t(group), SIGKILL);
}

void keepTail(QByteArray& errors, const QByteArray& more)
{
    errors += more;
    if (errors.size() > kErrorTail)
        errors.remove(0, errors.size() - kErrorTail);
}

QString lastLine(const QByteArray& errors)
{
    const QList<QByteArray> lines = errors.split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = QString::fromLocal8Bit(it->trimmed());
        if (!line.isEmpty())
            return line.left(kErrorLineLength);
    }
    return {};
}

ConverterResult resultOf(const ConverterRequest& request, ConverterOutcome outcome, int exitCode,
                         bool crashed, const QByteArray& errors)
{
    ConverterResult result;
    result.outcome = outcome;
    result.exitCode = exitCode;
    result.crashed = crashed;
    result.timeLimitMs = request.timeLimitMs;
    result.errorLine = lastLine(errors);
    const QString dxf = convertedDxfPath(request.drawing, request.outputFolder);
    if (outcome == ConverterOutcome::Finished && QFileInfo(dxf).isFile())
        result.dxf = dxf;
    return result;
}

} // namespace

QString ConverterResult::reason() const
{
    if (!errorLine.isEmpty())
        return errorLine;
    switch (outcome) {
    case ConverterOutcome::FailedToStart:
        return QStringLiteral("起動に失敗しました．");
    case ConverterOutcome::TimedOut:
        return QStringLiteral("%1 秒以内に終わりませんでした．").arg(timeLimitMs / 1000.0);
    case ConverterOutcome::Stopped:
        return QStringLiteral("中止しました！");
    case ConverterOutcome::Finished:
        break;
    }
    if (crashed)
        return QStringLiteral("異常終了しました．");
    if (exitCode != 0)
        return QStringLiteral("終了コード %1").arg(exitCode);
    return {};
}

ConverterJob::ConverterJob(QObject* parent) : QObject(parent)
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        if (!m_running)
            return;
        m_ending = ConverterOutcome::TimedOut;
        endGroup(m_group);
    });
}

ConverterJob::~ConverterJob()
{
    abandon();
}

void ConverterJob::abandon()
{
    ++m_run;
    m_running = false;
    m_limit.stop();
    if (!m_process)
        return;
    m_process->disconnect(this);
    endGroup(m_group);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000); // a killed process is reaped at once
    }
    delete m_process;
    m_process = nullptr;
}

void ConverterJob::start(const ConverterRequest& request)
{
    if (m_running)
        return;
    if (m_process) {
        m_process->disconnect(this);
        m_process->deleteLater();
    }
    ++m_run;
    m_request = request;
    m_errors.clear();
    m_group = 0;
    m_ending = ConverterOutcome::Finished;
    m_running = true;
    m_process = new QProcess;
    prepare(*m_process, request);
    connect(m_process, &QProcess::finished, this, &ConverterJob::onFinished);
    connect(m_process, &QProcess::errorOccurred, this, &ConverterJob::onError);
    connect(m_process, &QProcess::readyReadStandardError, this, &ConverterJob::readErrors);
    m_process->start();
    // The child puts itself into a group of its own before it runs the
    // converter; doing the same from here closes the gap before it has, so
    // the group can be ended from the moment start() returns.
    m_group = m_process->processId();
    if (m_group > 0) {
        ::setpgid(pid_t(m_group), pid_t(m_group));
        m_limit.start(std::max(0, m_request.timeLimitMs));
    }
}

void ConverterJob::stop()
{
    if (!m_running)
        return;
    m_ending = ConverterOutcome::Stopped;
    endGroup(m_group);
}

void ConverterJob::readErrors()
{
    if (m_process)
        keepTail(m_errors, m_process->readAllStandardError());
}

void ConverterJob::onFinished(int exitCode, QProcess::ExitStatus status)
{
    if (!m_running)
        return;
    readErrors();
    endGroup(m_group); // whatever the converter left running
    report(resultOf(m_request, m_ending, exitCode, status == QProcess::CrashExit, m_errors));
}

void ConverterJob::onError(QProcess::ProcessError error)
{
    if (!m_running || error != QProcess::FailedToStart)
        return;
    report(resultOf(m_request, ConverterOutcome::FailedToStart, -1, false, {}));
}

void ConverterJob::report(ConverterResult result)
{
    m_running = false;
    m_limit.stop();
    // Always after start() has returned, and after the process's own signal.
    const unsigned run = m_run;
    QMetaObject::invokeMethod(
        this,
        [this, result, run] {
            if (run == m_run)
                emit finished(result);
        },
        Qt::QueuedConnection);
}

ConverterResult runConverter(const ConverterRequest& request)
{
    QProcess process;
    prepare(process, request);
    process.start();
    if (!process.waitForStarted(-1))
        return resultOf(request, ConverterOutcome::FailedToStart, -1, false, {});
    const qint64 group = process.processId();
    ConverterOutcome outcome = ConverterOutcome::Finished;
    if (!process.waitForFinished(std::max(1, request.timeLimitMs))) {
        outcome = ConverterOutcome::TimedOut;
        endGroup(group);
        process.waitForFinished(-1);
    }
    endGroup(group);
    QByteArray errors;
    keepTail(errors, process.readAllStandardError());
    return resultOf(request, outcome, process.exitCode(), process.exitStatus() == QProcess::CrashExit,
                    errors);
}

QString convertWithoutWindow(const QString& dwgPath, const QString& outputFolder, int timeLimitMs,
                             ConverterResult* result)
{
    ConverterRequest request;
    request.program = converterToUse(registeredConverterPath());
    request.drawing = dwgPath;
    request.outputFolder = outputFolder;
    request.timeLimitMs = timeLimitMs;
    ConverterResult run;
    if (!request.program.isEmpty() && QFileInfo(request.program).isFile()) {
        run = runConverter(request);
    } else {
        run.errorLine = kConverterMissing;
    }
    if (result)
        *result = run;
    return run.dxf;
}

} // namespace library
