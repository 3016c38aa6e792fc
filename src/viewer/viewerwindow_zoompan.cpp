// Zoom and pan: the wheel about the cursor, the crosshair, the rubber-band
// gestures and the middle-button pan with its coarse preview.
#include "viewerwindow.h"

#include <algorithm>
#include <utility>

namespace {

constexpr platform::TColor clGreen = 0x008000;
constexpr int kBandPenWidth = 3;

} // namespace

bool ViewerWindow::zoomOutAt(const QPoint& globalPos)
{
    return wheelStep(globalPos, viewer::kWheelOutFactor);
}

bool ViewerWindow::zoomInAt(const QPoint& globalPos)
{
    return wheelStep(globalPos, viewer::kWheelInFactor);
}

bool ViewerWindow::wheelStep(const QPoint& globalPos, double factor)
{
    syncImageSize();
    const bool crosshair = std::exchange(m_crosshair.shown, false);
    const QPoint at = m_image->mapFromGlobal(globalPos);
    if (!m_view.contains(at))
        return false;
    // A step past the finest or coarsest view that still maps is not taken.
    const viewer::ViewFields shown = m_view.view();
    if (!m_view.zoomAt(at, factor))
        return true;
    // A step during a drag draws at once: the drag goes on over its picture.
    if (m_drag == Drag::None && drawsInBackground()) {
        showMovedPicture(shown, pictureWithoutMarks(crosshair, false));
        startBackgroundPicture();
    } else {
        redrawView();
    }
    // The size of the visible area changed under a pointer that stays.
    if (hasCaption() && m_view.view().width != 0)
        m_statusLine->setText(m_view.pointerText(at));
    return true;
}

void ViewerWindow::drawCrosshair(platform::Canvas& canvas, QPoint at)
{
    canvas.MoveTo(0, at.y() - 1);
    canvas.LineTo(m_image->width(), at.y() - 1);
    canvas.MoveTo(at.x() - 1, 0);
    canvas.LineTo(at.x() - 1, m_image->height());
}

// The crosshair and the rubber band, as last drawn, drawn again: both
// invert, so on a picture without them they appear, on one with them they go.
void ViewerWindow::drawMarks(platform::Canvas& canvas, bool crosshair, bool band)
{
    if (band)
        drawBand(canvas, m_bandCorner);
    if (crosshair) {
        setCrosshairPen(canvas);
        drawCrosshair(canvas, m_crosshair.at);
    }
}

void ViewerWindow::setCrosshairPen(platform::Canvas& canvas)
{
    canvas.setPenMode(platform::PenMode::Xor);
    canvas.setPenColor(clGreen);
    canvas.setPenStyle(platform::PenStyle::Solid);
    canvas.setPenWidth(1);
}

void ViewerWindow::eraseCrosshair()
{
    if (!m_crosshair.shown)
        return;
    m_crosshair.shown = false;
    paintOnImage([&](platform::Canvas& canvas) {
        setCrosshairPen(canvas);
        drawCrosshair(canvas, m_crosshair.at);
    });
}

void ViewerWindow::drawBand(platform::Canvas& canvas, QPoint corner)
{
    canvas.setPenStyle(platform::PenStyle::DashDotDot);
    canvas.setPenMode(platform::PenMode::NotXor);
    canvas.setPenWidth(kBandPenWidth);
    canvas.setPenColor(platform::clBlack);
    canvas.setBrushStyle(platform::BrushStyle::Clear);
    canvas.Rectangle(m_pressAt.x(), m_pressAt.y(), corner.x(), corner.y());
}

void ViewerWindow::onImagePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at)
{
    if (!hasCaption())
        return;
    // A pick works on the view's own picture. A pan or a rubber band goes on
    // over the picture shown, and over the view's own once it comes.
    if (modifiers.testFlag(Qt::ShiftModifier))
        settlePicture();
    syncImageSize();
    if (m_drag == Drag::Pick)
        releasePick(); // a press before the release of the last pick
    m_pick = viewer::PickResult{};
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        m_drag = Drag::Pick;
        pickAt(at);
        return;
    }
    m_pressAt = m_bandCorner = at;
    m_panSource = QImage();
    if (button == Qt::MiddleButton) {
        m_drag = Drag::Pan;
    } else if (button == Qt::LeftButton || button == Qt::RightButton) {
        m_drag = Drag::Band;
        paintOnImage([&](platform::Canvas& canvas) { drawBand(canvas, at); });
    }
}

void ViewerWindow::onImageMoved(Qt::KeyboardModifiers modifiers, QPoint at)
{
    if (!hasCaption()) {
        m_statusLine->clear();
        return;
    }
    syncImageSize();
    const bool tracking = !modifiers.testFlag(Qt::ShiftModifier) && m_view.view().width != 0;
    const bool moved = at.x() != m_bandCorner.x() && at.y() != m_bandCorner.y();
    if (tracking && m_drag == Drag::Pan && moved) {
        // The preview replaces the picture; the crosshair goes on it.
        m_panOffset = at - m_pressAt;
        showPanPreview(m_panOffset);
        m_crosshair.shown = false;
    }
    paintOnImage([&](platform::Canvas& canvas) {
        setCrosshairPen(canvas);
        if (m_crosshair.shown)
            drawCrosshair(canvas, m_crosshair.at);
        drawCrosshair(canvas, at);
    });
    m_crosshair.at = at;
    m_crosshair.shown = true;
    if (!tracking)
        return;
    m_statusLine->setText(m_view.pointerText(at));
    if (m_drag == Drag::Band && moved) {
        paintOnImage([&](platform::Canvas& canvas) {
            drawBand(canvas, m_bandCorner);
            drawBand(canvas, at);
        });
        m_bandCorner = at;
    }
}

void ViewerWindow::onImageReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at)
{
    Q_UNUSED(modifiers);
    if (!hasCaption())
        return;
    syncImageSize();
    // The release ends what the press began: a pick, or a zoom or pan. A
    // release without a press here (pressed elsewhere) changes nothing.
    const Drag drag = m_drag;
    m_drag = Drag::None;
    const QImage panSource = std::exchange(m_panSource, QImage());
    if (drag == Drag::Pick) {
        releasePick();
        return;
    }
    if (drag == Drag::None)
        return;
    const bool crosshair = std::exchange(m_crosshair.shown, false);
    const viewer::ViewFields shown = m_view.view();
    const viewer::ReleaseGesture gesture =
        m_view.release(button, m_pressAt, at, m_store.ExtMin, m_store.ExtMax);
    const bool noCull = gesture == viewer::ReleaseGesture::Extents;
    if (drawsInBackground()) {
        // A pan's preview was moved from the picture at its start.
        showMovedPicture(shown, panSource.isNull()
                                    ? pictureWithoutMarks(crosshair, drag == Drag::Band)
                                    : panSource);
        startBackgroundPicture(noCull);
    } else {
        redrawView(noCull, false);
    }
    m_statusLine->setText(m_view.sizeText());
}

// The pan preview: the picture shown when the drag began, without the
// crosshair, moved by the drag inside a fresh black picture in its aqua
// frame. What it did not cover stays black until the release draws the
// drawing at its new place. Moving a picture costs the same for any drawing.
void ViewerWindow::showPanPreview(QPoint offset)
{
    if (m_panSource.isNull()) {
        stopFlash(true);
        m_panSource = m_image->picture().copy();
        if (m_crosshair.shown && !m_panSource.isNull()) {
            platform::Canvas canvas(m_panSource);
            setCrosshairPen(canvas);
            drawCrosshair(canvas, m_crosshair.at);
        }
    }
    const QImage& source = m_panSource;
    const bool sameSize = source.size() == m_image->size()
        && source.format() == QImage::Format_RGB32;
    showFramedPicture([&](platform::Canvas&, int, int) {});
    QImage& picture = m_image->picture();
    if (!sameSize || picture.isNull())
        return;
    // The inside of the source (its frame left out) lands at its place
    // moved by offset, clipped to the inside of the new picture.
    const int width = picture.width();
    const int height = picture.height();
    const int x0 = std::max(1, 1 + offset.x());
    const int x1 = std::min(width - 1, width - 1 + offset.x());
    const int y0 = std::max(1, 1 + offset.y());
    const int y1 = std::min(height - 1, height - 1 + offset.y());
    if (x0 >= x1 || y0 >= y1)
        return;
    for (int y = y0; y < y1; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y - offset.y()));
        auto* to = reinterpret_cast<QRgb*>(picture.scanLine(y));
        std::copy(from + (x0 - offset.x()), from + (x1 - offset.x()), to + x0);
    }
}
