// The layer list (items in their layer's colour, check marks applied on a
// click, the clicked layer flashed) and the "White / Color" switch.
#include "viewerwindow.h"

#include "dxf/colors.h"
#include "dxf/layers.h"
#include "dxf/render.h"
#include "viewer/layeritems.h"

#include <QPainter>

namespace {

constexpr int kFlashPenWidth = 5;

} // namespace

void ViewerWindow::paintLayerItem(QPainter& painter, int row, const QRect& rect)
{
    const QListWidgetItem* item = m_layerList->item(row);
    if (!item)
        return;
    const int A = viewer::LayerItemInset(m_monitorScale);
    const dxf::TColor colour = viewer::LayerItemFill(item->data(Qt::UserRole).toUInt());
    const QRect fill(QPoint(rect.left() - A, rect.top() + A), QPoint(rect.right() - A, rect.bottom() - A));
    painter.save();
    painter.fillRect(fill, platform::toQColor(colour));
    painter.setPen(platform::toQColor(dxf::ContrastColor(colour)));
    painter.setFont(m_layerList->font());
    const QRect text(rect.left() + 4, rect.top() + A, rect.width() - 4, rect.height() - A);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, item->text());
    painter.restore();
}

// A click on an item, on its text or its check box: every check mark applied
// to the drawing, then the clicked layer flashed.
void ViewerWindow::onLayerClicked(QListWidgetItem* item)
{
    settlePicture(); // before the layers change under a picture being drawn
    m_crosshair.shown = false;
    applyLayerChecks();
    if (item)
        startFlash(item->text());
}

// Every check mark of the layer list applied to the drawing.
void ViewerWindow::applyLayerChecks()
{
    for (int i = 0; i < m_layerList->count(); ++i) {
        const QListWidgetItem* each = m_layerList->item(i);
        dxf::SetLayerVisible(m_store, each->text(), each->checkState() == Qt::Checked);
    }
}

// The flash: the layer inverted on the image and back, three times, a pause
// between the inversions; then, when the layer had anything to draw, the
// drawing redrawn with the new visibility. Runs on the timer; a new picture
// ends it.
void ViewerWindow::startFlash(const QString& layer)
{
    stopFlash(true);
    m_flash.layer = layer;
    m_flash.inversions = 0;
    flashStep();
}

// Draws the flashing layer's records with the NOT pen, whatever the layer's
// visibility: drawn twice, they are gone. The number of records drawn.
int ViewerWindow::invertFlashLayer(bool now)
{
    syncImageSize();
    m_panSource = QImage();
    QImage& picture = m_image->picture();
    if (!m_flash.before.isNull() && m_flash.before.size() == picture.size()) {
        repeatFlashInversion(picture);
        refreshImage(now);
        return m_flash.drawn;
    }
    m_flash.before = picture.copy();
    paintOnImage([&](platform::Canvas& canvas) { m_flash.drawn = drawFlashLayer(canvas); }, now);
    m_flash.after = m_image->picture().copy();
    m_flash.overInverted = QImage();
    return m_flash.drawn;
}

int ViewerWindow::drawFlashLayer(platform::Canvas& canvas)
{
    canvas.setPenMode(platform::PenMode::Not);
    canvas.setPenStyle(platform::PenStyle::Solid);
    return drawViewHere(canvas, m_flash.layer, m_view.view().center, kFlashPenWidth, false, false);
}

// An inversion after the first, as drawing the layer again would make it. A
// pixel that the layer's records only invert is inverted where the first
// inversion inverted it, whatever it holds now; one that a record paints in
// its own colour (a dot, a text) gets what the first inversion left there.
// The two kinds are told apart by drawing the layer once more over the first
// picture with its colours inverted: only the first kind comes out otherwise.
void ViewerWindow::repeatFlashInversion(QImage& picture)
{
    if (m_flash.overInverted.isNull()) {
        QImage inverted = m_flash.before.copy();
        inverted.invertPixels();
        {
            platform::Canvas canvas(inverted);
            drawFlashLayer(canvas);
        }
        m_flash.overInverted = inverted;
    }
    for (int y = 0; y < picture.height(); ++y) {
        auto* now = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const auto* before = reinterpret_cast<const QRgb*>(m_flash.before.constScanLine(y));
        const auto* after = reinterpret_cast<const QRgb*>(m_flash.after.constScanLine(y));
        const auto* overInverted =
            reinterpret_cast<const QRgb*>(m_flash.overInverted.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            now[x] = overInverted[x] != after[x] ? now[x] ^ (after[x] ^ before[x]) : after[x];
    }
}

void ViewerWindow::flashStep()
{
    if (invertFlashLayer(true) <= 0) {
        // Nothing of the layer in the drawing: no flash and no redraw.
        m_flash.inversions = 0;
        return;
    }
    ++m_flash.inversions;
    if (m_flash.inversions < 2 * kFlashes) {
        m_flash.timer.start();
        return;
    }
    m_flash.inversions = 0;
    // Paints over the picture without the border; the next full redraw
    // brings it back.
    redrawAllLayers();
    m_image->repaint();
}

void ViewerWindow::stopFlash(bool restore)
{
    m_flash.timer.stop();
    const bool inverted = m_flash.inversions % 2 == 1;
    m_flash.inversions = 0;
    if (restore && inverted)
        invertFlashLayer(false);
    m_flash.before = m_flash.after = m_flash.overInverted = QImage();
}

void ViewerWindow::redrawAllLayers()
{
    if (drawsInBackground()) {
        stopFlash(false);
        m_panSource = QImage();
        startBackgroundPicture(false, false);
        return;
    }
    paintAllLayers();
}

void ViewerWindow::paintAllLayers()
{
    dropBackgroundPictures();
    startDeferredIndexBuild();
    stopFlash(false);
    syncImageSize();
    m_panSource = QImage();
    paintOnImage([&](platform::Canvas& canvas) {
        platform::ClearCanvas(canvas, m_image->width(), m_image->height(), platform::clBlack);
        drawViewHere(canvas, QString(), m_view.view().center, 1, false, false);
    });
}

void ViewerWindow::onColourModeToggled()
{
    m_view.toggleColorMode();
    eraseCrosshair(); // a large drawing's picture stays a while
    redrawAllLayers();
}
