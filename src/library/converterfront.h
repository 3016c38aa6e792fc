#pragma once
// Converting one DWG into a DXF, whichever converter does it: the registered
// converter, started once per drawing (ConverterJob), or the bundled
// converter kept running and serving drawing after drawing (ConvertService).
// Callers name the programs there are; the front chooses between them and
// gives every conversion the same result.
//
// One conversion at a time: a newer convert() or a cancel() makes the one
// under way stale (its stamp is no longer current), ends its converter and
// drops its result. Ending a converter never waits for it.
#include "library/converterjob.h"
#include "library/job.h"

#include <QObject>
#include <QString>

namespace library {

class ConvertService;
struct ConvertAnswer;

class Converter : public QObject {
    Q_OBJECT
public:
    explicit Converter(QObject* parent = nullptr);
    // Ends the converters with every process they started, without a signal.
    ~Converter() override;
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // The registered converter ("" when none is registered).
    void setRegistered(const QString& program) { m_registered = program; }
    // The bundled converter ("" for the one beside the executable).
    void setBundled(const QString& program) { m_bundled = program; }
    // How long one drawing's converter may run before it is ended.
    void setTimeLimit(int ms) { m_timeLimitMs = ms; }
    int timeLimit() const { return m_timeLimitMs; }

    // The converter to use: the registered one whenever one is registered,
    // else the bundled one.
    QString program() const;
    // Whether there is a converter to use (its program is a file).
    bool available() const;

    // Converts drawing into outputFolder; the DXF expected is
    // convertedDxfPath(drawing, outputFolder). shown: see converterShown()
    // (a registered converter only). finished() follows once, always after
    // this has returned, unless a newer convert() or cancel() comes first.
    // Returns the conversion's stamp.
    quint64 convert(const QString& drawing, const QString& outputFolder, bool shown = false);
    // Ends the conversion under way; its result never arrives.
    void cancel();
    bool isRunning() const { return m_running; }
    // The stamp of the newest conversion.
    quint64 stamp() const { return m_stamp.value(); }
    // How many times the serving converter was started.
    int serversStarted() const;

    // The same conversion waited for on the calling thread, one process
    // whichever the converter: for command-line tools and workers, never for
    // the GUI thread. The converter to use is the program's registered one,
    // else the bundled one; without either the result's error line says so.
    static ConverterResult convertAndWait(const QString& drawing, const QString& outputFolder,
                                          int timeLimitMs = kConversionTimeLimitMs, bool shown = false);
    // The same with the converter given.
    static ConverterResult convertAndWait(const ConverterRequest& request);

signals:
    void finished(const library::ConverterResult& result);

private:
    void onProcessDone(const ConverterResult& result);
    void onServed(quint64 id, const ConvertAnswer& answer);
    void deliver(const ConverterResult& result);
    ConvertService& service(const QString& program);

    QString m_registered;
    QString m_bundled;
    int m_timeLimitMs = kConversionTimeLimitMs;
    ConverterJob* m_job = nullptr;
    ConvertService* m_service = nullptr;
    quint64 m_served = 0;  // the serving converter's number of the current request
    Stamp m_stamp;
    bool m_running = false;
};

} // namespace library
