#pragma once
// The bundled converter kept running: a client of "tessaline-dwg2dxf --serve"
// (one JSON line a request on its standard input, one answer a line on its
// standard output, in order), followed through QProcess signals. Requests
// wait in a queue and go one at a time; each gets one answer. The server
// restarts its own worker when a drawing crashes or hangs it; a server that
// ends fails the drawing it was converting with the reason and is started
// again for the next request. The server runs in a process group of its own,
// ended whole when the service stops, and is let go after a while without work.
#include "library/converter.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

namespace library {

struct ConvertAnswer {
    QByteArray input;   // the paths as asked, bytes
    QByteArray output;
    bool ok = false;
    QString reason;     // why not, one line
    QString limit;      // "memory" or "time" when the drawing went over that limit
    bool notStarted = false;  // the converter could not be started: nothing is known of the drawing
};

class ConvertService : public QObject {
    Q_OBJECT
public:
    // The server is program (the bundled converter when empty).
    explicit ConvertService(const QString& program = QString(), QObject* parent = nullptr);
    // Ends the server's whole process group, without answers.
    ~ConvertService() override;
    ConvertService(const ConvertService&) = delete;
    ConvertService& operator=(const ConvertService&) = delete;

    QString program() const { return m_program; }
    // An answer still missing this long after its request went is given up:
    // the server is ended and the drawing fails.
    void setAnswerLimitMs(int ms) { m_answerLimitMs = ms; }
    // The server is let go after this long without a request (0: at once).
    void setIdleLimitMs(int ms) { m_idle.setInterval(ms); }

    // Queues the conversion of input into the DXF output; returns its number.
    // converted() follows once, always after this has returned.
    quint64 convert(const QString& input, const QString& output);
    // The same with paths as bytes (QFile::encodeName): names that are not
    // UTF-8 go to the server byte for byte.
    quint64 convertBytes(const QByteArray& input, const QByteArray& output);

    // Requests queued and not yet sent are dropped without an answer.
    void clearQueue();
    // Requests queued or in the server.
    int pending() const { return int(m_queue.size()) + (m_inFlight ? 1 : 0); }
    bool isServing() const { return m_process != nullptr; }
    qint64 serverProcessId() const { return m_process ? m_process->processId() : 0; }
    // How many times a server was started.
    int serversStarted() const { return m_started; }
    // Ends the server now; a request in it fails ("中止しました！"), the queue is dropped.
    void stop();

signals:
    void converted(quint64 id, const library::ConvertAnswer& answer);

private:
    struct Request {
        quint64 id = 0;
        QByteArray input;
        QByteArray output;
    };
    void schedule();
    void sendNext();
    bool startServer();
    void endServer();
    void readAnswers();
    void onServerEnded(int exitCode, QProcess::ExitStatus status);
    void onServerError(QProcess::ProcessError error);
    void fail(const QString& reason, const QString& limit = QString(), bool notStarted = false);
    void answer(const ConvertAnswer& answer);

    QString m_program;
    QList<Request> m_queue;
    Request m_current;
    bool m_inFlight = false;
    bool m_scheduled = false;
    quint64 m_nextId = 1;
    QProcess* m_process = nullptr;
    qint64 m_group = 0;
    QByteArray m_out;
    QByteArray m_errors;
    QTimer m_answerTimer;
    QTimer m_idle;
    int m_answerLimitMs = kConversionTimeLimitMs;
    int m_started = 0;
};

} // namespace library

Q_DECLARE_METATYPE(library::ConvertAnswer)
