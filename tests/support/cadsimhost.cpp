/*
 * Runs the executable as a child process, learns its bus name from the first line it prints, and
 * then uses two channels: blocking D-Bus calls go in, and a log file in the object's own temporary
 * folder comes back. The log readers all build on calls(), which reads the file afresh each time,
 * so they see what had been written up to that moment. An empty bus name stands for a failed
 * start.
 */
#include "cadsimhost.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>

QString cadsimPath()
{
#ifdef TESSALINE_CADSIM
    return QStringLiteral(TESSALINE_CADSIM);
#else
    // The empty path makes the process fail to start, so the constructor returns early and
    // started() stays false.
    return {};
#endif
}

CadSimHost::CadSimHost(const QString& host, const QStringList& extraArgs)
{
    QStringList args{QStringLiteral("--host"), host, QStringLiteral("--log"), m_dir.filePath("log.jsonl")};
    args += extraArgs;
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(cadsimPath(), args);
    if (!m_process.waitForStarted(10000))
        return;
    const QDeadlineTimer deadline(15000);
    QByteArray out;
    while (!deadline.hasExpired() && !out.contains('\n')) {
        // A wait of 500 ms without output does not end the loop; only a process that is no longer
        // running does. The line may also arrive in pieces, hence the collecting in out.
        if (!m_process.waitForReadyRead(500) && m_process.state() != QProcess::Running)
            return;
        out += m_process.readAllStandardOutput();
    }
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    if (line.startsWith("ready "))
        m_busName = QString::fromUtf8(line.mid(6));
}

// Killing here, before the members go, ends the process while its log folder still exists.
CadSimHost::~CadSimHost() { kill(); }

void CadSimHost::kill()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        // Waiting reaps the child, so the state check above makes a second call, such as the
        // destructor's, do nothing.
        m_process.waitForFinished(5000);
    }
}

bool CadSimHost::control(const QString& method, const QVariantList& args)
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_busName, QStringLiteral("/org/tessaline/CadSim"),
                                                       QStringLiteral("org.tessaline.CadSim1"), method);
    call.setArguments(args);
    // An error reply, or none within 5 s, has another message type and gives false.
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000).type()
        == QDBusMessage::ReplyMessage;
}

QList<QJsonObject> CadSimHost::calls() const
{
    QFile file(m_dir.filePath("log.jsonl"));
    QList<QJsonObject> entries;
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    // The split leaves an empty piece after the last newline, which is skipped. A line that does
    // not parse still adds an empty object.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty())
            entries.append(QJsonDocument::fromJson(line).object());
    return entries;
}

QStringList CadSimHost::callLines() const
{
    QStringList lines;
    for (const QJsonObject& entry : calls()) {
        QStringList args;
        for (const QJsonValue& v : entry.value("args").toArray())
            args.append(v.isArray() ? QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact))
                                    : v.toVariant().toString());
        lines.append(entry.value("call").toString() + QLatin1Char(' ') + args.join(QLatin1Char('|')));
    }
    return lines;
}

QList<QJsonArray> CadSimHost::argsOf(const QString& call) const
{
    QList<QJsonArray> found;
    for (const QJsonObject& entry : calls())
        if (entry.value("call").toString() == call)
            found.append(entry.value("args").toArray());
    return found;
}

QString CadSimHost::typedText(QStringList* windowClasses) const
{
    QString text;
    for (const QJsonArray& args : argsOf(QStringLiteral("Char"))) {
        // Argument 2 is one UTF-16 unit; appending units in log order lets the two halves of a
        // surrogate pair meet again.
        text += QChar(char16_t(args.at(2).toInt()));
        if (windowClasses && !windowClasses->contains(args.at(1).toString()))
            windowClasses->append(args.at(1).toString());
    }
    return text;
}
