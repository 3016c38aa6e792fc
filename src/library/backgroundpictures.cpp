#include "backgroundpictures.h"
#include "platform/filenames.h"

#include "dxf/loaddrawing.h"
#include "dxf/store.h"
#include "library/converterjob.h"
#include "library/convertservice.h"
#include "library/dxfimage.h"
#include "library/folderscan.h"
#include "library/thumbfit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace library {

namespace {

// The side of the pictures made: the large flavour of the cache.
constexpr int kPictureSide = 256;
// Renders at a time, besides the one conversion.
constexpr int kRendersAtOnce = 2;
// Drawings checked before their first ones are handed on.
constexpr int kCheckChunk = 30;

} // namespace

BackgroundPictures::BackgroundPictures(QObject* parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(kRendersAtOnce);
    // The page's own pictures and the window come first.
    m_pool.setThreadPriority(QThread::LowPriority);
}

BackgroundPictures::~BackgroundPictures()
{
    ++m_generation;
    *m_live = m_generation;
    delete m_job;
    m_job = nullptr;
    delete m_service;
    m_service = nullptr;
    m_pool.waitForDone();
}

void BackgroundPictures::setEnabled(bool on)
{
    m_enabled = on;
    if (!on)
        clear();
}

void BackgroundPictures::setBundledConverter(const QString& program)
{
    m_bundled = program;
    if (m_service && m_service->program() != program && m_converting.isEmpty()) {
        delete m_service;
        m_service = nullptr;
    }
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
    if (head.isEmpty() || dwgBytes == isDxf(drawing))
        return false;
    QImage slot(8, 8, QImage::Format_RGB32);
    if (library::fillSlotPicture(drawing, slot, false, false) != library::SlotPicture::None)
        return false;
    return !cache.hasFailure(drawing);
}

QImage BackgroundPictures::renderDxf(const QString& dxf, int side)
{
    try {
        dxf::DxfStore store;
        if (!dxf::loadDrawing(store, dxf, nullptr) || library::drawsNothing(store))
            return {};
        const double w = double(store.ExtMax.X - store.ExtMin.X);
        const double h = double(store.ExtMax.Y - store.ExtMin.Y);
        QSize size(side, side);
        if (std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0) {
            const double ratio = w / h;
            size = ratio >= 1 ? QSize(side, int(std::lround(side / ratio)))
                              : QSize(int(std::lround(side * ratio)), side);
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
    return m_checking || !m_inFlight.isEmpty() || !m_wanted.isEmpty();
}

void BackgroundPictures::clear()
{
    ++m_generation;
    *m_live = m_generation;
    m_checking = false;
    // The drawing in the converter (its one request) is finished.
    m_queue.clear();
    m_listed.clear();
    setWanted({});
}

void BackgroundPictures::setWanted(const QSet<QString>& wanted)
{
    const bool changed = wanted.size() != m_wanted.size();
    m_wanted = wanted;
    if (changed)
        emit remainingChanged(remaining());
}

void BackgroundPictures::request(const QStringList& drawings)
{
    QSet<QString> listed(drawings.cbegin(), drawings.cend());
    if (m_enabled && !m_checking && !listed.isEmpty() && listed == m_listed) {
        // The same drawings checked already (another page of the folder): those
        // still wanted, in the new order.
        ++m_generation;
        *m_live = m_generation;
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
    const unsigned generation = m_generation;
    m_checking = true;
    m_pool.start([this, drawings, generation, live = m_live] {
        const ThumbnailCache cache = BackgroundPictures::cache();
        QStringList found;
        const auto handOn = [&](bool last) {
            QMetaObject::invokeMethod(
                this,
                [this, generation, found, last] {
                    if (generation != m_generation)
                        return;
                    m_checking = !last;
                    QSet<QString> wanted = m_wanted;
                    for (const QString& drawing : found)
                        if (!wanted.contains(drawing)) {
                            wanted.insert(drawing);
                            m_queue.append(drawing);
                        }
                    setWanted(wanted);
                    pump();
                },
                Qt::QueuedConnection);
            found.clear();
        };
        for (qsizetype i = 0; i < drawings.size(); ++i) {
            if (*live != generation)
                return;
            if (needsPicture(drawings[i], cache))
                found.append(drawings[i]);
            if ((i + 1) % kCheckChunk == 0 && !found.isEmpty())
                handOn(false);
        }
        handOn(true);
    });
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
    if (!m_enabled)
        return;
    while (!m_queue.isEmpty()) {
        const QString drawing = m_queue.first();
        if (!m_wanted.contains(drawing) || m_inFlight.contains(drawing)) {
            m_queue.removeFirst();
            continue;
        }
        if (isDxf(drawing)) {
            if (m_renders >= kRendersAtOnce)
                return;
            m_queue.removeFirst();
            startRender(drawing, drawing, QString());
            continue;
        }
        if (!m_converting.isEmpty())
            return;
        m_queue.removeFirst();
        startConversion(drawing);
    }
}

void BackgroundPictures::startConversion(const QString& drawing)
{
    const QString folder = temporaryFolder();
    if (folder.isEmpty()) {
        done(drawing, false, QString());
        return;
    }
    m_inFlight.insert(drawing);
    m_converting = drawing;
    const QString sub = folder + QStringLiteral("/%1").arg(++m_temporaries);
    if (!m_registered.isEmpty()) {
        // A registered converter is called once per drawing, into a folder of
        // the drawing's own.
        QDir().mkpath(sub);
        if (!m_job) {
            m_job = new ConverterJob(this);
            connect(m_job, &ConverterJob::finished, this, &BackgroundPictures::onConverterJobDone);
        }
        ConverterRequest request;
        request.program = m_registered;
        request.drawing = drawing;
        request.outputFolder = sub;
        m_convertingTo = convertedDxfPath(drawing, sub);
        m_job->start(request);
        return;
    }
    if (!m_service) {
        const QString program = m_bundled.isEmpty() ? bundledConverterPath() : m_bundled;
        if (program.isEmpty()) {  // no converter to run: no picture, and no failure
            m_converting.clear();
            done(drawing, false, QString());
            return;
        }
        m_service = new ConvertService(program, this);
        connect(m_service, &ConvertService::converted, this, &BackgroundPictures::onConverted);
    }
    m_convertingTo = sub + QStringLiteral(".dxf");
    m_conversionId = m_service->convert(drawing, m_convertingTo);
}

void BackgroundPictures::onConverted(quint64 id, const ConvertAnswer& answer)
{
    if (id != m_conversionId || m_converting.isEmpty())
        return;
    const QString drawing = m_converting;
    m_converting.clear();
    if (answer.ok && QFileInfo(m_convertingTo).isFile()) {
        startRender(drawing, m_convertingTo, m_convertingTo);
    } else {
        QFile::remove(m_convertingTo);
        // A converter that could not be started says nothing of the drawing.
        if (!answer.notStarted)
            cache().storeFailure(drawing);
        done(drawing, false, answer.reason);
    }
    pump();
}

void BackgroundPictures::onConverterJobDone(const ConverterResult& result)
{
    if (m_converting.isEmpty())
        return;
    const QString drawing = m_converting;
    m_converting.clear();
    const QString folder = QFileInfo(m_convertingTo).absolutePath();
    if (!result.dxf.isEmpty()) {
        startRender(drawing, result.dxf, result.dxf);
    } else {
        QDir(folder).removeRecursively();
        if (result.outcome == ConverterOutcome::Finished || result.outcome == ConverterOutcome::TimedOut)
            cache().storeFailure(drawing);
        done(drawing, false, result.reason());
    }
    pump();
}

void BackgroundPictures::startRender(const QString& drawing, const QString& dxf, const QString& temporary)
{
    m_inFlight.insert(drawing);
    ++m_renders;
    const QString temporaryRoot = m_temporary ? m_temporary->path() : QString();
    m_pool.start([this, drawing, dxf, temporary, temporaryRoot] {
        const ThumbnailCache cache = BackgroundPictures::cache();
        const QImage picture = renderDxf(dxf, kPictureSide);
        const bool stored = !picture.isNull() && cache.store(drawing, picture);
        if (picture.isNull())
            cache.storeFailure(drawing);
        if (!temporary.isEmpty()) {
            QFile::remove(temporary);
            // A registered converter's folder of the drawing's own goes with it.
            const QString folder = QFileInfo(temporary).absolutePath();
            if (folder != temporaryRoot)
                QDir().rmdir(folder);
        }
        QMetaObject::invokeMethod(
            this,
            [this, drawing, stored, rendered = !picture.isNull()] {
                --m_renders;
                done(drawing, stored,
                     stored ? QString()
                            : (rendered ? QStringLiteral("the picture could not be stored")
                                        : QStringLiteral("the drawing could not be read")));
                pump();
            },
            Qt::QueuedConnection);
    });
}

void BackgroundPictures::done(const QString& drawing, bool pictured, const QString& reason)
{
    m_inFlight.remove(drawing);
    if (m_wanted.remove(drawing))
        emit remainingChanged(remaining());
    if (pictured)
        emit pictureReady(drawing);
    else if (!reason.isEmpty())
        emit pictureFailed(drawing, reason);
}

} // namespace library
