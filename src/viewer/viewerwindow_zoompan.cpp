// Zoom and pan: the wheel about the cursor, the crosshair, the rubber-band
// gestures and the middle-button pan with its coarse preview.
#include "viewerwindow.h"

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
    m_crosshair.shown = false;
    const QPoint at = m_image->mapFromGlobal(globalPos);
    if (!m_view.contains(at))
        return false;
    // A step past the finest or coarsest view that still maps is not taken.
    if (!m_view.zoomAt(at, factor))
        return true;
    redrawView();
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
        // The coarse preview replaces the picture; the crosshair goes on it.
        redrawView(m_view.panPreviewCenter(m_bandCorner, at), false, true);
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
    if (drag == Drag::Pick) {
        releasePick();
        return;
    }
    if (drag == Drag::None)
        return;
    m_crosshair.shown = false;
    const viewer::ReleaseGesture gesture =
        m_view.release(button, m_pressAt, at, m_store.ExtMin, m_store.ExtMax);
    redrawView(gesture == viewer::ReleaseGesture::Extents, false);
    m_statusLine->setText(m_view.sizeText());
}
