#pragma once
// One run of a DWG-to-DXF converter as a job: the process is followed
// through its signals, runs in a process group of its own, and every way of
// ending it (its time limit, a stop, the job going away) ends the whole group,
// so that no process the converter started is left behind.
#include "library/converter.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <memory>

namespace library {

struct ConverterStaging;

struct ConverterRequest {
    QString program;       // the converter
    QString drawing;       // the DWG, full path
    QString outputFolder;  // where the DXF is written
    bool shown = false;    // see converterShown()
    int timeLimitMs = kConversionTimeLimitMs;
};

enum class ConverterOutcome {
    Finished,       // the converter ended by itself, whatever its exit code
    FailedToStart,  // it could not be started
    TimedOut,       // it still ran at its time limit and was ended
    Stopped,        // it was ended on request
};

struct ConverterResult {
    ConverterOutcome outcome = ConverterOutcome::FailedToStart;
    int exitCode = 0;
    bool crashed = false;
    int timeLimitMs = 0;
    // The last line the converter wrote to its standard error, if any.
    QString errorLine;
    // The DXF the converter wrote; empty when there is none.
    QString dxf;

    // Why the converter gave no DXF, in the user's words: its own error line
    // when it wrote one, else what ended it; empty when it ended by itself
    // with exit code 0 and said nothing.
    QString reason() const;
};

class ConverterJob : public QObject {
    Q_OBJECT
public:
    explicit ConverterJob(QObject* parent = nullptr);
    // Ends the converter and every process it started, without a signal.
    ~ConverterJob() override;
    ConverterJob(const ConverterJob&) = delete;
    ConverterJob& operator=(const ConverterJob&) = delete;

    // Starts a conversion; finished() follows once, always after start()
    // has returned. Ignored while a conversion runs.
    void start(const ConverterRequest& request);
    bool isRunning() const { return m_running; }
    // Ends the converter's whole process group now; finished() reports Stopped.
    void stop();
    // Ends the converter's whole process group now, without a signal.
    void abandon();

signals:
    void finished(const library::ConverterResult& result);

private:
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void onError(QProcess::ProcessError error);
    void readErrors();
    void report(ConverterResult result);

    QProcess* m_process = nullptr;
    // The private folder through which a drawing whose path is not UTF-8 is
    // handed to the converter, while it runs.
    std::unique_ptr<ConverterStaging> m_staging;
    QTimer m_limit;
    ConverterRequest m_request;
    qint64 m_group = 0;
    QByteArray m_errors;
    bool m_running = false;
    unsigned m_run = 0; // a finished() of an abandoned run is not sent
    ConverterOutcome m_ending = ConverterOutcome::Finished;
};

// The same run, waited for on the calling thread: for command-line tools and
// workers, never for the GUI thread (Converter::convertAndWait).
ConverterResult runConverter(const ConverterRequest& request);

} // namespace library

Q_DECLARE_METATYPE(library::ConverterResult)
