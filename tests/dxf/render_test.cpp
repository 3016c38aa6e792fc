/*
 * Builds small stores of records by hand, draws them and checks the result from three sides: the
 * number of records DrawDxf reports as drawn, the calls kept by the recording canvas, and the
 * pixels in the image. Scene fixes a scale of one unit per pixel, so expected pixels follow from
 * the world coordinates by simple sums; tests that need another scale, pen width or a mirrored arc
 * call the renderer directly. Recorded calls add up over several draws on one scene, while the
 * returned count is that of one draw alone.
 */
#include "dxf/render.h"

#include "dxf/geometry.h"
#include "recording_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace dxf;
using platform::clBlack;
using platform::clWhite;

namespace {

// Red is the low byte here, so its complement in colour mode 2 is 0xFFFF00.
constexpr TColor kRed = 0x0000FF;

// The layer is an index into the store's Layers. Most scenes leave that list empty, and a record
// with index 0 is expected to be drawn all the same.
TAcadLineBlk Line(double x1, double y1, double x2, double y2, TColor pen = clWhite, SmallInt layer = 0)
{
    TAcadLineBlk r;
    r.st = AcadPoint(x1, y1);
    r.ed = AcadPoint(x2, y2);
    r.PenColor = pen;
    r.layindex = layer;
    return r;
}

TCircleBlk Circle(double x, double y, double radius, TColor pen = clWhite)
{
    TCircleBlk r;
    r.center = AcadPoint(x, y);
    r.hankei = radius;
    r.PenColor = pen;
    return r;
}

// Angles are in degrees and run counter-clockwise; an end below the start means an arc through 0
// degrees. DrawArcItem, by contrast, takes radians.
TArcBlk Arc(double x, double y, double radius, double st, double ed, TColor pen = clWhite)
{
    TArcBlk r;
    r.center = AcadPoint(x, y);
    r.hankei = radius;
    r.st = st;
    r.ed = ed;
    r.PenColor = pen;
    return r;
}

TTextBlk Text(double x, double y, const QString& str, double height = 10)
{
    TTextBlk r;
    r.pt10 = AcadPoint(x, y);
    r.code40 = height;
    r.str = str;
    r.PenColor = clWhite;
    return r;
}

// A 100 x 100 picture of the world square -50..50 around the origin: one
// unit per pixel, world (x, y) at pixel (50 + x, 50 - y).
struct Scene {
    QImage image{100, 100, QImage::Format_RGB32};
    // The canvas is built on the image, so the image must be declared before it: members are
    // initialised in order of declaration.
    RecordingCanvas canvas{image};
    DxfStore store;

    // A new QImage has undefined contents; without this fill, lit() would count stray pixels.
    Scene() { image.fill(Qt::black); }

    // Returns the number of records drawn. The drawing size and the picture size are both 100 x
    // 100, which with the factor 1.0 gives one unit per pixel.
    int draw(int colorMode = 0, bool noCull = false, bool coarse = false,
             const QString& layer = {}, TColor back = clBlack)
    {
        return DrawDxf(store, layer, AcadPoint(0, 0), back, 100, 100, 1, canvas, QPoint(50, 50), 100,
                       100, 1.0, colorMode, noCull, coarse);
    }
    // Counts pixels that differ from black, whatever their colour, so a record painted in black
    // adds nothing.
    int lit() const
    {
        int n = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                n += canvas.Pixel(x, y) != clBlack;
        return n;
    }
};

} // namespace

TEST(DrawDxf, NothingToDrawReturnsZero)
{
    Scene scene;
    EXPECT_EQ(scene.draw(), 0);

    scene.store.DrawLines.push_back(Line(-10, 0, 10, 0));
    // Culling is switched off here and in the next call, so the zero can only come from the empty
    // drawing size or the zero factor, not from the line being rejected.
    EXPECT_EQ(DrawDxf(scene.store, {}, AcadPoint(0, 0), clBlack, 0, 0, 1, scene.canvas,
                      QPoint(50, 50), 100, 100, 1.0, 0, true, false),
              0);
    EXPECT_EQ(DrawDxf(scene.store, {}, AcadPoint(0, 0), clBlack, 100, 100, 1, scene.canvas,
                      QPoint(50, 50), 100, 100, 0.0, 0, true, false),
              0);
    EXPECT_TRUE(scene.canvas.calls.empty());
    EXPECT_EQ(scene.lit(), 0);
}

struct ColorCase {
    int mode;
    TColor pen;
    TColor back;
    TColor drawn;
};

class ColorModes : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorModes, LineIsDrawnInTheModesColour)
{
    const ColorCase c = GetParam();
    Scene scene;
    scene.store.DrawLines.push_back(Line(-10, 0, 10, 0, c.pen));
    // The line runs from pixel (40, 50) towards (60, 50), so the pixel checked next lies in its
    // middle.
    EXPECT_EQ(scene.draw(c.mode, false, false, {}, c.back), 1);
    EXPECT_EQ(scene.canvas.Pixel(50, 50), c.drawn);
}

// Mode 0 keeps the pen colour but turns black on black into white. Mode 1 ignores the pen and
// contrasts with the background. Mode 2 takes the complement, so red gives 0xFFFF00. Mode 7, a
// number outside these three, keeps the pen colour.
INSTANTIATE_TEST_SUITE_P(DrawDxf, ColorModes,
                         ::testing::Values(ColorCase{0, kRed, clBlack, kRed},
                                           ColorCase{0, clBlack, clBlack, clWhite},
                                           ColorCase{2, clBlack, clBlack, clWhite},
                                           ColorCase{2, kRed, clBlack, 0xFFFF00},
                                           ColorCase{1, kRed, clBlack, clWhite},
                                           ColorCase{1, kRed, clWhite, clBlack},
                                           ColorCase{7, 0x00FF00, clBlack, 0x00FF00}));

TEST(DrawDxf, InvertColorIsTheRgbComplement)
{
    EXPECT_EQ(InvertColor(0x000000), 0xFFFFFFu);
    EXPECT_EQ(InvertColor(0x123456), 0xEDCBA9u);
    // The top byte is dropped, not inverted: only the lower 24 bits count.
    EXPECT_EQ(InvertColor(0xFF123456), 0xEDCBA9u);
}

TEST(DrawDxf, LayerFilter)
{
    Scene scene;
    scene.store.Layers = {TLayer{"0"}, TLayer{"HIDDEN"}};
    scene.store.Layers[1].visible = false;
    // One line on the visible layer inside the window, one on the hidden layer, and one on the
    // visible layer outside the window, so each count below tells which rule was applied.
    scene.store.DrawLines = {Line(-10, 0, 10, 0, clWhite, 0), Line(-10, 20, 10, 20, clWhite, 1),
                             Line(-200, 0, -100, 0, clWhite, 0)};

    // No layer name: the visible layer, culled.
    EXPECT_EQ(scene.draw(), 1);
    // A name that is not a layer: the same.
    EXPECT_EQ(scene.draw(0, false, false, "NO SUCH LAYER"), 1);
    // A hidden layer by name: its records alone, shown anyway.
    scene.canvas.calls.clear();
    EXPECT_EQ(scene.draw(0, false, false, "HIDDEN"), 1);
    ASSERT_EQ(scene.canvas.of(CanvasCall::Move).size(), 1u);
    // World (-10, 20) is pixel (40, 30), the start of the line on the hidden layer; the visible
    // line would start at (40, 50).
    EXPECT_EQ(scene.canvas.of(CanvasCall::Move)[0].args, (std::vector<int>{40, 30}));
    // A layer by name is not culled: the line off to the left counts too.
    EXPECT_EQ(scene.draw(0, false, false, "0"), 2);
}

TEST(DrawDxf, SkipsInvisibleAndPaperSpaceRecords)
{
    Scene scene;
    scene.store.DrawLines = {Line(-10, 0, 10, 0), Line(-10, 5, 10, 5), Line(-10, 9, 10, 9)};
    scene.store.DrawLines[1].code60 = 1;
    scene.store.DrawLines[2].code67 = 1;
    scene.store.DrawTexts = {Text(0, 0, "A"), Text(0, 0, "B")};
    scene.store.DrawTexts[1].code70 = 1; // invisible attribute
    // The first line and the first text remain.
    EXPECT_EQ(scene.draw(), 2);
}

TEST(DrawDxf, ArcPassingZeroIsStoredWithItsEndRaised)
{
    Scene scene;
    // The end lies below the start, so drawing itself rewrites it in the store as 10 + 360 = 370.
    scene.store.DrawArcs.push_back(Arc(0, 0, 30, 350, 10));
    EXPECT_EQ(scene.draw(), 1);
    EXPECT_DOUBLE_EQ(scene.store.DrawArcs[0].st, 350);
    EXPECT_DOUBLE_EQ(scene.store.DrawArcs[0].ed, 370);
    // Drawn counter-clockwise through 0 degrees: the right side, not the left.
    // (The circle fills its box less the right and bottom edge: 20..79.)
    EXPECT_NE(scene.canvas.Pixel(79, 50), clBlack);
    EXPECT_EQ(scene.canvas.Pixel(20, 50), clBlack);
    EXPECT_EQ(scene.canvas.Pixel(50, 20), clBlack);
    // A second drawing leaves the store as it is.
    scene.draw();
    EXPECT_DOUBLE_EQ(scene.store.DrawArcs[0].ed, 370);
}

TEST(DrawDxf, ArcPassingZeroIsCulledAlikeWithItsEndRaised)
{
    // Only the arc's stretch about 0 degrees, its rightmost, crosses the
    // window; both ends lie left of it.
    Scene raised;
    // The ends are at x = -150 + 170 * cos 60 = -65, left of the window edge at -50, while the arc
    // reaches x = 20 at 0 degrees. A cull test on the ends alone would lose it.
    raised.store.DrawArcs.push_back(Arc(-150, 0, 170, 300, 60));
    RaiseArcEnds(raised.store);
    EXPECT_DOUBLE_EQ(raised.store.DrawArcs[0].ed, 420);
    EXPECT_EQ(raised.draw(), 1);
    EXPECT_GT(raised.lit(), 20);
    EXPECT_NE(raised.canvas.Pixel(69, 50), clBlack) << "world (19, 0)";

    Scene asRead;
    asRead.store.DrawArcs.push_back(Arc(-150, 0, 170, 300, 60));
    EXPECT_EQ(asRead.draw(), 1);
    // An end raised beforehand and one raised during drawing must give the same picture, pixel for
    // pixel.
    EXPECT_EQ(asRead.image, raised.image);
}

TEST(DrawDxf, ShortArcIsALineBetweenItsEnds)
{
    Scene scene;
    // The ends fall into one pixel, yet at this radius the arc is still drawn as a move and a
    // line, unlike the small arc of radius 3 further down.
    scene.store.DrawArcs.push_back(Arc(0, 0, 40, 90, 90.5));
    EXPECT_EQ(scene.draw(), 1);
    EXPECT_TRUE(scene.canvas.of(CanvasCall::Arc).empty());
    ASSERT_EQ(scene.canvas.of(CanvasCall::Line).size(), 1u);
    EXPECT_EQ(scene.canvas.of(CanvasCall::Move)[0].args, (std::vector<int>{50, 10}));
    EXPECT_EQ(scene.canvas.of(CanvasCall::Line)[0].args, (std::vector<int>{50, 10}))
        << "0.35 units apart at one unit per pixel";
}

TEST(DrawDxf, SubPixelCircleIsOnePixel)
{
    Scene scene;
    // The diameter is 0.8 of a pixel, so a single pixel is set at the centre and no Arc call is
    // made.
    scene.store.DrawCircles.push_back(Circle(10, 10, 0.4, kRed));
    EXPECT_EQ(scene.draw(), 1);
    ASSERT_EQ(scene.canvas.calls.size(), 1u);
    EXPECT_EQ(scene.canvas.calls[0].kind, CanvasCall::Pixel);
    EXPECT_EQ(scene.canvas.calls[0].args, (std::vector<int>{60, 40}));
    EXPECT_EQ(scene.canvas.Pixel(60, 40), kRed);
    EXPECT_EQ(scene.lit(), 1);
}

TEST(DrawDxf, ArcWhoseEndsShareAPixel)
{
    // A short arc on a small circle is a dot at the centre; an arc of nearly
    // a whole turn is a circle, not a dot.
    Scene small;
    small.store.DrawArcs.push_back(Arc(0, 0, 3, 10, 14));
    EXPECT_EQ(small.draw(), 1);
    ASSERT_EQ(small.canvas.calls.size(), 1u);
    EXPECT_EQ(small.canvas.calls[0].kind, CanvasCall::Pixel);
    EXPECT_EQ(small.canvas.calls[0].args, (std::vector<int>{50, 50}));

    Scene nearlyWhole;
    // The ends are about 0.03 units apart and share a pixel, just as those of a tiny arc do, so
    // the sweep has to be considered before an arc is reduced to a dot.
    nearlyWhole.store.DrawArcs.push_back(Arc(0, 0, 20, 0, 359.9));
    EXPECT_EQ(nearlyWhole.draw(), 1);
    EXPECT_TRUE(nearlyWhole.canvas.of(CanvasCall::Pixel).empty());
    EXPECT_GT(nearlyWhole.lit(), 100);
}

TEST(DrawDxf, CoarseDrawsEverySecondRecordAndNoText)
{
    Scene scene;
    for (int i = 0; i < 5; ++i) {
        scene.store.DrawLines.push_back(Line(-40, i * 5, 40, i * 5));
        scene.store.DrawCircles.push_back(Circle(0, 0, 5 + i));
        scene.store.DrawArcs.push_back(Arc(0, 0, 20 + i, 0, 90));
    }
    scene.store.DrawTexts = {Text(0, 0, "A"), Text(0, 10, "B")};
    // Each kind is thinned by itself, starting with its first record: indices 0, 2 and 4 of five
    // give 3 + 3 + 3 = 9. Skipping through all fifteen as one list would give 8.
    EXPECT_EQ(scene.draw(0, false, true), 9);
    std::vector<int> lineRows;
    for (const CanvasCall& move : scene.canvas.of(CanvasCall::Move))
        lineRows.push_back(move.args[1]);
    EXPECT_EQ(lineRows, (std::vector<int>{50, 40, 30}));
    // Circles are drawn with Arc calls too, so three circles and three arcs make six.
    EXPECT_EQ(scene.canvas.of(CanvasCall::Arc).size(), 6u);
    EXPECT_TRUE(scene.canvas.of(CanvasCall::Text).empty());

    // Without thinning, 15 outlines and 2 texts.
    EXPECT_EQ(scene.draw(), 17);
}

TEST(DrawDxf, CullTests)
{
    struct Case {
        const char* name;
        TAcadLineBlk line;
        bool drawn;
    };
    // The first and last cases matter most: both have their ends outside the window, but only the
    // first line crosses it. The last spans its full width at y = 60, above the top edge at 50.
    const Case cases[] = {
        {"across the window, both ends outside", Line(-80, -70, 90, 60), true},
        {"wholly to the left", Line(-90, -40, -60, 40), false},
        {"wholly inside", Line(-10, -10, 10, 10), true},
        {"one end inside", Line(0, 0, 200, 0), true},
        {"above, reaching past both sides", Line(-200, 60, 200, 60), false},
    };
    for (const Case& c : cases) {
        Scene scene;
        scene.store.DrawLines.push_back(c.line);
        EXPECT_EQ(scene.draw(), c.drawn ? 1 : 0) << c.name;
        EXPECT_EQ(scene.draw(0, true), 1) << c.name << " without culling";
    }
}

TEST(DrawDxf, ArcWhoseBulgeCrossesTheWindowIsDrawn)
{
    // Centre below the window, ends beside it, the top of the arc through it.
    Scene scene;
    // The ends lie at about (104, -40) and (-104, -40), outside the window's -50 to 50 in x; the
    // top is at y = -100 + 120 = 20.
    scene.store.DrawArcs.push_back(Arc(0, -100, 120, 30, 150));
    EXPECT_EQ(scene.draw(), 1);
    EXPECT_NE(scene.canvas.Pixel(50, 30), clBlack) << "top of the arc at world (0, 20)";

    Scene elsewhere;
    elsewhere.store.DrawArcs.push_back(Arc(0, -100, 120, 200, 340));
    EXPECT_EQ(elsewhere.draw(), 0) << "the lower half stays below the window";
}

TEST(DrawDxf, LargeCircleThroughAZoomedWindowIsDrawn)
{
    // Zoomed into the outline of a circle whose box encloses the window, no
    // side of the box crossing it: the outline runs through the window and is
    // drawn. A window wholly inside a circle shows nothing of it.
    Scene scene;
    // The radius is the distance from the centre to the origin, so the outline passes through the
    // middle of the window, while the box reaches from about -2414 to 414 on both axes.
    scene.store.DrawCircles.push_back(Circle(-1000, -1000, 1000 * std::sqrt(2.0)));
    EXPECT_EQ(scene.draw(), 1);
    EXPECT_GT(scene.lit(), 50);

    Scene inside;
    // The farthest window corner is about 1051 units from the centre, well within the radius of
    // 5000.
    inside.store.DrawCircles.push_back(Circle(-1000, 0, 5000));
    EXPECT_EQ(inside.draw(), 0);
}

TEST(DrawDxf, KnownDrawingLandsOnKnownPixels)
{
    // A 200 x 100 drawing from (0, 0) to (200, 100) in a 400 x 400 picture:
    // the width limits, 0.5 units per pixel, the centre (100, 50) at (200, 200).
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::black);
    RecordingCanvas canvas(image);
    DxfStore store;
    // Both lines start at pixel (0, 300), one going right and one going up. The checks below
    // therefore begin at x = 1 for the red line and at y = 299 for the white one, clear of the
    // shared corner.
    store.DrawLines = {Line(0, 0, 200, 0, kRed), Line(0, 0, 0, 100)};
    store.DrawCircles = {Circle(100, 50, 10)};
    EXPECT_EQ(DrawDxf(store, {}, AcadPoint(100, 50), clBlack, 200, 100, 1, canvas, QPoint(200, 200),
                      400, 400, 1.0, 0, false, false),
              3);
    EXPECT_EQ(canvas.Pixel(1, 300), kRed);
    EXPECT_EQ(canvas.Pixel(399, 300), kRed);
    EXPECT_EQ(canvas.Pixel(1, 301), clBlack);
    EXPECT_EQ(canvas.Pixel(0, 299), clWhite);
    EXPECT_EQ(canvas.Pixel(0, 101), clWhite);
    EXPECT_EQ(canvas.Pixel(0, 100), clBlack) << "the last pixel of a line is left out";
    EXPECT_EQ(canvas.Pixel(200, 200), clBlack);
    const auto arcs = canvas.of(CanvasCall::Arc);
    ASSERT_EQ(arcs.size(), 1u);
    // A radius of 10 units is 20 pixels, hence the box 180 to 220. Start and end are the same
    // point, (220, 200), which stands for the whole circle.
    EXPECT_EQ(arcs[0].args, (std::vector<int>{180, 180, 220, 220, 220, 200, 220, 200}));
    // The circle fills its box less the right and bottom edge: 180..219.
    const auto litNear = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (canvas.Pixel(x + dx, y + dy) != clBlack)
                    return true;
        return false;
    };
    // The outline may fall a pixel to either side, so a 3 x 3 block is searched. The centre is
    // searched the same way to show that the circle is not filled.
    EXPECT_TRUE(litNear(218, 200));
    EXPECT_TRUE(litNear(200, 181));
    EXPECT_TRUE(litNear(181, 200));
    EXPECT_FALSE(litNear(200, 200));
}

TEST(DrawDxf, PenWidthAndStyleReachTheCanvas)
{
    Scene scene;
    scene.store.DrawLines.push_back(Line(-10, 0, 10, 0));
    scene.store.DrawLines[0].PenStyle = psDashDot;
    // Called directly because Scene::draw() fixes the pen width at 1.
    DrawDxf(scene.store, {}, AcadPoint(0, 0), clBlack, 100, 100, 5, scene.canvas, QPoint(50, 50),
            100, 100, 1.0, 0, false, false);
    ASSERT_EQ(scene.canvas.of(CanvasCall::Line).size(), 1u);
    EXPECT_EQ(scene.canvas.of(CanvasCall::Line)[0].penWidth, 5);
    EXPECT_EQ(scene.canvas.of(CanvasCall::Line)[0].penStyle, platform::PenStyle::DashDot);
}

TEST(DrawDxf, SameColourPensAreAssignedOnce)
{
    Scene scene;
    for (int i = 0; i < 20; ++i)
        scene.store.DrawLines.push_back(Line(-40, i, 40, i, kRed));
    // Assignments made while setting up the scene are taken off, leaving those of the drawing: one
    // for twenty red lines, where setting the pen for each record would give twenty.
    const int before = scene.canvas.assignmentCount();
    scene.draw();
    EXPECT_EQ(scene.canvas.assignmentCount() - before, 1);
}

TEST(DrawArcItem, MirroringTurnsTheArcOver)
{
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    RecordingCanvas canvas(image);
    // A quarter from 0 to 90 degrees mirrored across the Y axis runs from 90
    // to 180 degrees: it starts at the top and ends on the left.
    DrawArcItem(canvas, QPoint(50, 50), AcadPoint(0, 0), 1, 20, 0, std::numbers::pi / 2, -1, 1, 0,
                clWhite, 1, psSolid);
    ASSERT_EQ(canvas.of(CanvasCall::Arc).size(), 1u);
    // Mirroring reverses the direction of travel, so the ends must trade places to keep the arc
    // counter-clockwise. The first four numbers are the box; after them come the start (50, 30)
    // and the end (30, 50).
    const std::vector<int> args = canvas.of(CanvasCall::Arc)[0].args;
    EXPECT_EQ(std::vector<int>(args.begin() + 4, args.end()), (std::vector<int>{50, 30, 30, 50}));
}
