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
    for (Read& read : m_reads) {
        // A read told to stop ends within a few thousand pairs; a
        // preparation, at the end of its step: its thread owns all it
        // touches, and sends nothing now.
        if (read.state->ended.load() || !read.state->preparing.load())
            read.thread.join();
        else
            read.thread.detach();
    }
}

void DrawingSession::open(const QString& path, dxf::DxfStore&& before)
{
    stop();
    reapReads();
    const quint64 stamp = ++m_lastStamp;
    m_stamp = stamp;
    Read read;
    read.state = std::make_shared<ReadState>();
    read.thread = std::thread(
        [link = m_link, stamp, path, state = read.state,
         before = std::make_shared<dxf::DxfStore>(std::move(before))]() mutable {
            before.reset();
            readOnThread(link, stamp, path, state);
        });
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
                       [](const Read& read) { return !read.state->ended.load(); });
}

void DrawingSession::readOnThread(const std::shared_ptr<Link>& link, quint64 stamp,
                                  const QString& path, const std::shared_ptr<ReadState>& state)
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
    options.beforePrepare = [&link, &state, stamp](const dxf::DxfStore& read) {
        state->preparing.store(true);
        auto layers = std::make_shared<dxf::DxfStore>();
        layers->Layers = read.Layers;
        link->post([stamp, layers](DrawingSession& s) { s.takeLayers(stamp, *layers); });
    };
    options.readTimer = &drawing->timer;
    options.stop = &state->stop;
    drawing->outcome = dxf::loadDrawing(drawing->store, path, &reports, options);
    drawing->reports = std::move(reports.reports);
    if (state->stop.load())
        drawing.reset(); // void: its memory is given back here, not on the session's thread
    state->ended.store(true);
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
        read.state->stop.store(true);
}

// Joins the reads that have ended (each has only its last message to send).
void DrawingSession::reapReads()
{
    std::erase_if(m_reads, [](Read& read) {
        if (!read.state->ended.load())
            return false;
        read.thread.join();
        return true;
    });
}

} // namespace viewer
