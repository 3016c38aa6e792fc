#include "drawingsession.h"

#include "dxf/progress.h"

#include <QMetaObject>

#include <algorithm>
#include <functional>
#include <mutex>
#include <utility>

namespace viewer {

// What the reads' threads send through: the session while it lives. What is
// sent runs on the session's thread; what is sent to a session gone is
// dropped.
struct DrawingSession::Link {
    std::mutex mutex;
    DrawingSession* session = nullptr;

    template <class Work>
    void post(Work work)
    {
        const std::lock_guard lock(mutex);
        if (!session)
            return;
        QMetaObject::invokeMethod(
            session, [s = session, work = std::move(work)] { work(*s); }, Qt::QueuedConnection);
    }
    void cut()
    {
        const std::lock_guard lock(mutex);
        session = nullptr;
    }
};

namespace {

// The reader's progress in percent, sent whenever the percentage changes.
class PercentProgress final : public dxf::DxfProgress {
public:
    template <class Send>
    explicit PercentProgress(Send send) : m_send(std::move(send))
    {
    }

    void setMaximum(int maximum) override { m_maximum = maximum; }
    int position() const override { return m_position; }
    void setPosition(int position) override
    {
        m_position = position;
        const int percent =
            m_maximum > 0 ? std::clamp(int(qint64(position) * 100 / m_maximum), 0, 100) : 0;
        if (percent != m_percent)
            m_send(m_percent = percent);
    }

private:
    std::function<void(int)> m_send;
    int m_maximum = 0;
    int m_position = 0;
    int m_percent = 0;
};

} // namespace

DrawingSession::DrawingSession(QObject* parent) : QObject(parent), m_link(std::make_shared<Link>())
{
    m_link->session = this;
}

DrawingSession::~DrawingSession()
{
    m_link->cut();
    stopReads();
    for (Read& read : m_reads)
        read.thread.join(); // told to stop: it ends within a few thousand pairs
}

void DrawingSession::open(const QString& path)
{
    stop();
    reapReads();
    const quint64 stamp = ++m_lastStamp;
    m_stamp = stamp;
    Read read;
    read.stop = std::make_shared<std::atomic<bool>>(false);
    read.ended = std::make_shared<std::atomic<bool>>(false);
    read.thread = std::thread(readOnThread, m_link, stamp, path, read.stop, read.ended);
    m_reads.push_back(std::move(read));
}

void DrawingSession::stop()
{
    m_stamp = 0;
    stopReads();
}

bool DrawingSession::reading() const
{
    return std::any_of(m_reads.begin(), m_reads.end(),
                       [](const Read& read) { return !read.ended->load(); });
}

void DrawingSession::readOnThread(const std::shared_ptr<Link>& link, quint64 stamp,
                                  const QString& path,
                                  const std::shared_ptr<std::atomic<bool>>& stop,
                                  const std::shared_ptr<std::atomic<bool>>& ended)
{
    auto drawing = std::make_shared<ReadDrawing>();
    drawing->path = path;
    PercentProgress progress([&link, stamp](int percent) {
        link->post([stamp, percent](DrawingSession& s) { s.takeProgress(stamp, percent); });
    });
    platform::CollectingReportSink reports;
    dxf::LoadOptions options;
    options.progress = &progress;
    options.keepPartial = true; // the viewer shows what was read before an error
    options.beforePrepare = [&link, stamp](const dxf::DxfStore& read) {
        auto layers = std::make_shared<dxf::DxfStore>();
        layers->Layers = read.Layers;
        link->post([stamp, layers](DrawingSession& s) { s.takeLayers(stamp, *layers); });
    };
    options.readTimer = &drawing->timer;
    options.stop = stop.get();
    drawing->outcome = dxf::loadDrawing(drawing->store, path, &reports, options);
    drawing->reports = std::move(reports.reports);
    if (stop->load())
        drawing.reset(); // void: its memory is given back here, not on the session's thread
    ended->store(true);
    link->post([stamp, drawing](DrawingSession& s) { s.takeDrawing(stamp, drawing.get()); });
}

void DrawingSession::takeProgress(quint64 stamp, int percent)
{
    if (stamp == m_stamp)
        emit progressed(percent);
}

void DrawingSession::takeLayers(quint64 stamp, const dxf::DxfStore& layers)
{
    if (stamp == m_stamp)
        emit layersRead(layers);
}

void DrawingSession::takeDrawing(quint64 stamp, ReadDrawing* drawing)
{
    reapReads();
    if (stamp != m_stamp || !drawing) {
        emit finished(dxf::LoadOutcome::Stopped);
        return;
    }
    m_stamp = 0;
    const dxf::LoadOutcome outcome = drawing->outcome;
    emit handedOver(*drawing);
    emit finished(outcome);
}

void DrawingSession::stopReads()
{
    for (Read& read : m_reads)
        read.stop->store(true);
}

// Joins the reads that have ended (each has only its last message to send).
void DrawingSession::reapReads()
{
    std::erase_if(m_reads, [](Read& read) {
        if (!read.ended->load())
            return false;
        read.thread.join();
        return true;
    });
}

} // namespace viewer
