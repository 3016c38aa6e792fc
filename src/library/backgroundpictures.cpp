/*
 * Finds the drawings that lack a picture, renders them and stores the results in the thumbnail
 * cache. request() starts a check on a worker, whose finds reach m_queue and m_wanted through
 * addFound(). pump() then gives DXF drawings to free render jobs and DWG drawings to the single
 * converter, whose DXF waits in m_converted for a render job. Each finished piece of work goes
 * through done() and is followed by another pump(), which keeps the queue moving. Workers get
 * copies of what they need and leave the members alone.
 */
#include "backgroundpictures.h"
#include "platform/filenames.h"

#include "dxf/loaddrawing.h"
#include "dxf/store.h"
#include "library/dxfimage.h"
#include "library/folderscan.h"
#include "library/thumbfit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <utility>

namespace library {

namespace {

// The side of the pictures made: the large flavour of the cache.
constexpr int kPictureSide = 256;
// Renders at a time, besides the one conversion.
constexpr int kRendersAtOnce = 2;
// Drawings checked before their first ones are handed on.
constexpr int kCheckChunk = 30;

} // namespace

BackgroundPictures::BackgroundPictures(QObject* parent) : QObject(parent), m_check(this, &m_pool)
{
    // The check shares these threads with the renders, so while it runs it takes up one of them.
    m_pool.setMaxThreadCount(kRendersAtOnce);
    // The page's own pictures and the window come first.
    m_pool.setThreadPriority(QThread::LowPriority);
    for (auto& render : m_renders) {
        render = std::make_unique<RenderJob>(this, &m_pool);
        render->onResult([this](const Rendered& rendered) { onRendered(rendered); });
    }
    m_check.onProgress([this](const QStringList& found) { addFound(found); });
    // The result is the last chunk of finds, so it takes the same path as the progress reports.
    m_check.onResult([this](const QStringList& found) { addFound(found); });
    connect(&m_converter, &Converter::finished, this, &BackgroundPictures::onConverted);
}

BackgroundPictures::~BackgroundPictures() = default;

void BackgroundPictures::setEnabled(bool on)
{
    // Switching on starts nothing by itself, since clear() has dropped the list; the next
    // request() does.
    m_enabled = on;
    if (!on)
        clear();
}

bool BackgroundPictures::isDxf(const QString& drawing)
{
    return isDxfDrawing(drawing);
}

bool BackgroundPictures::needsPicture(const QString& drawing, const ThumbnailCache& cache)
{
    QFile file;
    if (!platform::openForRead(file, drawing))
        return false;
    const QByteArray head = file.read(6);
    file.close();
    // DWG bytes start with their version tag ("AC1015"); anything else under
    // a .dwg name, and DWG bytes under a .dxf name, cannot be pictured here.
    const bool dwgBytes = head.startsWith("AC");
    // The two sides are equal in just the unusable cases: DWG bytes under a .dxf name, or other
    // bytes under another name.
    if (head.isEmpty() || dwgBytes == isDxf(drawing))
        return false;
    // The slot is thrown away; only the kind of picture reported for it matters.
    QImage slot(8, 8, QImage::Format_RGB32);
    if (library::fillSlotPicture(drawing, slot, false, false) != library::SlotPicture::None)
        return false;
    // A failure entry keeps a drawing that could not be pictured from being tried again at each
    // request.
    return !cache.hasFailure(drawing);
}

QImage BackgroundPictures::renderDxf(const QString& dxf, int side)
{
    // Whatever is thrown while loading or drawing ends here as a null picture, which the render
    // job records as a failure.
    try {
        dxf::DxfStore store;
        if (!dxf::loadDrawing(store, dxf, nullptr) || library::drawsNothing(store))
            return {};
        const double w = double(store.ExtMax.X - store.ExtMin.X);
        const double h = double(store.ExtMax.Y - store.ExtMin.Y);
        QSize size(side, side);
        // Extents of 400 by 100 with side 256 give 256 by 64. Without finite, positive extents the
        // picture stays square.
        if (std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0) {
            const double ratio = w / h;
            size = ratio >= 1 ? QSize(side, int(std::lround(side / ratio)))
                              : QSize(int(std::lround(side * ratio)), side);
            // Keeps very long drawings visible: 1000 by 10 would give a height of 3, which is
            // raised to 256 / 8 = 32.
            size = size.expandedTo(QSize(side / 8, side / 8));
        }
        QImage picture(size, QImage::Format_RGB32);
        if (picture.isNull())
            return {};
        library::drawWholeDrawing(store, picture, 1);
        return picture;
    } catch (...) {
        return {};
    }
}

bool BackgroundPictures::busy() const
{
    return m_check.isRunning() || !m_inFlight.isEmpty() || !m_wanted.isEmpty();
}

void BackgroundPictures::clear()
{
    // m_inFlight and m_converted are left as they are, so work under way still reaches done() and
    // its temporary files are still removed.
    m_check.cancel();
    // The drawing in the converter (its one request) is finished.
    m_queue.clear();
    m_listed.clear();
    setWanted({});
}

void BackgroundPictures::setWanted(const QSet<QString>& wanted)
{
    // The signal carries only the count, so exchanging the set for one of equal size stays silent.
    const bool changed = wanted.size() != m_wanted.size();
    m_wanted = wanted;
    if (changed)
        emit remainingChanged(remaining());
}

void BackgroundPictures::request(const QStringList& drawings)
{
    QSet<QString> listed(drawings.cbegin(), drawings.cend());
    // The check must be over, because until then m_wanted holds only part of the finds. Drawings
    // already being made may be queued again here; pump() drops them.
    if (m_enabled && !m_check.isRunning() && !listed.isEmpty() && listed == m_listed) {
        // The same drawings checked already (another page of the folder): those
        // still wanted, in the new order.
        m_queue.clear();
        for (const QString& drawing : drawings)
            if (m_wanted.contains(drawing))
                m_queue.append(drawing);
        pump();
        return;
    }
    clear();
    if (!m_enabled || drawings.isEmpty())
        return;
    m_listed = std::move(listed);
    m_check.start([drawings](const JobControl& control, const CheckJob::Report& report) {
        const ThumbnailCache cache = BackgroundPictures::cache();
        QStringList found;
        for (qsizetype i = 0; i < drawings.size() && !control.stopped(); ++i) {
            if (needsPicture(drawings[i], cache))
                found.append(drawings[i]);
            // Chunks go by drawings checked, not found: if 4 of the first 30 need a picture, those
            // 4 are reported. The exchange empties the list, so nothing is handed on twice.
            if ((i + 1) % kCheckChunk == 0 && !found.isEmpty())
                report(std::exchange(found, {}));
        }
        return found;
    });
}

// Drawings the check found: wanted, after those found before.
void BackgroundPictures::addFound(const QStringList& found)
{
    QSet<QString> wanted = m_wanted;
    // A path listed twice is queued once.
    for (const QString& drawing : found)
        if (!wanted.contains(drawing)) {
            wanted.insert(drawing);
            m_queue.append(drawing);
        }
    // This has to come before pump(), which throws out queued drawings that are not in m_wanted.
    setWanted(wanted);
    pump();
}

QString BackgroundPictures::temporaryFolder()
{
    if (!m_temporary || !m_temporary->isValid())
        m_temporary = std::make_unique<QTemporaryDir>(QDir::tempPath()
                                                      + QStringLiteral("/tessaline-pictures-XXXXXX"));
    return m_temporary->isValid() ? m_temporary->path() : QString();
}

void BackgroundPictures::pump()
{
    // Comes before the m_enabled test so that a finished conversion is still rendered after
    // switching off. Until m_converted is empty no other DWG can be converted.
    if (!m_converted.first.isEmpty() && startRender(m_converted.first, m_converted.second, m_converted.second))
        m_converted = {};
    if (!m_enabled)
        return;
    while (!m_queue.isEmpty()) {
        const QString drawing = m_queue.first();
        // Entries go stale when the list changes or when the drawing is already being made.
        if (!m_wanted.contains(drawing) || m_inFlight.contains(drawing)) {
            m_queue.removeFirst();
            continue;
        }
        if (isDxf(drawing)) {
            // With no free render job the drawing stays at the head of the queue, and onRendered()
            // pumps again.
            if (!startRender(drawing, drawing, QString()))
                return;
            m_queue.removeFirst();
            continue;
        }
        // A DWG that has to wait also holds back the DXF drawings behind it, which keeps the
        // requested order.
        if (!m_converting.isEmpty() || !m_converted.first.isEmpty())
            return;
        // Taken off first, because startConversion() can finish with the drawing at once through
        // done().
        m_queue.removeFirst();
        startConversion(drawing);
    }
}

void BackgroundPictures::startConversion(const QString& drawing)
{
    const QString folder = temporaryFolder();
    if (folder.isEmpty() || m_converter.program().isEmpty()) {
        // No folder or no converter to run: no picture, and no failure.
        done(drawing, false, QString());
        return;
    }
    // Each drawing is converted into a folder of its own.
    const QString sub = folder + QStringLiteral("/%1").arg(++m_temporaries);
    QDir().mkpath(sub);
    m_inFlight.insert(drawing);
    // Must be set before the converter is started, since onConverted() ignores results while it is
    // empty.
    m_converting = drawing;
    m_convertingTo = convertedDxfPath(drawing, sub);
    m_converter.convert(drawing, sub);
}

void BackgroundPictures::onConverted(const ConverterResult& result)
{
    if (m_converting.isEmpty())
        return;
    const QString drawing = m_converting;
    // Cleared before pump() runs, which would otherwise take the converter to be busy.
    m_converting.clear();
    if (!result.dxf.isEmpty()) {
        // Rendered as soon as a render job is free (pump).
        m_converted = {drawing, result.dxf};
    } else {
        // Removes the conversion's folder along with anything partly written there.
        QDir(QFileInfo(m_convertingTo).absolutePath()).removeRecursively();
        // A converter that could not be started or was stopped says nothing
        // of the drawing.
        if (result.outcome == ConverterOutcome::Finished || result.outcome == ConverterOutcome::TimedOut)
            cache().storeFailure(drawing);
        done(drawing, false, result.reason());
    }
    pump();
}

// Starts rendering on a free render job; false when both are busy.
bool BackgroundPictures::startRender(const QString& drawing, const QString& dxf, const QString& temporary)
{
    const auto free = std::find_if(m_renders.begin(), m_renders.end(),
                                   [](const auto& render) { return !render->isRunning(); });
    if (free == m_renders.end())
        return false;
    // A converted drawing is in the set already, so this changes something only for a DXF rendered
    // directly.
    m_inFlight.insert(drawing);
    // Copied here so that the worker does not have to read m_temporary.
    const QString temporaryRoot = m_temporary ? m_temporary->path() : QString();
    (*free)->start([drawing, dxf, temporary, temporaryRoot](const JobControl&, const auto&) {
        const ThumbnailCache cache = BackgroundPictures::cache();
        Rendered rendered;
        rendered.drawing = drawing;
        const QImage picture = renderDxf(dxf, kPictureSide);
        rendered.rendered = !picture.isNull();
        // A picture that was rendered but not stored leaves no failure entry, so a later request
        // can try it again.
        rendered.stored = rendered.rendered && cache.store(drawing, picture);
        if (!rendered.rendered)
            cache.storeFailure(drawing);
        if (!temporary.isEmpty()) {
            QFile::remove(temporary);
            // The drawing's own conversion folder goes with it.
            const QString folder = QFileInfo(temporary).absolutePath();
            // The shared temporary root has to stay for later conversions; rmdir also leaves a
            // folder that is not empty.
            if (folder != temporaryRoot)
                QDir().rmdir(folder);
        }
        return rendered;
    });
    return true;
}

void BackgroundPictures::onRendered(const Rendered& rendered)
{
    done(rendered.drawing, rendered.stored,
         rendered.stored ? QString()
                         : (rendered.rendered ? QStringLiteral("the picture could not be stored")
                                              : QStringLiteral("the drawing could not be read")));
    pump();
}

void BackgroundPictures::done(const QString& drawing, bool pictured, const QString& reason)
{
    m_inFlight.remove(drawing);
    // A drawing from a replaced list is no longer in m_wanted, so it does not change the count,
    // though its picture is still announced below.
    if (m_wanted.remove(drawing))
        emit remainingChanged(remaining());
    if (pictured)
        emit pictureReady(drawing);
    else if (!reason.isEmpty())
        emit pictureFailed(drawing, reason);
}

} // namespace library
