// Opening a drawing in the viewer and the one redraw routine.
#include "viewerwindow.h"

#include "dxf/colors.h"
#include "dxf/layers.h"
#include "dxf/recordpass.h"
#include "dxf/render.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/filenames.h"

#include <QFileInfo>
#include <QPainter>

#include <new>
#include <utility>

namespace {

constexpr platform::TColor clAqua = 0xFFFF00;
const QString kBinaryStatus = QStringLiteral("AutoCAD Binary DXF");

// A black picture in an aqua frame.
void ClearFramed(platform::Canvas& canvas, int width, int height)
{
    platform::ClearCanvas(canvas, width, height, platform::clBlack);
    canvas.setPenColor(clAqua);
    canvas.MoveTo(0, 0);
    canvas.LineTo(width - 1, 0);
    canvas.LineTo(width - 1, height - 1);
    canvas.LineTo(0, height - 1);
    canvas.LineTo(0, 0);
}

// Layer items sort by name without regard to case, as a sorted list box does.
class LayerItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    bool operator<(const QListWidgetItem& other) const override
    {
        const int order = text().compare(other.text(), Qt::CaseInsensitive);
        return order != 0 ? order < 0 : text() < other.text();
    }
};

} // namespace

// The drawing before goes at once: the window shows the new one's name and
// an empty frame until the session hands the drawing over.
void ViewerWindow::startLoading(const QString& dxfName)
{
    platform::setPlainWindowTitle(this, platform::displayFileName(QFileInfo(dxfName).fileName()));
    leaveDrawing();
    syncImageSize();
    blankImage();
    m_progressBar->setValue(0);
    m_session.open(dxfName, std::exchange(m_store, dxf::DxfStore())); // emptied beside the window
}

// Before the store changes: what the window did with the drawing it shows
// (marks, gestures, the flash, the index and pictures being made) ends.
void ViewerWindow::leaveDrawing()
{
    m_crosshair.shown = false;
    m_drag = Drag::None;
    m_pick = {};
    m_wheel.reset();
    stopFlash(false);
    stopIndexBuild();
    m_indexAfterPicture = false;
    dropBackgroundPictures();
    m_arcEndsRaised = false;
    m_openTime = {};
}

// The bar is painted at every step, so that it moves on screen however busy
// the window is.
void ViewerWindow::showProgress(int percent)
{
    if (percent == m_progressBar->value())
        return;
    m_progressBar->setValue(percent);
    if (m_progressBar->isVisible())
        m_progressBar->repaint();
}

void ViewerWindow::showReadDrawing(viewer::ReadDrawing& drawing)
{
    m_progressBar->setValue(0);
    for (const platform::Report& report : drawing.reports)
        m_reports.report(report);
    const dxf::LoadOutcome outcome = drawing.outcome;
    if (outcome == dxf::LoadOutcome::Stopped)
        return;
    const QString fileName = platform::displayFileName(QFileInfo(drawing.path).fileName());
    leaveDrawing(); // what was done meanwhile was done to no drawing
    syncImageSize();

    if (outcome == dxf::LoadOutcome::Prepared) {
        m_store = std::move(drawing.store);
        applyLayerChecks(); // the list was filled while the drawing was prepared
        m_view.fitExtents(m_store.ExtMin, m_store.ExtMax);
        showFirstPicture();
        const viewer::ViewFields& view = m_view.view();
        m_statusLine->setText(
            viewer::LoadStatusText(view.width, view.height, double(drawing.timer.elapsed()) / 1000));
        platform::setPlainWindowTitle(this, viewer::ViewerCaption(fileName, view.width, view.height));
        if (pictureBeingDrawn()) {
            m_openTime = {m_pictureGeneration, drawing.timer, m_statusLine->text()};
            m_indexAfterPicture = true;
        } else {
            startIndexBuild();
        }
        return;
    }
    if (outcome == dxf::LoadOutcome::Failed) {
        m_image->setPicture(QImage());
        platform::dialogs().information(
            this, QStringLiteral("情報xx"),
            platform::displayFileName(drawing.path) + QStringLiteral("\n") + QStringLiteral(" 読み込みエラーです"));
    }
    // Nothing to show: the picture and the layer list must not speak of a
    // drawing read before. (Out of memory was reported by the loading.)
    m_store = dxf::DxfStore();
    m_layerList->clear();
    blankImage();
    if (outcome == dxf::LoadOutcome::Binary)
        m_statusLine->setText(kBinaryStatus);
}

// A large drawing's first picture is drawn on a thread: the window answers
// as soon as the drawing is read and prepared, its frame shown until the
// picture comes.
void ViewerWindow::showFirstPicture()
{
    if (!drawsInBackground()) {
        redrawView(true, false);
        return;
    }
    blankImage();
    startBackgroundPicture(true, true);
}

// The load's time in the status line runs until the first picture is shown,
// unless the line says something else by then.
void ViewerWindow::showOpenTime(quint64 generation)
{
    if (generation != m_openTime.generation || m_statusLine->text() != m_openTime.text)
        return;
    m_openTime.generation = 0;
    const viewer::ViewFields& view = m_view.view();
    m_statusLine->setText(viewer::LoadStatusText(view.width, view.height,
                                                 double(m_openTime.timer.elapsed()) / 1000));
}

// A large drawing's draw index is made once its first picture has come (or
// a picture drawn here took its place), so that the two do not share the
// processors.
void ViewerWindow::startDeferredIndexBuild()
{
    if (std::exchange(m_indexAfterPicture, false))
        startIndexBuild();
}

void ViewerWindow::startIndexBuild()
{
    stopIndexBuild();
    if (!dxf::UsesDrawIndex(m_store) || m_store.drawIndex.matches(m_store))
        return;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_indexStop = stop;
    const quint64 generation = m_indexGeneration;
    const dxf::DxfStore* store = &m_store;
    // The thread only reads the drawing's records, which stay as they are
    // until stopIndexBuild() has ended it; drawing meanwhile writes only
    // arc end angles and the store's own index, which it does not read.
    auto made = std::make_shared<dxf::DrawIndex>();
    m_indexMade = made;
    m_indexThread = std::thread([this, stop, generation, store, made] {
        try {
            if (!made->build(*store, *stop))
                return;
        } catch (const std::bad_alloc&) {
            made->clear();
            return; // the renderer makes it when wanted, or reports
        }
        QMetaObject::invokeMethod(
            this, [this, generation, made] { takeIndex(generation, made); }, Qt::QueuedConnection);
    });
}

// A view that may want the index while it is being made: the making is
// finished first (less work than starting it again), and the index taken.
void ViewerWindow::finishIndexBuild()
{
    if (!m_indexThread.joinable())
        return;
    m_indexThread.join();
    takeIndex(m_indexGeneration, m_indexMade);
}

void ViewerWindow::stopIndexBuild()
{
    ++m_indexGeneration;
    if (m_indexStop)
        m_indexStop->store(true);
    if (m_indexThread.joinable())
        m_indexThread.join();
    m_indexStop.reset();
    m_indexMade.reset();
}

void ViewerWindow::takeIndex(quint64 generation, std::shared_ptr<dxf::DrawIndex> index)
{
    if (generation != m_indexGeneration)
        return; // made for a drawing shown before
    if (m_indexThread.joinable())
        m_indexThread.join(); // it has handed the index over: it ends now
    m_indexStop.reset();
    m_indexMade.reset();
    if (index && !m_store.drawIndex.matches(m_store) && index->matches(m_store))
        m_store.drawIndex = std::move(*index);
}

// The layer list of a drawing just read, before it is prepared.
void ViewerWindow::fillLayerList(const dxf::DxfStore& layers)
{
    m_layerList->clear();
    m_layerList->setUpdatesEnabled(false);
    m_layerList->setSortingEnabled(false);
    for (const dxf::TLayer& layer : layers.Layers) {
        auto* item = new LayerItem(layer.Name);
        item->setData(Qt::UserRole, QVariant::fromValue<uint>(dxf::AciToColor(layer.color)));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        m_layerList->addItem(item);
    }
    m_layerList->setSortingEnabled(true);
    m_layerList->sortItems();
    for (int i = 0; i < m_layerList->count(); ++i) {
        QListWidgetItem* item = m_layerList->item(i);
        item->setCheckState(dxf::LayerVisible(layers, item->text()) ? Qt::Checked : Qt::Unchecked);
    }
    m_layerList->setUpdatesEnabled(true);
}

void ViewerWindow::redrawView(bool noCull, bool coarse)
{
    redrawView(m_view.view().center, noCull, coarse);
}

void ViewerWindow::redrawView(const dxf::TAcadPoint& center, bool noCull, bool coarse)
{
    dropBackgroundPictures();
    startDeferredIndexBuild();
    syncImageSize();
    m_panSource = QImage(); // a pan under way moves the new picture from now on
    if (!noCull)
        finishIndexBuild();
    const viewer::ViewFields& view = m_view.view();
    showFramedPicture([&](platform::Canvas& canvas, int width, int height) {
        dxf::DrawDxf(m_store, QString(), center, platform::clBlack, view.width, view.height, 1,
                     canvas, QPoint(width / 2, height / 2), width, height, m_view.fitScale(),
                     m_view.colorMode(), noCull, coarse, dxf::DrawThreads::Large);
    });
}

bool ViewerWindow::drawsInBackground() const
{
    return dxf::DrawableRecords(m_store) >= kBackgroundRecords;
}

// The image's picture without the crosshair and the rubber band drawn on it
// (both inverting, so drawn again they are gone), in a copy of its own.
QImage ViewerWindow::pictureWithoutMarks(bool crosshairShown, bool bandShown)
{
    QImage picture = m_image->picture(); // shared until drawn on
    if (picture.isNull() || (!crosshairShown && !bandShown))
        return picture;
    platform::Canvas canvas(picture);
    drawMarks(canvas, crosshairShown, bandShown);
    return picture;
}

// A picture of the view shown before (in an image of the source's size), its
// frame left out, moved and scaled to where the current view puts it, in a
// fresh black picture in its aqua frame. Scaling costs the same for any
// drawing.
void ViewerWindow::showMovedPicture(const viewer::ViewFields& shown, const QImage& source)
{
    m_panSource = QImage();
    showFramedPicture([](platform::Canvas&, int, int) {});
    QImage& picture = m_image->picture();
    if (picture.isNull() || source.isNull())
        return;
    const QRect from = source.rect().adjusted(1, 1, -1, -1);
    QPainter painter(&picture);
    painter.setClipRect(picture.rect().adjusted(1, 1, -1, -1));
    painter.setTransform(m_view.pictureMove(shown, source.size()));
    painter.drawImage(from.topLeft(), source, from);
}

void ViewerWindow::startBackgroundPicture(bool noCull, bool framed)
{
    reapBackgroundPictures();
    for (BackgroundPicture& job : m_backgroundPictures)
        job.stop->store(true);
    syncImageSize();
    const int width = m_image->width();
    const int height = m_image->height();
    if (width <= 0 || height <= 0) {
        if (framed)
            redrawView(noCull, false);
        else
            paintAllLayers();
        return;
    }
    // The draw index may still be in the making (the first steps after
    // opening): then the picture visits every record rather than waiting.
    // Raising arc ends meanwhile is safe: the index reads no angles.
    if (!m_arcEndsRaised) {
        dxf::RaiseArcEnds(m_store);
        m_arcEndsRaised = true;
    }
    const viewer::ViewFields& view = m_view.view();
    // Made here: it may read the draw index, which this thread hands over.
    const auto pass = std::make_shared<const dxf::RecordPass>(
        m_store, QString(), view.center, platform::clBlack, view.width, view.height, 1,
        QPoint(width / 2, height / 2), width, height, m_view.fitScale(), m_view.colorMode(), noCull,
        false, dxf::RecordPass::Index::OnlyIfReady);
    const quint64 generation = ++m_pictureGeneration;
    m_pictureExact = false;
    m_pictureNoCull = noCull;
    m_pictureFramed = framed;
    BackgroundPicture job;
    job.stop = std::make_shared<std::atomic<bool>>(false);
    job.done = std::make_shared<std::atomic<bool>>(false);
    // The store stays as it is until the job has ended: everything that
    // changes it drops the pictures under way first.
    job.thread = std::thread([this, pass, generation, width, height, framed, stop = job.stop,
                              done = job.done] {
        QImage bitmap;
        try {
            bitmap = QImage(width, height, QImage::Format_RGB32);
            if (!bitmap.isNull()) {
                platform::Canvas canvas(bitmap);
                if (framed)
                    ClearFramed(canvas, width, height);
                else
                    platform::ClearCanvas(canvas, width, height, platform::clBlack);
                dxf::DrawPass(*pass, canvas, dxf::DrawThreads::Large, stop.get());
            }
        } catch (const std::bad_alloc&) {
            bitmap = QImage(); // drawn here instead, where running out is reported
        }
        const bool wanted = !stop->load();
        done->store(true);
        if (wanted)
            QMetaObject::invokeMethod(
                this, [this, generation, bitmap] { takeBackgroundPicture(generation, bitmap); },
                Qt::QueuedConnection);
    });
    m_backgroundPictures.push_back(std::move(job));
}

void ViewerWindow::takeBackgroundPicture(quint64 generation, const QImage& picture)
{
    reapBackgroundPictures();
    startDeferredIndexBuild();
    if (generation != m_pictureGeneration || m_pictureExact)
        return; // something newer is shown
    if (picture.isNull() || picture.size() != m_image->size()) {
        settlePicture();
        return;
    }
    stopFlash(false);
    // A pan under way goes on moving the picture that came.
    const bool panning = m_drag == Drag::Pan && !m_panSource.isNull();
    m_panSource = QImage();
    m_image->setPicture(picture);
    m_pictureExact = true;
    showOpenTime(generation);
    if (panning) {
        const bool crosshair = std::exchange(m_crosshair.shown, false); // not on the picture
        showPanPreview(m_panOffset);
        m_crosshair.shown = crosshair;
    }
    // The crosshair and a rubber band drawn on the preview go on the picture.
    const bool band = m_drag == Drag::Band;
    if (!band && !m_crosshair.shown)
        return;
    paintOnImage([&](platform::Canvas& canvas) { drawMarks(canvas, m_crosshair.shown, band); });
}

// Joins the jobs that have ended; the others run on.
void ViewerWindow::reapBackgroundPictures()
{
    std::erase_if(m_backgroundPictures, [](BackgroundPicture& job) {
        if (!job.done->load())
            return false;
        job.thread.join();
        return true;
    });
}

void ViewerWindow::dropBackgroundPictures()
{
    ++m_pictureGeneration;
    m_pictureExact = true;
    for (BackgroundPicture& job : m_backgroundPictures)
        job.stop->store(true);
    for (BackgroundPicture& job : m_backgroundPictures)
        job.thread.join();
    m_backgroundPictures.clear();
}

void ViewerWindow::settlePicture()
{
    if (m_pictureExact)
        return;
    if (m_pictureFramed)
        redrawView(m_pictureNoCull, false);
    else
        paintAllLayers();
}

void ViewerWindow::blankImage()
{
    m_panSource = QImage();
    showFramedPicture([](platform::Canvas&, int, int) {});
}

// A fresh picture of the image's size, black in its aqua frame, with what
// draw adds, shown in one step. A layer flash under way ends with it.
void ViewerWindow::showFramedPicture(const std::function<void(platform::Canvas&, int, int)>& draw)
{
    stopFlash(false);
    const int width = m_image->width();
    const int height = m_image->height();
    if (width <= 0 || height <= 0) {
        m_image->setPicture(QImage());
        return;
    }
    QImage bitmap(width, height, QImage::Format_RGB32);
    {
        platform::Canvas canvas(bitmap);
        ClearFramed(canvas, width, height);
        draw(canvas, width, height);
    }
    m_image->setPicture(bitmap);
}
