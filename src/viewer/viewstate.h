#pragma once
// What the viewer's image shows, without the window: the current view, the
// one previous view, the fit factor, the colour mode and the image size, with
// the mapping of image pixels to drawing points and every change that zoom
// and pan make. The viewer window keeps one and draws what it says; tests
// drive it directly.
#include "viewer/viewmath.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QTransform>

namespace viewer {

class ViewState {
public:
    // The drawing fitted into the image fills 95 % of it.
    static constexpr double kFitScale = 0.95;

    // The view shown: world centre, and world width and height fitted into
    // the image. Zero until a drawing is loaded.
    const ViewFields& view() const { return m_view; }
    void setView(const ViewFields& view) { m_view = view; }
    // The one previous view that the back gesture restores.
    const ViewFields& previous() const { return m_previous; }
    double fitScale() const { return kFitScale; }

    // 0: every entity in its own colour; 1: everything white.
    int colorMode() const { return m_colorMode; }
    void setColorMode(int mode) { m_colorMode = mode; }
    void toggleColorMode() { m_colorMode = 1 - m_colorMode; }

    QSize imageSize() const { return m_imageSize; }
    void setImageSize(QSize size) { m_imageSize = size; }
    bool contains(QPoint pixel) const;
    QPoint imageCenter() const { return QPoint(m_imageSize.width() / 2, m_imageSize.height() / 2); }

    // World units per image pixel.
    double unit() const;
    // The world point under an image pixel, and the pixel of a world point.
    dxf::TAcadPoint worldAt(QPoint pixel) const;
    QPoint pixelOf(const dxf::TAcadPoint& point) const;

    // Where the pixels of a picture of the view `shown` (in an image of the
    // size `shownImage`, by default the current one) lie in a picture of the
    // current view: the preview of a view whose own picture is still being
    // drawn.
    QTransform pictureMove(const ViewFields& shown) const;
    QTransform pictureMove(const ViewFields& shown, QSize shownImage) const;

    // A loaded drawing: the view fitted to its extents; the previous view
    // stays.
    void fitExtents(const dxf::TAcadPoint& extMin, const dxf::TAcadPoint& extMax);

    // One wheel step about the image pixel under the cursor: the previous
    // view saved, the size scaled by factor, the point under the cursor kept
    // in place. False (nothing changed) when the step would leave the views
    // that can be shown.
    bool zoomAt(QPoint pixel, double factor);

    // A release after a plain press at down, at up: the gesture it stands
    // for, applied (the previous view saved first where the gesture does).
    // extMin / extMax are the drawing's extents.
    ReleaseGesture release(Qt::MouseButton button, QPoint down, QPoint up,
                           const dxf::TAcadPoint& extMin, const dxf::TAcadPoint& extMax);

    // The centre a pan preview shows while the drag has gone from `from` to
    // `to`; the view itself stays.
    dxf::TAcadPoint panPreviewCenter(QPoint from, QPoint to) const;

    // Status texts: the size of the visible area, and with the drawing point
    // under a pixel.
    QString sizeText() const;
    QString pointerText(QPoint pixel) const;

private:
    void saveView() { m_previous = m_view; }

    ViewFields m_view;
    ViewFields m_previous;
    int m_colorMode = 0;
    QSize m_imageSize;
};

// Wheel turns added up to whole notches of 120 (QWheelEvent's step), so that
// the fine steps of a touchpad or a free-spinning wheel make one zoom step
// per notch. A turn the other way starts again from that turn.
class WheelNotches {
public:
    static constexpr int kNotch = 120;
    // Adds a turn (angle delta); the whole notches now complete: positive
    // away from the user (up), negative towards the user (down).
    int add(int angleDelta);
    void reset() { m_rest = 0; }

private:
    int m_rest = 0;
};

} // namespace viewer
