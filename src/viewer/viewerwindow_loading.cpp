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

#include <utility>

namespace {

const QString kBinaryStatus = QStringLiteral("AutoCAD Binary DXF");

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
    m_pictures.stopIndex();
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
            m_openTime = {m_pictureStamp, drawing.timer, m_statusLine->text()};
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
void ViewerWindow::showOpenTime(quint64 stamp)
{
    if (stamp != m_openTime.stamp || m_statusLine->text() != m_openTime.text)
        return;
    m_openTime.stamp = 0;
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
    m_pictures.stopIndex();
    if (dxf::UsesDrawIndex(m_store) && !m_store.drawIndex.matches(m_store))
        m_pictures.buildIndex(m_store);
}

void ViewerWindow::takeIndex(dxf::DrawIndex& index)
{
    if (!m_store.drawIndex.matches(m_store) && index.matches(m_store))
        m_store.drawIndex = std::move(index);
}

// The view drawn on canvas here and now, about center, in the image's size.
// While the draw index is being made the drawing visits every record rather
// than waiting for it (the pixels are the same); otherwise the renderer
// makes the index when the view wants it.
int ViewerWindow::drawViewHere(platform::Canvas& canvas, const QString& layer,
                               const dxf::TAcadPoint& center, int penWidth, bool noCull, bool coarse)
{
    const viewer::ViewFields& view = m_view.view();
    const QSize size = m_view.imageSize();
    const auto index = m_pictures.buildingIndex() ? dxf::RecordPass::Index::OnlyIfReady
                                                  : dxf::RecordPass::Index::MakeIfMissing;
    const dxf::RecordPass pass(m_store, layer, center, platform::clBlack, view.width, view.height,
                               penWidth, m_view.imageCenter(), size.width(), size.height(),
                               m_view.fitScale(), m_view.colorMode(), noCull, coarse, index);
    return dxf::DrawPass(pass, canvas, dxf::DrawThreads::Large);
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
    showFramedPicture([&](platform::Canvas& canvas, int, int) {
        drawViewHere(canvas, QString(), center, 1, noCull, coarse);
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
    // The store stays as it is until the picture has ended: everything that
    // changes it drops the pictures under way first.
    auto pass = std::make_shared<const dxf::RecordPass>(
        m_store, QString(), view.center, platform::clBlack, view.width, view.height, 1,
        QPoint(width / 2, height / 2), width, height, m_view.fitScale(), m_view.colorMode(), noCull,
        false, dxf::RecordPass::Index::OnlyIfReady);
    m_pictureStamp = m_pictures.drawPicture(std::move(pass), QSize(width, height), framed);
    m_pictureExact = false;
    m_pictureNoCull = noCull;
    m_pictureFramed = framed;
}

void ViewerWindow::takeBackgroundPicture(quint64 stamp, const QImage& picture)
{
    startDeferredIndexBuild();
    if (stamp != m_pictureStamp || m_pictureExact)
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
    showOpenTime(stamp);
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

void ViewerWindow::dropBackgroundPictures()
{
    m_pictures.dropPictures();
    m_pictureExact = true;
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
        viewer::ClearFramed(canvas, width, height);
        draw(canvas, width, height);
    }
    m_image->setPicture(bitmap);
}
