/*
 * Keeps the current view, one previous view and the image size, and maps between pixels and world
 * points through the functions of viewmath with a fixed fit factor. Changes by wheel or mouse
 * release take one path: world points are worked out in the old view, a candidate view is built
 * and tested, the old view is saved if needed, and only then is the candidate stored. The mapping
 * depends on the image size, so that has to be set before pixels are converted.
 */
#include "viewstate.h"

#include <cmath>

namespace viewer {

bool ViewState::contains(QPoint pixel) const
{
    // Width and height are exclusive, and a default QSize is negative, so no pixel is inside
    // before a size is set.
    return pixel.x() >= 0 && pixel.y() >= 0 && pixel.x() < m_imageSize.width()
        && pixel.y() < m_imageSize.height();
}

double ViewState::unit() const
{
    return ViewerUnit(m_view, m_imageSize.width(), m_imageSize.height(), kFitScale);
}

dxf::TAcadPoint ViewState::worldAt(QPoint pixel) const
{
    return ViewerPixelToWorld(m_view, pixel.x(), pixel.y(), m_imageSize.width(),
                              m_imageSize.height(), kFitScale);
}

QPoint ViewState::pixelOf(const dxf::TAcadPoint& point) const
{
    const double u = unit();
    const QPoint c = imageCenter();
    // The difference is taken in the coordinates' own type before the cast, which keeps digits
    // when both lie far from the origin. Y is subtracted because pixel rows grow downwards: with
    // unit 2 and image centre (50, 50), a point 10 right of and 10 above the view centre is at
    // (55, 45).
    return QPoint(c.x() + int(std::lround(double(point.X - m_view.center.X) / u)),
                  c.y() - int(std::lround(double(point.Y - m_view.center.Y) / u)));
}

QTransform ViewState::pictureMove(const ViewFields& shown) const
{
    return pictureMove(shown, m_imageSize);
}

QTransform ViewState::pictureMove(const ViewFields& shown, QSize shownImage) const
{
    const double now = unit();
    const double before = ViewerUnit(shown, shownImage.width(), shownImage.height(), kFitScale);
    // Written as a negated test so that a NaN unit also ends in the identity transform.
    if (!(now > 0 && before > 0 && std::isfinite(now) && std::isfinite(before)))
        return QTransform();
    // A pixel's world point in the shown view, then its pixel in this one.
    const double scale = before / now;
    // Halved as integers, as imageCenter does; a width of 101 gives 50 in both, so equal views do
    // not shift by half a pixel.
    const QPointF from(shownImage.width() / 2, shownImage.height() / 2);
    const QPointF to = imageCenter();
    const double dx = double(shown.center.X - m_view.center.X) / now;
    const double dy = -double(shown.center.Y - m_view.center.Y) / now;
    // The old image centre lands on the new one, moved by the distance between the view centres.
    // With units 2 before and 1 now, equal centres and a 100 pixel image, the scale is 2 and the
    // offset 50 - 2 * 50 = -50, so pixel 50 stays.
    return QTransform(scale, 0, 0, scale, to.x() - scale * from.x() + dx,
                      to.y() - scale * from.y() + dy);
}

void ViewState::fitExtents(const dxf::TAcadPoint& extMin, const dxf::TAcadPoint& extMax)
{
    m_view = ExtentsView(extMin, extMax);
}

bool ViewState::zoomAt(QPoint pixel, double factor)
{
    const ViewFields next = ZoomAbout(m_view, worldAt(pixel), factor);
    if (!ViewUsable(next))
        return false;
    // Must come before the assignment, or the previous view would be the new one.
    saveView();
    m_view = next;
    return true;
}

ReleaseGesture ViewState::release(Qt::MouseButton button, QPoint down, QPoint up,
                                  const dxf::TAcadPoint& extMin, const dxf::TAcadPoint& extMax)
{
    const ReleaseGesture gesture = ClassifyRelease(button, up.x() - down.x(), up.y() - down.y());
    const ViewFields next =
        ViewAfterRelease(gesture, m_view, worldAt(down), worldAt(up), extMin, extMax, m_previous);
    // An unusable view is dropped without saving anything, yet the caller still gets the gesture.
    if (ViewUsable(next)) {
        if (GestureSavesView(gesture))
            saveView();
        m_view = next;
    }
    return gesture;
}

dxf::TAcadPoint ViewState::panPreviewCenter(QPoint from, QPoint to) const
{
    return PannedCenter(m_view.center, worldAt(from), worldAt(to));
}

QString ViewState::sizeText() const
{
    const double u = unit();
    // The visible area is larger than the fitted view: a 95 x 95 view in a 100 x 100 pixel image
    // has unit 1 and reads 100.00.
    return SizeStatusText(m_imageSize.width() * u, m_imageSize.height() * u);
}

QString ViewState::pointerText(QPoint pixel) const
{
    const double u = unit();
    const dxf::TAcadPoint at = worldAt(pixel);
    return PointerStatusText(m_imageSize.width() * u, m_imageSize.height() * u, double(at.X),
                             double(at.Y));
}

int WheelNotches::add(int angleDelta)
{
    // An unfinished turn is dropped on a change of direction, so it does not delay the first notch
    // the other way.
    if ((angleDelta > 0 && m_rest < 0) || (angleDelta < 0 && m_rest > 0))
        m_rest = 0;
    m_rest += angleDelta;
    // Division truncates towards zero, so both directions behave alike: three turns of 50 return
    // 0, 0 and 1 with 30 left over, and a single -130 returns -1 and leaves -10.
    const int notches = m_rest / kNotch;
    m_rest -= notches * kNotch;
    return notches;
}

} // namespace viewer
