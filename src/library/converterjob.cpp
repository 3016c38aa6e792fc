#include "converterjob.h"

#include "library/processgroup.h"
#include "platform/filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdlib>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace library {

namespace {

// Standard error is kept up to this many of its last bytes.
constexpr qsizetype kErrorTail = 4096;
// The error line shown to the user is cut to this many characters.
constexpr qsizetype kErrorLineLength = 400;

// Copies the file at from to the path to through a temporary file beside it
// renamed over it, so that to is written whole or not at all.
bool copyWhole(const QString& from, const QString& to)
{
    QFile source;
    if (!platform::openForRead(source, from))
        return false;
    QByteArray temporary = platform::fileNameToBytes(to) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    ::fchmod(fd, 0644);
    QFile target;
    bool ok = target.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    while (ok && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 16);
        ok = !chunk.isEmpty() && target.write(chunk) == chunk.size();
    }
    ok = ok && target.flush();
    if (target.isOpen())
        target.close();
    else
        ::close(fd);
    ok = ok && ::rename(temporary.constData(), platform::fileNameToBytes(to).constData()) == 0;
    if (!ok)
        ::unlink(temporary.constData());
    return ok;
}

} // namespace

// A drawing whose path is not UTF-8 cannot be named on the converter's
// command line (QProcess passes arguments as UTF-8). It is handed over as a
// link with a UTF-8 name (its name as the user reads it) in a private
// temporary folder, and the converter writes into that folder too; the DXF
// is then moved to the name of the drawing's own bytes. So the converter
// reads exactly the user's file and never writes over another file of the
// output folder that happens to bear the readable name.
struct ConverterStaging {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/tessaline-convert-XXXXXX")};
    QString drawing;  // the link the converter is given
    QString output;   // the folder it writes into

    static bool needed(const ConverterRequest& request)
    {
        return platform::hasEscapedBytes(request.drawing)
               || platform::hasEscapedBytes(request.outputFolder);
    }

    bool prepare(const ConverterRequest& request)
    {
        if (!dir.isValid() || !QDir(dir.path()).mkdir(QStringLiteral("in")))
            return false;
        QString name = platform::portableFileName(QFileInfo(request.drawing).fileName());
        if (name.isEmpty() || name.startsWith(u'.'))
            name.prepend(QStringLiteral("drawing"));
        drawing = dir.path() + QStringLiteral("/in/") + name;
        output = dir.path();
        return platform::makeSymLink(QFileInfo(request.drawing).absoluteFilePath(), drawing);
    }

    // Moves the converter's DXF to where the request expects it.
    void deliver(const ConverterRequest& request) const
    {
        const QString written = convertedDxfPath(drawing, output);
        if (!platform::isFile(written))
            return;
        const QString expected = convertedDxfPath(request.drawing, request.outputFolder);
        if (!platform::renameFile(written, expected))
            copyWhole(written, expected);
    }
};

namespace {

void prepare(QProcess& process, const ConverterRequest& request, const ConverterStaging* staging)
{
    process.setProgram(request.program);
    process.setArguments(staging ? converterArguments(staging->drawing, staging->output)
                                 : converterArguments(request.drawing, request.outputFolder));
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
    if (outcome == ConverterOutcome::Finished && platform::isFile(dxf))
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
        endProcessGroup(m_group);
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
    letGoOfProcess(m_process, m_group);
    m_process = nullptr;
    m_staging.reset();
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
    m_staging.reset();
    if (ConverterStaging::needed(request)) {
        m_staging = std::make_unique<ConverterStaging>();
        if (!m_staging->prepare(request)) {
            m_staging.reset();
            report(resultOf(request, ConverterOutcome::FailedToStart, -1, false, {}));
            return;
        }
    }
    m_process = new QProcess;
    prepare(*m_process, request, m_staging.get());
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
    endProcessGroup(m_group);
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
    endProcessGroup(m_group); // whatever the converter left running: the group outlives its first process
    if (m_staging && m_ending == ConverterOutcome::Finished)
        m_staging->deliver(m_request);
    m_staging.reset();
    report(resultOf(m_request, m_ending, exitCode, status == QProcess::CrashExit, m_errors));
}

void ConverterJob::onError(QProcess::ProcessError error)
{
    if (!m_running || error != QProcess::FailedToStart)
        return;
    m_staging.reset();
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
    std::unique_ptr<ConverterStaging> staging;
    if (ConverterStaging::needed(request)) {
        staging = std::make_unique<ConverterStaging>();
        if (!staging->prepare(request))
            return resultOf(request, ConverterOutcome::FailedToStart, -1, false, {});
    }
    QProcess process;
    prepare(process, request, staging.get());
    process.start();
    if (!process.waitForStarted(-1))
        return resultOf(request, ConverterOutcome::FailedToStart, -1, false, {});
    const qint64 group = process.processId();
    ConverterOutcome outcome = ConverterOutcome::Finished;
    if (!process.waitForFinished(std::max(1, request.timeLimitMs))) {
        outcome = ConverterOutcome::TimedOut;
        endProcessGroup(group);
        process.waitForFinished(-1);
    }
    endProcessGroup(group);
    QByteArray errors;
    keepTail(errors, process.readAllStandardError());
    if (staging && outcome == ConverterOutcome::Finished)
        staging->deliver(request);
    return resultOf(request, outcome, process.exitCode(), process.exitStatus() == QProcess::CrashExit,
                    errors);
}

} // namespace library
