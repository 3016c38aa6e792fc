/*
 * Runs index builds and picture drawing on worker threads and brings each result back to the
 * session's own thread. A request renews its stamp and starts a worker holding that stamp; the
 * worker posts a queued call to takeIndex or takePicture, which joins ended workers and emits a
 * signal when the stamp is still current. The stop flag saves work, while the stamp decides: a
 * message already queued can't be recalled, but no longer matches.
 */
#include "picturesession.h"

#include <QMetaObject>

#include <algorithm>
#include <new>
#include <utility>

namespace viewer {

namespace {

constexpr platform::TColor clAqua = 0xFFFF00;

} // namespace

void ClearFramed(platform::Canvas& canvas, int width, int height)
{
    platform::ClearCanvas(canvas, width, height, platform::clBlack);
    canvas.setPenColor(clAqua);
    canvas.MoveTo(0, 0);
    // The last pixels inside are width - 1 and height - 1: a 100 x 50 canvas is framed from (0, 0)
    // to (99, 49).
    canvas.LineTo(width - 1, 0);
    canvas.LineTo(width - 1, height - 1);
    canvas.LineTo(0, height - 1);
    canvas.LineTo(0, 0);
}

PictureSession::PictureSession(QObject* parent) : QObject(parent) {}

PictureSession::~PictureSession()
{
    // What the threads have posted is dropped with this object.
    stopAndJoin(m_pictures.workers);
    // Both lists are joined before the members go, since the workers use this object and
    // destroying a joinable std::thread terminates the program.
    stopAndJoin(m_index.workers);
}

PictureSession::Worker PictureSession::startWorker()
{
    Worker worker;
    // Shared, so that the thread's own copies stay valid when the Worker moves within its vector
    // or is erased.
    worker.stop = std::make_shared<std::atomic<bool>>(false);
    worker.done = std::make_shared<std::atomic<bool>>(false);
    return worker;
}

// Every worker told to stop, then waited for: each ends within a few
// thousand records.
void PictureSession::stopAndJoin(std::vector<Worker>& workers)
{
    for (Worker& worker : workers)
        worker.stop->store(true);
    // A second loop, so that the workers wind down side by side and the wait isn't the sum of
    // their endings.
    for (Worker& worker : workers)
        worker.thread.join();
    workers.clear();
}

// Joins the workers that have ended (each has only its last message to send).
void PictureSession::reap(std::vector<Worker>& workers)
{
    std::erase_if(workers, [](Worker& worker) {
        if (!worker.done->load())
            return false;
        worker.thread.join();
        return true;
    });
}

void PictureSession::buildIndex(const dxf::DxfStore& store)
{
    stopIndex();
    const quint64 stamp = m_index.stamp.renew();
    m_index.building = true;
    Worker worker = startWorker();
    worker.thread = std::thread([this, &store, stamp, stop = worker.stop, done = worker.done] {
        auto made = std::make_shared<dxf::DrawIndex>();
        try {
            if (!made->build(store, *stop))
                made.reset();
        } catch (const std::bad_alloc&) {
            made.reset(); // the renderer makes it when wanted, or reports
        }
        // A stop arriving after this test still lets the message out; the renewed stamp makes it
        // void.
        const bool wanted = !stop->load();
        done->store(true);
        if (wanted)
            QMetaObject::invokeMethod(
                this, [this, stamp, made] { takeIndex(stamp, made); }, Qt::QueuedConnection);
    });
    m_index.workers.push_back(std::move(worker));
}

void PictureSession::stopIndex()
{
    m_index.stamp.renew();
    m_index.building = false;
    stopAndJoin(m_index.workers);
}

void PictureSession::takeIndex(quint64 stamp, const std::shared_ptr<dxf::DrawIndex>& index)
{
    reap(m_index.workers);
    if (!m_index.stamp.isCurrent(stamp))
        return; // asked for a drawing shown before
    m_index.building = false;
    // A null index means the build gave none; building has ended all the same, without a signal.
    if (index)
        emit indexMade(*index);
}

quint64 PictureSession::drawPicture(std::shared_ptr<const dxf::RecordPass> pass, QSize size, bool framed)
{
    reap(m_pictures.workers);
    // Told to stop but not waited for, so that the new picture can start at once; a later reap
    // joins them.
    for (Worker& worker : m_pictures.workers)
        worker.stop->store(true);
    const quint64 stamp = m_pictures.stamp.renew();
    Worker worker = startWorker();
    worker.thread = std::thread([this, pass = std::move(pass), size, framed, stamp,
                                 stop = worker.stop, done = worker.done] {
        QImage bitmap;
        try {
            bitmap = QImage(size, QImage::Format_RGB32);
            if (!bitmap.isNull()) {
                platform::Canvas canvas(bitmap);
                if (framed)
                    ClearFramed(canvas, size.width(), size.height());
                else
                    platform::ClearCanvas(canvas, size.width(), size.height(), platform::clBlack);
                dxf::DrawPass(*pass, canvas, dxf::DrawThreads::Large, stop.get());
            }
        } catch (const std::bad_alloc&) {
            bitmap = QImage();
        }
        const bool wanted = !stop->load();
        done->store(true);
        if (wanted)
            QMetaObject::invokeMethod(
                this, [this, stamp, bitmap] { takePicture(stamp, bitmap); }, Qt::QueuedConnection);
    });
    m_pictures.workers.push_back(std::move(worker));
    return stamp;
}

void PictureSession::dropPictures()
{
    // Renewed before the join, so that a message posted during the wait is already void.
    m_pictures.stamp.renew();
    stopAndJoin(m_pictures.workers);
}

void PictureSession::takePicture(quint64 stamp, const QImage& picture)
{
    reap(m_pictures.workers);
    if (m_pictures.stamp.isCurrent(stamp))
        emit pictureDrawn(stamp, picture);
}

} // namespace viewer
