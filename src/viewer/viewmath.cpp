/*
 * Computes views as plain values: nothing here keeps state, and a function hands back a new view
 * instead of changing the one passed in. For a mouse release, the drag in pixels is first sorted
 * into a gesture, then ViewAfterRelease turns that gesture and the world points of press and
 * release into a candidate view. Neither that step nor ZoomAbout checks its result, so callers
 * pass it to ViewUsable before they adopt it, and ask GestureSavesView whether to keep the old
 * view first.
 */
#include "viewmath.h"

#include "dxf/extents.h"

#include <algorithm>
#include <cmath>

namespace viewer {

namespace {

// Below this size neighbouring pixels would no longer map to distinct world
// points; above it pixel arithmetic leaves the range of finite doubles.
constexpr double kSmallestViewSize = 1e-9;
constexpr double kLargestViewSize = 1e15;

// Tested after the cast because sizes and units are doubles: a long double too large for a double
// must fail here too.
bool finite(long double v) { return std::isfinite(double(v)); }

} // namespace

double ViewerUnit(const ViewFields& view, int widthPx, int heightPx, double dispScale)
{
    // The pixel counts are divisors, so a zero or negative image size is raised to 1.
    return dxf::ViewUnit(view.width, view.height, std::max(1, widthPx), std::max(1, heightPx),
                         dispScale);
}

dxf::TAcadPoint ViewerPixelToWorld(const ViewFields& view, int px, int py, int widthPx,
                                   int heightPx, double dispScale)
{
    return dxf::PixelToWorld(view.center, px, py, std::max(1, heightPx), view.width, view.height,
                             std::max(1, widthPx), dispScale);
}

ViewFields ZoomAbout(const ViewFields& view, const dxf::TAcadPoint& C, double factor)
{
    ViewFields next = view;
    next.width = view.width * factor;
    next.height = view.height * factor;
    // The distance from C to the centre scales with the size, so C keeps its pixel. With C.X 10,
    // centre 4 and factor 0.5 the new centre is 10 - 6 * 0.5 = 7: half the distance at half the
    // unit.
    next.center.X = C.X - (C.X - view.center.X) * factor;
    next.center.Y = C.Y - (C.Y - view.center.Y) * factor;
    return next;
}

bool ViewUsable(const ViewFields& view)
{
    if (!finite(view.center.X) || !finite(view.center.Y) || !std::isfinite(view.width)
        || !std::isfinite(view.height))
        return false;
    if (view.width <= 0 || view.height <= 0)
        return true; // mapped with a fixed unit, always usable
    const double smaller = std::min(view.width, view.height);
    const double larger = std::max(view.width, view.height);
    // Doubles lie further apart the larger they are, so the smallest size grows with the distance
    // from the origin: a centre at 1e6 needs at least 1e-9 * 1e6 = 0.001. The 1.0 keeps the limit
    // from sinking to zero near the origin.
    const long double reach = std::max({1.0L, std::fabs(view.center.X), std::fabs(view.center.Y)});
    return smaller >= kSmallestViewSize * double(reach) && larger <= kLargestViewSize;
}

ReleaseGesture ClassifyRelease(Qt::MouseButton button, int dx, int dy)
{
    if (button == Qt::MiddleButton)
        return ReleaseGesture::Pan;
    const int t = kGestureThreshold;
    // Pixel Y grows downwards, so a positive dy is a drag down. Both comparisons are strict: (11,
    // 11) is a window zoom, while (10, 50) falls through to Recentre.
    if (dx > t && dy > t)
        return ReleaseGesture::WindowZoom;
    if (dx > t && dy < -t)
        return ReleaseGesture::Extents;
    if (dx < -t && dy < -t)
        return ReleaseGesture::ZoomOut;
    if (dx < -t && dy > t)
        return ReleaseGesture::Back;
    return ReleaseGesture::Recentre;
}

bool GestureSavesView(ReleaseGesture gesture)
{
    // Back does not save, so a second Back in a row changes nothing.
    return gesture == ReleaseGesture::WindowZoom || gesture == ReleaseGesture::Extents
        || gesture == ReleaseGesture::ZoomOut;
}

ViewFields ExtentsView(const dxf::TAcadPoint& extMin, const dxf::TAcadPoint& extMax)
{
    ViewFields view;
    view.width = double(extMax.X - extMin.X);
    view.height = double(extMax.Y - extMin.Y);
    view.center = dxf::TAcadPoint{(extMin.X + extMax.X) / 2, (extMin.Y + extMax.Y) / 2, 0};
    return view;
}

dxf::TAcadPoint PannedCenter(const dxf::TAcadPoint& center, const dxf::TAcadPoint& from,
                             const dxf::TAcadPoint& to)
{
    // The centre moves against the drag so that the drawing moves with it: centre 100, dragged
    // from 20 to 25, becomes 95.
    return dxf::TAcadPoint{center.X + (from.X - to.X), center.Y + (from.Y - to.Y), 0};
}

ViewFields ViewAfterRelease(ReleaseGesture gesture, const ViewFields& view,
                            const dxf::TAcadPoint& D, const dxf::TAcadPoint& U,
                            const dxf::TAcadPoint& extMin, const dxf::TAcadPoint& extMax,
                            const ViewFields& previous)
{
    ViewFields next = view;
    const dxf::TAcadPoint middle{(D.X + U.X) / 2, (D.Y + U.Y) / 2, 0};
    switch (gesture) {
    case ReleaseGesture::Pan:
        next.center = PannedCenter(view.center, D, U);
        // PannedCenter returns Z 0, so the view's own Z is put back.
        next.center.Z = view.center.Z;
        break;
    case ReleaseGesture::WindowZoom:
        next.center = middle;
        next.width = double(U.X - D.X);
        // World Y grows upwards, so the press point of a downward drag has the larger Y. D (10,
        // 80) and U (50, 60) give centre (30, 70), width 40 and height 20.
        next.height = double(D.Y - U.Y);
        break;
    case ReleaseGesture::Extents:
        next = ExtentsView(extMin, extMax);
        break;
    case ReleaseGesture::ZoomOut:
        next.width = view.width * 2;
        next.height = view.height * 2;
        break;
    case ReleaseGesture::Back:
        next = previous;
        break;
    case ReleaseGesture::Recentre:
        // For a click D and U are the same point, so the middle is the point clicked.
        next.center = middle;
        break;
    }
    return next;
}

QString LoadStatusText(double width, double height, double seconds)
{
    return QString::asprintf("dX=%.2f, dY=%.2f (%.2fsec)", width, height, seconds);
}

QString ViewerCaption(const QString& fileName, double width, double height)
{
    return fileName + QString::asprintf(" ( %.0f x %.0f )", width, height);
}

QString SizeStatusText(double width, double height)
{
    return QString::asprintf("W= %.2f , H= %.2f", width, height);
}

QString PointerStatusText(double width, double height, double x, double y)
{
    return QString::asprintf("W= %.2f , H= %.2f - X= %.2f , Y= %.2f", width, height, x, y);
}

} // namespace viewer
