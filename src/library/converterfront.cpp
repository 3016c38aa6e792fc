/*
 * Routes each conversion to a one-shot process for a registered converter or to the serving
 * process for the bundled one. Both answers come back through signals and meet in deliver(), which
 * sends the one result. The running flag, cleared by cancel() and deliver(), decides whether an
 * answer still counts. The waiting variants bypass all of this state and run a process directly.
 */
#include "converterfront.h"

#include "library/convertservice.h"

#include <QFile>
#include <QFileInfo>

namespace library {

Converter::Converter(QObject* parent) : QObject(parent), m_job(new ConverterJob(this))
{
    connect(m_job, &ConverterJob::finished, this, &Converter::onProcessDone);
}

Converter::~Converter()
{
    cancel();
}

QString Converter::program() const
{
    if (!m_registered.isEmpty())
        return m_registered;
    return m_bundled.isEmpty() ? bundledConverterPath() : m_bundled;
}

bool Converter::available() const
{
    const QString converter = program();
    return !converter.isEmpty() && QFileInfo(converter).isFile();
}

int Converter::serversStarted() const
{
    return m_service ? m_service->serversStarted() : 0;
}

ConvertService& Converter::service(const QString& program)
{
    // A service is tied to the program it was created with, so a changed path needs a new one.
    if (m_service && m_service->program() != program) {
        delete m_service;
        m_service = nullptr;
    }
    if (!m_service) {
        m_service = new ConvertService(program, this);
        connect(m_service, &ConvertService::converted, this, &Converter::onServed);
    }
    return *m_service;
}

quint64 Converter::convert(const QString& drawing, const QString& outputFolder, bool shown)
{
    // ConverterJob::start() ignores a request while its job runs, so the old run has to be ended
    // first.
    if (m_running)
        cancel();
    const quint64 stamp = m_stamp.renew();
    m_running = true;
    if (!m_registered.isEmpty()) {
        ConverterRequest request;
        request.program = m_registered;
        request.drawing = drawing;
        request.outputFolder = outputFolder;
        request.shown = converterShown(shown, drawing, outputFolder);
        request.timeLimitMs = m_timeLimitMs;
        m_job->start(request);
        return stamp;
    }
    ConvertService& server = service(program());
    server.setAnswerLimitMs(m_timeLimitMs);
    // onServed() matches answers against this number, so an answer must not arrive before the
    // assignment.
    m_served = server.convert(drawing, convertedDxfPath(drawing, outputFolder));
    return stamp;
}

void Converter::cancel()
{
    m_stamp.renew();
    // Cleared before the converters are ended, so that anything they still report is dropped.
    m_running = false;
    m_job->abandon();
    if (m_service)
        m_service->stop();
}

void Converter::onProcessDone(const ConverterResult& result)
{
    if (m_running)
        deliver(result);
}

// The serving converter's answer as the result of a run.
void Converter::onServed(quint64 id, const ConvertAnswer& answer)
{
    // With request 8 current, a late answer to request 7 is ignored.
    if (!m_running || id != m_served)
        return;
    ConverterResult result;
    result.timeLimitMs = m_timeLimitMs;
    // A refused drawing also counts as Finished; the empty dxf marks the failure and errorLine
    // says why.
    result.outcome = answer.notStarted ? ConverterOutcome::FailedToStart : ConverterOutcome::Finished;
    if (!answer.notStarted)
        result.errorLine = answer.reason;  // the converter's reason, or the limit it went over
    const QString dxf = QFile::decodeName(answer.output);
    if (answer.ok && QFileInfo(dxf).isFile())
        result.dxf = dxf;
    deliver(result);
}

void Converter::deliver(const ConverterResult& result)
{
    // Cleared before the signal, so a slot that starts the next drawing from finished() does not
    // cancel first.
    m_running = false;
    emit finished(result);
}

ConverterResult Converter::convertAndWait(const ConverterRequest& request)
{
    return runConverter(request);
}

ConverterResult Converter::convertAndWait(const QString& drawing, const QString& outputFolder, int timeLimitMs,
                                          bool shown)
{
    ConverterRequest request;
    request.program = converterToUse(registeredConverterPath());
    request.drawing = drawing;
    request.outputFolder = outputFolder;
    request.shown = converterShown(shown, drawing, outputFolder);
    request.timeLimitMs = timeLimitMs;
    if (request.program.isEmpty() || !QFileInfo(request.program).isFile()) {
        // The outcome keeps its default, FailedToStart, and reason() returns this text.
        ConverterResult missing;
        missing.errorLine = kConverterMissing;
        return missing;
    }
    return runConverter(request);
}

} // namespace library
