// What the viewer's image shows, without the window: wheel turns added up to
// notches, the view state's changes, and where the window opens.
#include "viewer/placement.h"
#include "viewer/viewstate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using viewer::ViewFields;

ViewFields view(long double x, long double y, double w, double h)
{
    return ViewFields{dxf::TAcadPoint{x, y, 0}, w, h};
}

} // namespace

// A notch is 120 units, and what is left over is carried to the next event: 100, 100, 30, 60 adds
// up to 100, 200 (one notch, 80 left), 110, then 170 (one notch, 50 left). A change of direction
// drops the rest, so after 90 the turns -30 and -90 make a full notch back.
TEST(WheelNotches, FineStepsAddUpToWholeNotches)
{
    struct Case {
        const char* name;
        std::vector<int> turns;
        std::vector<int> notches;
    } cases[] = {
        {"mouse wheel", {120, 120, -120}, {1, 1, -1}},
        {"touchpad steps of 30", {30, 30, 30, 30, 30}, {0, 0, 0, 1, 0}},
        {"uneven steps keep the rest", {100, 100, 30, 60}, {0, 1, 0, 1}},
        {"two notches in one event", {240, -360}, {2, -3}},
        {"a turn back starts again", {90, -30, -90}, {0, 0, -1}},
        {"towards the user", {-40, -40, -40}, {0, 0, -1}},
        {"nothing", {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh counter, since a remainder left by the case before would shift
        // its notches.
        viewer::WheelNotches wheel;
        std::vector<int> got;
        for (int turn : c.turns)
            got.push_back(wheel.add(turn));
        EXPECT_EQ(got, c.notches) << c.name;
    }
}

// The view is set directly first, and that is not a step that Back can undo. The zoom must then
// store the old width of 400 as the previous view before halving it to 200. The last check also
// ties pixelOf to worldAt as its inverse for the pixel under the cursor.
TEST(ViewState, WheelStepSavesThePreviousViewAndKeepsThePointUnderTheCursor)
{
    viewer::ViewState state;
    state.setImageSize(QSize(400, 300));
    state.setView(view(10, 20, 400, 300));
    const QPoint cursor(37, 251);
    const dxf::TAcadPoint under = state.worldAt(cursor);

    ASSERT_TRUE(state.zoomAt(cursor, viewer::kWheelInFactor));

    EXPECT_EQ(state.view().width, 200);
    EXPECT_EQ(state.previous().width, 400);
    EXPECT_NEAR(double(state.worldAt(cursor).X), double(under.X), 1e-9);
    EXPECT_NEAR(double(state.worldAt(cursor).Y), double(under.Y), 1e-9);
    EXPECT_EQ(state.pixelOf(under), cursor);
}

// pictureMove lets an already drawn picture stand in for the new view: it maps a pixel of the old
// picture to where the same drawing point appears now. The test compares it with the long way
// round, worldAt in the old state and pixelOf in the new one.
TEST(ViewState, PictureMoveTakesEachPixelWhereItsPointNowShows)
{
    for (const double factor : {viewer::kWheelInFactor, viewer::kWheelOutFactor}) {
        viewer::ViewState before;
        before.setImageSize(QSize(400, 300));
        before.setView(view(10, 20, 400, 300));
        viewer::ViewState after = before;
        ASSERT_TRUE(after.zoomAt(QPoint(37, 251), factor));
        const QTransform move = after.pictureMove(before.view());
        for (const QPoint pixel :
             {QPoint(0, 0), QPoint(37, 251), QPoint(399, 299), QPoint(200, 10)}) {
            const QPointF moved = move.map(QPointF(pixel));
            const QPoint expected = after.pixelOf(before.worldAt(pixel));
            // pixelOf gives whole pixels while the transform gives fractions, so a difference of
            // up to one pixel is allowed.
            EXPECT_NEAR(moved.x(), expected.x(), 1.0) << factor << " " << pixel.x();
            EXPECT_NEAR(moved.y(), expected.y(), 1.0) << factor << " " << pixel.y();
        }
        EXPECT_TRUE(before.pictureMove(before.view()).isIdentity());
    }
    // The same view in a resized image.
    viewer::ViewState before;
    before.setImageSize(QSize(400, 300));
    before.setView(view(10, 20, 400, 300));
    viewer::ViewState after = before;
    after.setImageSize(QSize(251, 420));
    // The old picture was drawn for 400 x 300 pixels, so its size is passed along with its view;
    // the new image size alone could not tell how the old pixels were scaled.
    const QTransform move = after.pictureMove(before.view(), QSize(400, 300));
    for (const QPoint pixel : {QPoint(0, 0), QPoint(37, 251), QPoint(399, 299), QPoint(200, 150)}) {
        const QPointF moved = move.map(QPointF(pixel));
        const QPoint expected = after.pixelOf(before.worldAt(pixel));
        EXPECT_NEAR(moved.x(), expected.x(), 1.0) << pixel.x();
        EXPECT_NEAR(moved.y(), expected.y(), 1.0) << pixel.y();
    }
}

// Zooming out would double 1e15 to 2e15, which is past the usable limit. The refused step must
// leave both views as they were; the previous width is still its initial 0, which also shows that
// setView does not save.
TEST(ViewState, UnusableStepChangesNothing)
{
    viewer::ViewState state;
    state.setImageSize(QSize(400, 300));
    state.setView(view(0, 0, 1e15, 1e15));
    EXPECT_FALSE(state.zoomAt(QPoint(10, 10), viewer::kWheelOutFactor));
    EXPECT_EQ(state.view().width, 1e15);
    EXPECT_EQ(state.previous().width, 0);
}

// The zoom out makes the view 20 wide and saves 10. Fitting a loaded drawing then changes the view
// to 200 but leaves the saved 10 alone. The drag of -100,100 is a Back, which copies the saved
// view and keeps it, so both widths end at 10. Its result does not depend on the extents, so empty
// points will do.
TEST(ViewState, LoadFitsWithoutTouchingThePreviousViewAndBackRestoresIt)
{
    viewer::ViewState state;
    state.setImageSize(QSize(400, 300));
    state.setView(view(5, 5, 10, 10));
    ASSERT_TRUE(state.zoomAt(QPoint(200, 150), viewer::kWheelOutFactor));
    state.fitExtents(dxf::TAcadPoint{0, 0, 0}, dxf::TAcadPoint{200, 100, 0});
    EXPECT_EQ(state.view().width, 200);
    EXPECT_EQ(state.previous().width, 10);

    const auto back = state.release(Qt::LeftButton, QPoint(300, 100), QPoint(200, 200), {}, {});
    EXPECT_EQ(back, viewer::ReleaseGesture::Back);
    EXPECT_EQ(state.view().width, 10);
    EXPECT_EQ(state.previous().width, 10);
}

// The window goes to the right of the main one if its wanted width fits, otherwise to the left,
// with the tops aligned. If neither side fits it, the roomier side is used as long as the minimum
// width remains: with 700 free on the left and 620 on the right, it becomes 700 wide. With 300 and
// 280 free, both under 450, it is centred over the main window.
TEST(ViewerPlacement, BesideTheMainWindowWhenThereIsRoom)
{
    const QRect screen(0, 0, 1920, 1040);
    const QSize wanted(900, 600), minimum(450, 300);
    struct Case {
        const char* name;
        QRect available;
        QRect main;
        QRect placed;
        bool beside = true;
    } cases[] = {
        {"right of the main window", screen, QRect(0, 0, 600, 700), QRect(600, 0, 900, 600)},
        {"left when the right is short", screen, QRect(1100, 100, 600, 700),
         QRect(200, 100, 900, 600)},
        {"narrowed on the roomier side", screen, QRect(700, 50, 600, 700),
         QRect(0, 50, 700, 600)},
        {"kept on the screen below", screen, QRect(0, 800, 300, 200), QRect(300, 440, 900, 600)},
        {"no room: centred", QRect(0, 0, 1280, 800), QRect(300, 0, 700, 700),
         QRect(190, 100, 900, 600), false},
        {"no main window: centred", screen, QRect(), QRect(510, 220, 900, 600), false},
        {"second screen", QRect(1920, 0, 1920, 1040), QRect(1920, 0, 400, 500),
         QRect(2320, 0, 900, 600)},
        {"screen lower than the window", QRect(0, 0, 1600, 500), QRect(0, 0, 300, 300),
         QRect(300, 0, 900, 500)},
    };
    for (const Case& c : cases) {
        const QRect placed = viewer::ViewerPlacement(c.available, c.main, wanted, minimum);
        EXPECT_EQ(placed, c.placed) << c.name;
        // Whatever the case, the result stays within the available area: at top 800 a height of
        // 600 would end at 1400, so the top moves up to 1040 - 600 = 440, and on a screen 500 high
        // the height is cut to 500.
        EXPECT_TRUE(c.available.contains(placed)) << c.name;
        if (c.beside) {
            EXPECT_FALSE(placed.intersects(c.main)) << c.name;
        }
    }
}
