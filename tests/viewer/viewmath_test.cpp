// The viewer's view arithmetic: wheel zoom about a point, the gesture of a
// release, the view it leads to, and the limits of a usable view.
#include "viewer/viewmath.h"

#include <gtest/gtest.h>

#include <limits>

using viewer::ReleaseGesture;
using viewer::ViewFields;

namespace {

// The centre is given in long double, as TAcadPoint takes it, and the size in double. The z
// coordinate stays 0 because these tests compare only X, Y and the size.
ViewFields view(long double x, long double y, double w, double h)
{
    return ViewFields{dxf::TAcadPoint{x, y, 0}, w, h};
}

} // namespace

// The fixed point is found through the pixel mapping at 37,251, well away from the middle, so a
// zoom that merely kept the centre would fail. The centre is compared with a tolerance because it
// passes through divisions by 0.95, while the width and height must return exactly: 400 goes to
// 200 and back to 400.
TEST(ViewerZoom, WheelInThenOutReturnsTheViewAndKeepsThePointUnderTheCursor)
{
    const ViewFields start = view(10, 20, 400, 300);
    const int W = 400, H = 300;
    const dxf::TAcadPoint C = viewer::ViewerPixelToWorld(start, 37, 251, W, H, 0.95);
    const ViewFields in = viewer::ZoomAbout(start, C, viewer::kWheelInFactor);
    const dxf::TAcadPoint still = viewer::ViewerPixelToWorld(in, 37, 251, W, H, 0.95);
    EXPECT_NEAR(double(still.X), double(C.X), 1e-9);
    EXPECT_NEAR(double(still.Y), double(C.Y), 1e-9);
    const ViewFields back = viewer::ZoomAbout(in, C, viewer::kWheelOutFactor);
    EXPECT_NEAR(double(back.center.X), 10, 1e-9);
    EXPECT_NEAR(double(back.center.Y), 20, 1e-9);
    EXPECT_EQ(back.width, 400);
    EXPECT_EQ(back.height, 300);
}

// An image of 0 x 0 pixels counts as one pixel, so a view 100 wide gives 100 / 0.95 and no
// division by zero. A view of zero size gives 1 / 0.95, so mapping pixels of an empty drawing
// still works.
TEST(ViewerZoom, ZeroSizedImageStillHasAFiniteUnit)
{
    EXPECT_NEAR(viewer::ViewerUnit(view(0, 0, 100, 50), 0, 0, 0.95), 100 / 0.95, 1e-9);
    EXPECT_NEAR(viewer::ViewerUnit(view(0, 0, 0, 0), 640, 480, 0.95), 1 / 0.95, 1e-12);
}

// The lower limit depends on how far the view lies from the origin: a width of 1e-5 is refused at
// X = 1e6, yet 1e-6 is accepted at 0. The zero view must pass, or an empty drawing could not be
// shown.
TEST(ViewerZoom, UsableViews)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        ViewFields view;
        bool usable;
    } cases[] = {
        {"ordinary", view(5, 5, 100, 80), true},
        {"zero view of an empty drawing", view(0, 0, 0, 0), true},
        {"finer than the coordinates can tell", view(1e6, 0, 1e-5, 1e-5), false},
        {"fine near the origin", view(0, 0, 1e-6, 1e-6), true},
        {"beyond any drawing", view(0, 0, 1e16, 1e16), false},
        {"infinite", view(0, 0, inf, 10), false},
        {"not a number", view(std::numeric_limits<long double>::quiet_NaN(), 0, 10, 10), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(viewer::ViewUsable(c.view), c.usable) << c.name;
}

// dx and dy are release minus press in pixels, with y growing downwards. Both must be more than 10
// in size to count as a drag, so 11,11 zooms to a window while 10,100 and 100,10 only recentre.
// Beyond that the signs choose the gesture. The middle button pans.
TEST(ViewerGesture, ReleaseGestureByDragAndButton)
{
    struct Case {
        Qt::MouseButton button;
        int dx, dy;
        ReleaseGesture gesture;
    } cases[] = {
        {Qt::MiddleButton, 50, 50, ReleaseGesture::Pan},
        {Qt::LeftButton, 11, 11, ReleaseGesture::WindowZoom},
        {Qt::RightButton, 11, 11, ReleaseGesture::WindowZoom},
        {Qt::LeftButton, 40, -40, ReleaseGesture::Extents},
        {Qt::LeftButton, -40, -40, ReleaseGesture::ZoomOut},
        {Qt::LeftButton, -40, 40, ReleaseGesture::Back},
        {Qt::LeftButton, 10, 100, ReleaseGesture::Recentre}, // (100,100) -> (110,200)
        {Qt::LeftButton, 100, 10, ReleaseGesture::Recentre},
        {Qt::LeftButton, 0, 0, ReleaseGesture::Recentre},
    };
    for (const Case& c : cases)
        EXPECT_EQ(viewer::ClassifyRelease(c.button, c.dx, c.dy), c.gesture)
            << c.button << " " << c.dx << "," << c.dy;
}

TEST(ViewerGesture, ViewAfterEachGesture)
{
    const ViewFields now = view(10, 10, 100, 50);
    const ViewFields previous = view(-1, -2, 7, 8);
    // D and U are the press and release points in drawing units, where y grows upwards, so this
    // drag goes right and down. Panning moves the centre by D - U = (-40, 16), from (10, 10) to
    // (-30, 26). The window zoom takes the midpoint (20, 12) and the size 40 x 16.
    const dxf::TAcadPoint D{0, 20, 0}, U{40, 4, 0};
    const dxf::TAcadPoint extMin{-50, -30, 0}, extMax{150, 70, 0};
    struct Case {
        ReleaseGesture gesture;
        ViewFields expected;
        bool saves;
    } cases[] = {
        {ReleaseGesture::Pan, view(-30, 26, 100, 50), false},
        {ReleaseGesture::WindowZoom, view(20, 12, 40, 16), true},
        {ReleaseGesture::Extents, view(50, 20, 200, 100), true},
        {ReleaseGesture::ZoomOut, view(10, 10, 200, 100), true},
        {ReleaseGesture::Back, previous, false},
        {ReleaseGesture::Recentre, view(20, 12, 100, 50), false},
    };
    for (const Case& c : cases) {
        const ViewFields next =
            viewer::ViewAfterRelease(c.gesture, now, D, U, extMin, extMax, previous);
        EXPECT_EQ(double(next.center.X), double(c.expected.center.X)) << int(c.gesture);
        EXPECT_EQ(double(next.center.Y), double(c.expected.center.Y)) << int(c.gesture);
        EXPECT_EQ(next.width, c.expected.width) << int(c.gesture);
        EXPECT_EQ(next.height, c.expected.height) << int(c.gesture);
        // Only the three gestures that change the scale by a fresh choice keep the old view for
        // Back. Back itself must not save, or repeating it would swap between two views.
        EXPECT_EQ(viewer::GestureSavesView(c.gesture), c.saves) << int(c.gesture);
    }
}

TEST(ViewerText, StatusTextsAndCaption)
{
    EXPECT_EQ(viewer::LoadStatusText(0, 0, 0.004), QStringLiteral("dX=0.00, dY=0.00 (0.00sec)"));
    EXPECT_EQ(viewer::ViewerCaption(QStringLiteral("a.dxf"), 0, 0), QStringLiteral("a.dxf ( 0 x 0 )"));
    EXPECT_EQ(viewer::ViewerCaption(QStringLiteral("a.dxf"), 1234.6, 99.4),
              QStringLiteral("a.dxf ( 1235 x 99 )"));
    // The double nearest to 1.005 lies slightly below it, so two decimals give 1.00 and not 1.01.
    // The caption above rounds to whole units instead: 1234.6 becomes 1235 and 99.4 becomes 99.
    EXPECT_EQ(viewer::SizeStatusText(1.005, 2), QStringLiteral("W= 1.00 , H= 2.00"));
    EXPECT_EQ(viewer::PointerStatusText(10, 20, -1.5, 3.25),
              QStringLiteral("W= 10.00 , H= 20.00 - X= -1.50 , Y= 3.25"));
}
