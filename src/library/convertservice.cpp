/*
 * Turns convert calls into JSON lines for a child process and its output lines back into converted
 * signals. A call only appends to the queue and schedules sendNext, which moves one request into
 * m_current, starts the server if none runs, and arms the answer timer. A reply, a timeout, a
 * server end or a stop then goes through answer, which frees the slot and schedules the next
 * request. m_inFlight guards m_current, and paths that give up on a server call endServer before
 * they report the failure.
 */
#include "convertservice.h"
#include "library/converter.h"
#include "library/processgroup.h"
#include "platform/filenames.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/types.h>
#include <unistd.h>

namespace library {

namespace {

// The server is let go after this long without a request.
constexpr int kIdleLimitMs = 30000;
// Standard error is kept up to this many of its last bytes, an answer line
// up to this many bytes.
constexpr qsizetype kErrorTail = 4096;
constexpr qsizetype kLongestLine = 1 << 20;

// Walks backwards past blank lines, since error output usually ends in a newline and its last
// piece would be empty. The text is cut to 400 characters.
QString lastLine(const QByteArray& errors)
{
    const QList<QByteArray> lines = errors.split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = QString::fromUtf8(it->trimmed());
        if (!line.isEmpty())
            return line.left(400);
    }
    return {};
}

} // namespace

ConvertService::ConvertService(const QString& program, QObject* parent)
    : QObject(parent), m_program(program.isEmpty() ? bundledConverterPath() : program)
{
    m_answerTimer.setSingleShot(true);
    connect(&m_answerTimer, &QTimer::timeout, this, [this] {
        if (!m_inFlight)
            return;
        // The server goes first: it may still be busy with this drawing, and the next request must
        // not be written to it.
        endServer();
        // Dividing by 1000.0 keeps fractions, so a limit of 1500 ms reads as 1.5.
        fail(QStringLiteral("%1 秒以内に終わりませんでした．").arg(m_answerLimitMs / 1000.0),
             QStringLiteral("time"));
    });
    m_idle.setSingleShot(true);
    m_idle.setInterval(kIdleLimitMs);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        if (!m_inFlight && m_queue.isEmpty())
            endServer();
    });
}

ConvertService::~ConvertService()
{
    endServer();
}

quint64 ConvertService::convert(const QString& input, const QString& output)
{
    return convertBytes(platform::fileNameToBytes(input), platform::fileNameToBytes(output));
}

quint64 ConvertService::convertBytes(const QByteArray& input, const QByteArray& output)
{
    const quint64 id = m_nextId++;
    m_queue.append(Request{id, input, output});
    schedule();
    return id;
}

// The request already in flight is left alone and still gets its answer.
void ConvertService::clearQueue()
{
    m_queue.clear();
}

void ConvertService::stop()
{
    // The queue is emptied before fail emits converted, so requests that a receiver adds in its
    // slot are kept.
    m_queue.clear();
    endServer();
    if (m_inFlight)
        fail(QStringLiteral("中止しました！"));
}

void ConvertService::schedule()
{
    if (m_scheduled)
        return;
    // Several convert calls in one turn of the event loop share a single sendNext. The queued call
    // is also what keeps converted from firing inside convert.
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &ConvertService::sendNext, Qt::QueuedConnection);
}

void ConvertService::sendNext()
{
    m_scheduled = false;
    if (m_inFlight)
        return;
    if (m_queue.isEmpty()) {
        // With no server running there is nothing to let go, so the idle timer stays off.
        if (m_process)
            m_idle.start();
        return;
    }
    m_idle.stop();
    // m_current is filled before the server is started because fail takes its paths and number
    // from it.
    m_current = m_queue.takeFirst();
    m_inFlight = true;
    if (!m_process && !startServer()) {
        fail(QStringLiteral("起動に失敗しました．"), QString(), true);
        return;
    }
    QJsonObject request;
    // JSON integers are signed here, and readAnswers compares with the same cast.
    request.insert(QStringLiteral("id"), qint64(m_current.id));
    setServeRequestPath(request, QStringLiteral("input"), platform::fileNameFromBytes(m_current.input));
    setServeRequestPath(request, QStringLiteral("output"), platform::fileNameFromBytes(m_current.output));
    // Compact JSON escapes line breaks inside strings, so the added newline is the only one and
    // ends the request.
    m_process->write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    m_answerTimer.start(std::max(1, m_answerLimitMs));
}

bool ConvertService::startServer()
{
    if (m_program.isEmpty())
        return false;
    // A half line left by an earlier server would otherwise spoil the first answer of the new one.
    m_out.clear();
    m_errors.clear();
    m_process = new QProcess(this);
    m_process->setProgram(m_program);
    m_process->setArguments({QStringLiteral("--serve")});
    // A group of its own, so that ending the server ends its worker too.
    m_process->setChildProcessModifier([] { ::setpgid(0, 0); });
    connect(m_process, &QProcess::readyReadStandardOutput, this, &ConvertService::readAnswers);
    connect(m_process, &QProcess::readyReadStandardError, this, [this] {
        m_errors += m_process->readAllStandardError();
        // With 5000 bytes held, the first 904 go and the last 4096 stay.
        if (m_errors.size() > kErrorTail)
            m_errors.remove(0, m_errors.size() - kErrorTail);
    });
    connect(m_process, &QProcess::finished, this, &ConvertService::onServerEnded);
    connect(m_process, &QProcess::errorOccurred, this, &ConvertService::onServerError);
    ++m_started;
    m_process->start();
    m_group = m_process->processId();
    // The parent makes the same call as the child, so the group exists whichever runs first. The
    // test matters: a process id of 0 would mean the calling program itself.
    if (m_group > 0)
        ::setpgid(pid_t(m_group), pid_t(m_group));
    return m_process != nullptr;
}

void ConvertService::endServer()
{
    m_idle.stop();
    if (!m_process)
        return;
    QProcess* process = m_process;
    // Cleared before the process is handed over, so that readAnswers, onServerEnded and
    // onServerError return early if a signal still arrives.
    m_process = nullptr;
    letGoOfProcess(process, m_group);
    m_group = 0;
}

void ConvertService::readAnswers()
{
    if (!m_process)
        return;
    m_out += m_process->readAllStandardOutput();
    qsizetype end;
    while ((end = m_out.indexOf('\n')) >= 0) {
        const QByteArray line = m_out.left(end);
        m_out.remove(0, end + 1);
        // A line that is not a JSON object gives an empty one, whose id reads as -1. Numbers start
        // at 1, so it is skipped like an answer to an earlier request.
        const QJsonObject reply = QJsonDocument::fromJson(line).object();
        if (!m_inFlight || reply.value(QStringLiteral("id")).toInteger(-1) != qint64(m_current.id))
            continue;
        ConvertAnswer a;
        a.input = m_current.input;
        a.output = m_current.output;
        a.ok = reply.value(QStringLiteral("ok")).toBool();
        if (!a.ok) {
            a.reason = reply.value(QStringLiteral("reason")).toString().left(400);
            a.limit = reply.value(QStringLiteral("limit")).toString();
        }
        answer(a);
        // A receiver of converted may have called stop, which ends the server under this loop.
        if (!m_process)
            return;
    }
    if (m_out.size() > kLongestLine)
        m_out.clear();
}

void ConvertService::onServerEnded(int exitCode, QProcess::ExitStatus status)
{
    // Answers still in the pipe are taken first, so a drawing finished just before the exit is not
    // reported as failed.
    readAnswers();
    if (!m_process)
        return;
    m_errors += m_process->readAllStandardError();
    const QString said = lastLine(m_errors);
    endServer();
    if (m_inFlight) {
        QString reason = status == QProcess::CrashExit
            ? QStringLiteral("the converter ended (crash)")
            : QStringLiteral("the converter ended (exit code %1)").arg(exitCode);
        if (!said.isEmpty())
            reason += QStringLiteral(": ") + said;
        fail(reason);
    } else {
        schedule();
    }
}

void ConvertService::onServerError(QProcess::ProcessError error)
{
    // A crash is also reported through finished and handled there; taking it here too would
    // pre-empt the reason built from the exit status.
    if (error != QProcess::FailedToStart || !m_process)
        return;
    endServer();
    if (m_inFlight)
        fail(QStringLiteral("起動に失敗しました．"), QString(), true);
}

void ConvertService::fail(const QString& reason, const QString& limit, bool notStarted)
{
    ConvertAnswer a;
    a.notStarted = notStarted;
    a.input = m_current.input;
    a.output = m_current.output;
    a.reason = reason;
    a.limit = limit;
    answer(a);
}

void ConvertService::answer(const ConvertAnswer& a)
{
    // The slot is freed before the signal, so receivers see the right pending count and a stop
    // from their slot cannot answer twice. The scheduled send is queued and leaves m_current
    // intact for the emit.
    m_inFlight = false;
    m_answerTimer.stop();
    schedule();
    emit converted(m_current.id, a);
}

} // namespace library
