/*
 * Draws through a Canvas into small images and checks the pixels that come out: which ones lines
 * and arcs set, how pen modes and patterns act, how layers combine and where text lands. A test
 * makes an image, wraps it in a Canvas that paints straight into it, and reads it back through
 * either one. Canvas colours have red in the low byte and QImage pixels have it in the high one,
 * so toQColor stands between them. Lines are checked against modelLine, which sets pixels itself,
 * while modelArc draws with the canvas's own LineTo and so relies on the line tests. Random cases
 * use fixed seeds and repeat exactly.
 */
#include "platform/canvas.h"

#include <QFontDatabase>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include <functional>

using namespace platform;

namespace {

// The colour is in the canvas's order and is converted for the fill. RGB32 has no alpha, so its
// top byte carries no colour; several tests mask it off before they compare.
QImage blankImage(int width = 40, int height = 40, TColor color = clBlack)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(toQColor(color));
    return image;
}

// Counts exact matches only, so a blended or slightly different colour is not counted.
int countPixels(const Canvas& canvas, TColor color)
{
    int count = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            count += canvas.Pixel(x, y) == color;
    return count;
}

// The bounding box of every pixel that differs from background.
QRect inkBox(const Canvas& canvas, TColor background = clBlack)
{
    // Starts as a null rectangle, which a union ignores, so an image without ink gives an empty
    // box. QRect's right and bottom are the last pixels inside: ink on columns 0 to 40 gives right
    // 40 and width 41.
    QRect box;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.Pixel(x, y) != background)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

// From 2 to 12 the line sets columns 2 to 11, ten pixels. The left-out end is where a following
// LineTo starts, so joined lines touch their shared corner once, which matters in the modes that
// combine with what is there.
TEST(Canvas, LineLeavesOutItsLastPixel)
{
    QImage image = blankImage();
    Canvas canvas(image);
    canvas.setPenColor(clWhite);
    canvas.MoveTo(2, 5);
    canvas.LineTo(12, 5);
    EXPECT_EQ(canvas.Pixel(2, 5), clWhite);
    EXPECT_EQ(canvas.Pixel(11, 5), clWhite);
    EXPECT_EQ(canvas.Pixel(12, 5), clBlack);
    EXPECT_EQ(countPixels(canvas, clWhite), 10);
}

TEST(Canvas, ColoursAreWindowsOrderedBgr)
{
    QImage image = blankImage();
    Canvas canvas(image);
    canvas.setPenColor(0x0000FF); // red
    canvas.MoveTo(0, 0);
    canvas.LineTo(5, 0);
    // The same red is 0x0000FF to the canvas and 0xFF0000 in the image; the mask drops the image's
    // top byte.
    EXPECT_EQ(image.pixel(1, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(canvas.Pixel(1, 0), 0x0000FFu);
}

// One drawing in one pen mode. The name becomes part of the test's name, so it must be unique in
// the list and made of letters and digits.
struct ModeCase {
    const char* name;
    PenMode mode;
    std::function<void(Canvas&)> draw;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of ModeCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class ReversibleModes : public ::testing::TestWithParam<ModeCase> {};

// Draws the same thing twice over a picture that is not uniform. A pixel touched twice within one
// drawing would cancel itself, but the second drawing would do the same, so the first must also be
// seen to change the image.
TEST_P(ReversibleModes, DrawingTwiceRestoresThePixels)
{
    QImage image = blankImage(60, 60);
    Canvas canvas(image);
    canvas.setPenColor(0x3366CC);
    canvas.MoveTo(0, 30);
    canvas.LineTo(60, 30);
    canvas.SetPixel(20, 20, 0x123456);
    // A deep copy, needed because the canvas goes on painting into image.
    const QImage before = image.copy();

    canvas.setPenMode(GetParam().mode);
    canvas.setPenColor(0x00FF80);
    // With no brush the rectangle is drawn as an outline only.
    canvas.setBrushStyle(BrushStyle::Clear);
    GetParam().draw(canvas);
    EXPECT_NE(image, before) << "the first drawing changes nothing";
    GetParam().draw(canvas);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, before.pixel(x, y) & 0xFFFFFF)
                << "pixel " << x << "," << y;
}

// A closed triangle: each line starts on the pixel the one before left out, so the corners are set
// once.
const auto drawCross = [](Canvas& c) {
    c.MoveTo(5, 5);
    c.LineTo(50, 40);
    c.LineTo(10, 50);
    c.LineTo(5, 5);
};
const auto drawBox = [](Canvas& c) { c.Rectangle(10, 10, 45, 35); };
// The first arc is the quarter from the right of its box to the top. In the second both radials
// are the centre (15, 15) of the box 5 to 25, which gives the whole ellipse.
const auto drawArcs = [](Canvas& c) {
    c.Arc(10, 10, 50, 50, 50, 30, 30, 10);
    c.Arc(5, 5, 25, 25, 15, 15, 15, 15);
};

// Only modes that undo themselves belong here. For NotXor, ~(~(old ^ pen) ^ pen) is old again;
// Copy loses the old pixel and cannot.
INSTANTIATE_TEST_SUITE_P(
    Canvas, ReversibleModes,
    ::testing::Values(ModeCase{"XorLines", PenMode::Xor, drawCross},
                      ModeCase{"NotXorLines", PenMode::NotXor, drawCross},
                      ModeCase{"NotLines", PenMode::Not, drawCross},
                      ModeCase{"XorRectangle", PenMode::Xor, drawBox},
                      ModeCase{"NotRectangle", PenMode::Not, drawBox},
                      ModeCase{"XorArcs", PenMode::Xor, drawArcs},
                      ModeCase{"NotXorArcs", PenMode::NotXor, drawArcs}),
    [](const auto& info) { return std::string(info.param.name); });

// 0xFFFFFF - 0x102030 = 0xEFDFCF. No pen colour is set, as this mode does not use one.
TEST(Canvas, NotModeInvertsWhatIsUnderThePen)
{
    QImage image = blankImage(20, 20, 0x102030);
    Canvas canvas(image);
    canvas.setPenMode(PenMode::Not);
    canvas.MoveTo(0, 3);
    canvas.LineTo(20, 3);
    EXPECT_EQ(canvas.Pixel(7, 3), 0xEFDFCFu);
}

TEST(Canvas, ArcRunsCounterClockwiseFromStartRadialToEndRadial)
{
    // Box 0..40 (centre near 20,20): from the right radial to the top one is
    // the upper-right quarter; swapped, the other three quarters.
    QImage image = blankImage(41, 41);
    Canvas canvas(image);
    canvas.setPenColor(clWhite);
    canvas.Arc(0, 0, 41, 41, 40, 20, 20, 0);
    QRect quarter = inkBox(canvas);
    EXPECT_GE(quarter.left(), 19);
    EXPECT_LE(quarter.bottom(), 21);
    EXPECT_GE(quarter.width(), 19);
    EXPECT_GE(quarter.height(), 19);

    // The first arc has to be wiped, or its quarter would still be in the box and at the pixel
    // checked last.
    image.fill(Qt::black);
    canvas.Arc(0, 0, 41, 41, 20, 0, 40, 20);
    const QRect threeQuarters = inkBox(canvas);
    EXPECT_LE(threeQuarters.left(), 1);
    EXPECT_GE(threeQuarters.bottom(), 39);
    // The bounding box cannot show the gap, since the other three quarters reach all four sides.
    // This pixel lies near the middle of the missing quarter.
    EXPECT_EQ(canvas.Pixel(35, 6), clBlack) << "upper-right quarter left out";
}

TEST(Canvas, ArcWithEqualRadialsIsTheWholeEllipse)
{
    QImage image = blankImage(41, 41);
    Canvas canvas(image);
    canvas.setPenColor(clWhite);
    canvas.Arc(0, 0, 41, 41, 40, 20, 40, 20);
    // Right and bottom of the box are exclusive: 41 gives ink up to column and row 40.
    EXPECT_EQ(inkBox(canvas), QRect(0, 0, 41, 41));
}

TEST(Canvas, HugeArcThroughTheImageIsDrawn)
{
    // A circle of a billion pixels whose right edge runs down the middle.
    QImage image = blankImage(100, 100);
    Canvas canvas(image);
    canvas.setPenColor(clWhite);
    // The left side is 50 - 2000000000, still inside int, and so is the width of two billion; a
    // radius much larger would overflow. Fifty rows from the centre the edge has moved only 50 *
    // 50 / (2 * radius), about a millionth of a pixel, so the arc shows as a straight upright line
    // in every row.
    const int radius = 1000000000;
    canvas.Arc(50 - 2 * radius, 50 - radius, 50, 50 + radius, 50, 50, 50, 50);
    const QRect ink = inkBox(canvas);
    EXPECT_EQ(ink.top(), 0);
    EXPECT_EQ(ink.bottom(), 99);
    EXPECT_GE(ink.left(), 47);
    EXPECT_LE(ink.right(), 50);
}

TEST(Canvas, StyledPensLeaveGapsAndWidePensDrawSolid)
{
    QImage image = blankImage(100, 20);
    Canvas canvas(image);
    canvas.setPenColor(clWhite);
    canvas.setPenStyle(PenStyle::Dot);
    canvas.MoveTo(0, 2);
    canvas.LineTo(100, 2);
    // Three pixels on, three off, from the MoveTo on.
    std::string row, expected;
    for (int x = 0; x < 100; ++x) {
        row += canvas.Pixel(x, 2) == clWhite ? '#' : '.';
        expected += x % 6 < 3 ? '#' : '.';
    }
    EXPECT_EQ(row, expected);

    // The pen is still dotted here. At width 3 the style no longer leaves gaps, and the line
    // covers rows 9 to 11.
    canvas.setPenWidth(3);
    canvas.MoveTo(5, 10);
    canvas.LineTo(95, 10);
    for (int x = 5; x < 95; ++x)
        ASSERT_EQ(canvas.Pixel(x, 10), clWhite) << x;
    EXPECT_EQ(canvas.Pixel(50, 9), clWhite);
    EXPECT_EQ(canvas.Pixel(50, 11), clWhite);
}

TEST(Canvas, PenPatternRunsOnAcrossLinesUntilMoveTo)
{
    // Dots of three on, three off: two lines of four pixels continue the
    // pattern; a MoveTo starts it again.
    QImage image = blankImage(20, 4);
    Canvas canvas(image);
    canvas.setPenColor(clWhite);
    canvas.setPenStyle(PenStyle::Dot);
    // The first line uses places 0 to 3 of the pattern, three on and one off. The second goes on
    // with 4, 5, 0 and 1, two off and two on, which makes ###...## in row 1.
    canvas.MoveTo(0, 1);
    canvas.LineTo(4, 1);
    canvas.LineTo(8, 1);
    canvas.MoveTo(10, 2);
    canvas.LineTo(14, 2);
    std::string row1, row2;
    for (int x = 0; x < 14; ++x) {
        row1 += canvas.Pixel(x, 1) == clWhite ? '#' : '.';
        row2 += canvas.Pixel(x, 2) == clWhite ? '#' : '.';
    }
    EXPECT_EQ(row1, "###...##......");
    EXPECT_EQ(row2, "..........###.");
}

// The one-pixel line as the canvas defines it, pixel by pixel: step i of
// the major axis sets the pixel whose minor coordinate is i * minor / steps
// rounded half away from zero, the last step left out, a styled pen's
// pattern counted from the start of the line.
void modelLine(QImage& image, QPoint a, QPoint b, QRgb color, PenMode mode, int dotPhase)
{
    // Worked out in 64 bits, as the difference of two ints can be too large for an int.
    const long long dx = (long long)b.x() - a.x(), dy = (long long)b.y() - a.y();
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    // Equal ends give no steps, so such a line sets no pixel at all.
    const long long steps = std::max(std::llabs(dx), std::llabs(dy));
    for (long long i = 0; i < steps; ++i) {
        // A negative dotPhase means a solid pen. Otherwise places 0 to 2 of every six are drawn
        // and 3 to 5 are skipped.
        if (dotPhase >= 0 && (dotPhase + i) % 6 >= 3)
            continue;
        const long long n = i * (xMajor ? dy : dx);
        // Integer division cuts towards zero, so negative values are mirrored, rounded and
        // mirrored back. With 2 steps and a minor distance of 1, step 1 gives (2 + 2) / 4 = 1;
        // with a distance of -1 it gives -1.
        const long long minor = n >= 0 ? (2 * n + steps) / (2 * steps) : -((-2 * n + steps) / (2 * steps));
        const long long major = i * ((xMajor ? dx : dy) > 0 ? 1 : -1);
        const long long x = a.x() + (xMajor ? major : minor);
        const long long y = a.y() + (xMajor ? minor : major);
        // Pixels outside are dropped one by one after their place is known, so clipping shifts
        // neither the slope nor the pattern.
        if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
            continue;
        const QRgb old = image.pixel(int(x), int(y)) & 0xFFFFFF;
        QRgb now = color;
        if (mode == PenMode::Xor)
            now = old ^ color;
        else if (mode == PenMode::NotXor)
            now = ~(old ^ color) & 0xFFFFFF;
        else if (mode == PenMode::Not)
            now = ~old & 0xFFFFFF;
        image.setPixel(int(x), int(y), 0xFF000000u | now);
    }
}

TEST(Canvas, OnePixelLinesMatchTheirPixelModelInEveryModeAndDirection)
{
    // Lines in every octant, steep and flat, short and long, crossing the
    // image's sides and lying far outside it, solid and dotted.
    std::uint32_t seed = 12345;
    // Unsigned arithmetic wraps by definition, so the sequence is the same on every platform. The
    // shift drops the low bits, which vary least in a generator of this kind.
    const auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % std::uint32_t(range));
    };
    const PenMode modes[] = {PenMode::Copy, PenMode::Xor, PenMode::NotXor, PenMode::Not};
    for (int k = 0; k < 4000; ++k) {
        SCOPED_TRACE(k);
        QImage image = blankImage(37, 29, 0x102030);
        QImage expected = image.copy();
        Canvas canvas(image);
        // Ends lie around (18, 14), the middle of the image, within 2000, 60 or 6 pixels each way:
        // long lines that mostly run outside, lines that cross the sides, and short ones.
        const int spread = k % 4 == 0 ? 4000 : (k % 4 == 1 ? 120 : 12);
        const QPoint a(next(spread) - spread / 2 + 18, next(spread) - spread / 2 + 14);
        const QPoint b(next(spread) - spread / 2 + 18, next(spread) - spread / 2 + 14);
        const PenMode mode = modes[k % 4];
        // The style goes by k % 3 and the mode by k % 4, so every twelve lines go through all
        // eight pairs of mode and style.
        const bool dotted = k % 3 == 0;
        canvas.setPenMode(mode);
        canvas.setPenColor(0x00C0FF);
        canvas.setPenStyle(dotted ? PenStyle::Dot : PenStyle::Solid);
        canvas.MoveTo(a.x(), a.y());
        canvas.LineTo(b.x(), b.y());
        // The model works on image pixels, so it gets the pen colour in the image's order:
        // 0x00C0FF becomes 0xFFC000.
        modelLine(expected, a, b, toQColor(0x00C0FF).rgb() & 0xFFFFFF, mode, dotted ? 0 : -1);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(image.pixel(x, y), expected.pixel(x, y))
                    << "line " << a.x() << "," << a.y() << " to " << b.x() << "," << b.y()
                    << " at " << x << "," << y;
    }
}

TEST(Canvas, LinesAlongAndIntoTheImageEdgesMatchTheirPixelModel)
{
    // Lines with both ends in the image take a path of their own: ends on
    // the first and last rows and columns, along the sides, corner to
    // corner, and the same lines one pixel longer (their left-out end
    // outside the image), in every mode, solid and dotted, run after run.
    constexpr int w = 23, h = 17;
    // Coordinates of w, h or -1 lie one pixel outside; since the end is left out, such a line
    // still sets its last pixel inside the image. The final entries are lines of a single pixel
    // and one of no length, which sets nothing.
    const QPoint lines[][2] = {
        {{0, 0}, {w - 1, h - 1}}, {{w - 1, h - 1}, {0, 0}}, {{w - 1, 0}, {0, h - 1}},
        {{0, h - 1}, {w - 1, 0}}, {{0, 0}, {w - 1, 0}},     {{w - 1, h - 1}, {0, h - 1}},
        {{0, 0}, {0, h - 1}},     {{w - 1, h - 1}, {w - 1, 0}}, {{0, 0}, {w, h}},
        {{w - 1, 0}, {-1, h}},    {{0, 0}, {w, 0}},         {{w - 1, h - 1}, {w - 1, -1}},
        {{3, 0}, {5, h - 1}},     {{0, 4}, {w - 1, 7}},     {{w - 1, 2}, {0, 3}},
        {{5, 5}, {6, 5}},         {{5, 5}, {5, 4}},         {{7, 7}, {7, 7}},
    };
    const PenMode modes[] = {PenMode::Copy, PenMode::Xor, PenMode::NotXor, PenMode::Not};
    for (const PenMode mode : modes) {
        for (const bool dotted : {false, true}) {
            QImage image = blankImage(w, h, 0x102030);
            QImage expected = image.copy();
            Canvas canvas(image);
            canvas.setPenMode(mode);
            canvas.setPenColor(0x00C0FF);
            canvas.setPenStyle(dotted ? PenStyle::Dot : PenStyle::Solid);
            // All lines go onto one image, so in the combining modes a pixel also depends on how
            // often it was touched. Line begins with a move, so the model's pattern starts at 0
            // for each.
            for (const auto& line : lines) {
                canvas.Line(line[0].x(), line[0].y(), line[1].x(), line[1].y());
                modelLine(expected, line[0], line[1], toQColor(0x00C0FF).rgb() & 0xFFFFFF, mode,
                          dotted ? 0 : -1);
            }
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(image.pixel(x, y), expected.pixel(x, y))
                        << "mode " << int(mode) << (dotted ? " dotted" : " solid") << " at " << x
                        << "," << y;
        }
    }
}

TEST(Canvas, DottedPatternRunsOnAlongARunOfLinesInsideTheImage)
{
    // A run of lines well inside the image, in all directions: each goes on
    // with the pattern where the one before left it, also past whole periods.
    const QPoint run[] = {{2, 2}, {30, 5}, {31, 20}, {4, 25}, {4, 3}, {20, 14}, {21, 14}, {9, 9}};
    for (const PenMode mode : {PenMode::Copy, PenMode::Xor}) {
        QImage image = blankImage(40, 30, 0x204060);
        QImage expected = image.copy();
        Canvas canvas(image);
        canvas.setPenMode(mode);
        canvas.setPenColor(0x00C0FF);
        canvas.setPenStyle(PenStyle::Dot);
        canvas.MoveTo(run[0].x(), run[0].y());
        // Places of the pattern used up since the MoveTo.
        int phase = 0;
        for (std::size_t k = 1; k < std::size(run); ++k) {
            canvas.LineTo(run[k].x(), run[k].y());
            modelLine(expected, run[k - 1], run[k], toQColor(0x00C0FF).rgb() & 0xFFFFFF, mode, phase);
            // A line uses one place for each step of its longer axis, drawn or not. The first
            // takes 28, and 28 % 6 = 4, so the second begins inside a gap. The sum may grow past
            // six, as modelLine takes the remainder itself.
            phase += std::max(std::abs(run[k].x() - run[k - 1].x()), std::abs(run[k].y() - run[k - 1].y()));
        }
        EXPECT_EQ(image, expected) << int(mode);
    }
}

TEST(Canvas, LineIsMoveToThenLineTo)
{
    // The pen ends where the line ends and a styled pen's pattern runs on
    // from it, whichever way the line was drawn.
    for (const PenStyle style : {PenStyle::Solid, PenStyle::DashDot}) {
        QImage once = blankImage(60, 8);
        QImage apart = blankImage(60, 8);
        Canvas a(once);
        Canvas b(apart);
        for (Canvas* canvas : {&a, &b}) {
            canvas->setPenColor(clWhite);
            canvas->setPenStyle(style);
        }
        // One canvas draws with Line, the other with MoveTo and LineTo. The LineTo that follows
        // would start elsewhere, or at another place of the dash pattern, if Line left a different
        // state behind.
        a.Line(2, 1, 20, 3);
        a.LineTo(55, 6);
        b.MoveTo(2, 1);
        b.LineTo(20, 3);
        b.LineTo(55, 6);
        EXPECT_EQ(once, apart) << int(style);
        // Two blank images would be equal as well, so some ink is required.
        EXPECT_GT(countPixels(a, clWhite), 20);
    }
}

TEST(Canvas, LayersLaidOverInOrderGiveThePixelsOfOneCanvas)
{
    // Three parts of a picture (crossing lines, a wide line, an arc, pixels,
    // also black ones) drawn one after another on one canvas, and each on a
    // layer laid over the first part: whole, or in bands of rows split
    // anywhere, in any order of the bands.
    const auto part = [](Canvas& canvas, int k) {
        // The last part draws in black on purpose: a layer has to tell black ink from pixels that
        // were not drawn on, or the parts below would show through.
        canvas.setPenColor(k == 0 ? 0x0000FF : (k == 1 ? 0x00FF00 : clBlack));
        canvas.setPenWidth(k == 1 ? 3 : 1);
        canvas.Line(0, 3 + k, 30, 20 - k);
        canvas.Line(4 + k, 0, 10 + k, 24);
        canvas.Arc(2 + k, 2, 20 + k, 18, 20, 10, 20, 10);
        canvas.SetPixel(15, 12 - k, k == 2 ? clBlack : clWhite);
    };
    QImage once = blankImage(31, 25, 0x405060);
    {
        Canvas canvas(once);
        for (int k = 0; k < 3; ++k)
            part(canvas, k);
    }
    std::vector<QImage> layers;
    // Part 0 gets no layer, as it is drawn straight onto the image the layers are laid over.
    for (int k = 1; k < 3; ++k) {
        layers.push_back(blankLayer(QSize(31, 25)));
        Canvas canvas(layers.back());
        part(canvas, k);
    }
    // The cuts include bands of a single row, and a set from -5 to 40 that reaches past both ends
    // of the 25 rows.
    const std::vector<std::vector<int>> splits = {{0, 25}, {0, 12, 25}, {0, 1, 24, 25}, {-5, 7, 40}};
    for (const std::vector<int>& cuts : splits) {
        QImage laid = blankImage(31, 25, 0x405060);
        Canvas canvas(laid);
        part(canvas, 0);
        // Bands go from the bottom up to show that their order does not matter. Within a band the
        // layers keep their order, so part 2 still covers part 1. The unsigned index stops at 1,
        // as band - 1 is used.
        for (std::size_t band = cuts.size() - 1; band > 0; --band)
            canvas.drawLayerRows(layers, cuts[band - 1], cuts[band]);
        EXPECT_EQ(laid, once) << cuts.size();
    }
    QImage whole = blankImage(31, 25, 0x405060);
    Canvas canvas(whole);
    part(canvas, 0);
    for (const QImage& layer : layers)
        canvas.drawLayer(layer);
    EXPECT_EQ(whole, once);
}

// The two ends are 4294967295 apart, more than an int can hold, so a distance taken in int would
// overflow.
TEST(Canvas, LinesFromTheEndsOfTheIntRangeCrossTheImageWhereTheyShould)
{
    QImage image = blankImage(50, 50);
    Canvas canvas(image);
    canvas.setPenColor(clWhite);
    canvas.MoveTo(INT_MIN, 25);
    canvas.LineTo(INT_MAX, 25);
    canvas.MoveTo(10, INT_MAX);
    canvas.LineTo(10, INT_MIN);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(canvas.Pixel(i, 25), clWhite) << i;
        EXPECT_EQ(canvas.Pixel(10, i), clWhite) << i;
    }
    // Two lines of 50 pixels share the one where they cross, (10, 25), which leaves 99.
    EXPECT_EQ(countPixels(canvas, clWhite), 99);
}

// A one-pixel arc as the canvas defines it: the run of lines through the
// pixels floor(centre + radius * (cos t, -sin t)) of evenly spaced
// parameters t, every cosine and sine taken exactly; an arc whose points
// all fall in one pixel sets that pixel.
void modelArc(Canvas& canvas, int left, int top, int right, int bottom, int x3, int y3, int x4, int y4)
{
    // The box leaves out its right and bottom, hence the - 1, and a box too small for that counts
    // as zero wide or high. The cast comes before the subtraction so that far-apart sides do not
    // overflow.
    const double width = std::max<double>(0, double(right) - left - 1);
    const double height = std::max<double>(0, double(bottom) - top - 1);
    // The outline runs through pixel centres. A box from 0 to 41 has width 40 and centre 20.5, so
    // its points lie between 0.5 and 40.5 and floor to columns 0 to 40.
    const double cx = left + 0.5 + width / 2, cy = top + 0.5 + height / 2;
    const double rx = width / 2, ry = height / 2;
    // Turns a radial into the ellipse's parameter in degrees. Rows grow downwards, so dy is
    // flipped to make angles run counter-clockwise. A radial on the centre has no direction and
    // counts as 0.
    const auto parameter = [&](int x, int y) {
        const double dx = x - cx, dy = cy - y;
        if (dx == 0 && dy == 0)
            return 0.0;
        const double polar = std::atan2(dy, dx);
        // On an ellipse the parameter is not the angle seen from the centre. With rx 20 and ry 10
        // a radial at 45 degrees gives atan2(20, 10), about 63.4 degrees, and that point has x and
        // y both near 8.9, on the radial. A flat box has no such relation and keeps the plain
        // angle.
        const double t = (rx > 0 && ry > 0) ? std::atan2(std::sin(polar) * rx, std::cos(polar) * ry) : polar;
        return t * 180 / std::numbers::pi;
    };
    const double startDeg = parameter(x3, y3);
    double spanDeg = parameter(x4, y4) - startDeg;
    // Equal radials mean the whole ellipse, with a small margin for rounding. A negative span goes
    // round the other way: from 90 to 0 degrees is -90, drawn as 270.
    if (std::abs(spanDeg) < 1e-9)
        spanDeg = 360;
    else if (spanDeg < 0)
        spanDeg += 360;
    const double radius = std::max(rx, ry);
    // Picks the angle at which a chord strays at most a quarter pixel from the arc. Radius 20
    // gives about 0.317 radians, so a full circle takes 20 lines. At a radius of 0.25 or less the
    // formula is not used, which also avoids dividing by zero, and a quarter turn is taken.
    const double step = radius > 0.25 ? 2 * std::acos(1 - 0.25 / radius) : std::numbers::pi / 2;
    const double start = startDeg * std::numbers::pi / 180, span = spanDeg * std::numbers::pi / 180;
    const int segments = int(std::clamp<double>(std::ceil(span / step), 1, 1 << 21));
    const auto pixel = [](double v) {
        // Floor, not a plain cast, as a cast would turn -0.5 into 0 instead of -1. The clamp comes
        // first because converting a double outside int's range is undefined.
        return int(std::clamp<double>(std::floor(v), INT_MIN, INT_MAX));
    };
    const auto at = [&](double t) {
        return QPoint(pixel(cx + rx * std::cos(t)), pixel(cy - ry * std::sin(t)));
    };
    const QPoint first = at(start);
    bool moved = false;
    canvas.MoveTo(first.x(), first.y());
    for (int i = 1; i <= segments; ++i) {
        // Each point is worked out from the start, not from the point before, so rounding errors
        // do not add up along the arc.
        const QPoint to = at(start + span * i / segments);
        moved = moved || to != first;
        canvas.LineTo(to.x(), to.y());
    }
    // Lines of no length set nothing, so without this a tiny arc would vanish. A line to the next
    // column sets only its first pixel.
    if (!moved) { // the whole arc within one pixel: that pixel
        canvas.MoveTo(first.x(), first.y());
        canvas.LineTo(first.x() + 1, first.y());
    }
}

TEST(Canvas, OnePixelArcsRunThroughThePixelsOfTheirExactAngles)
{
    // Small and very large arcs and circles, near and far from the image,
    // flat and tall, in every direction (boxes kept to arcs the canvas draws
    // as one run of lines).
    std::uint32_t seed = 777;
    const auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % std::uint32_t(range));
    };
    for (int k = 0; k < 3000; ++k) {
        SCOPED_TRACE(k);
        QImage image = blankImage(61, 47);
        QImage expected = image.copy();
        Canvas canvas(image);
        Canvas model(expected);
        canvas.setPenColor(clWhite);
        model.setPenColor(clWhite);
        // Three ranges in turn: 3 to 62, 100 to 4099, and 20000 to just over two million.
        const int size = k % 3 == 0 ? 3 + next(60) : (k % 3 == 1 ? 100 + next(4000) : 20000 + next(2000000));
        const int tall = std::max(3, size / (1 + next(3)));
        // Every fifth box is moved three million pixels to the left, more than its largest size,
        // so it lies wholly outside and the image must stay black.
        const int left = next(61) - size / 2 - (k % 5 == 0 ? 3000000 : 0);
        const int top = next(47) - tall / 2;
        const int right = left + size, bottom = top + tall;
        // Radials lie within 100 pixels of the centre. For a large arc that is far inside the
        // outline, and they only give a direction.
        const int x3 = next(200) - 100 + (left + right) / 2, y3 = next(200) - 100 + (top + bottom) / 2;
        // Every fourth arc has equal radials and so is a whole ellipse.
        const int x4 = k % 4 == 0 ? x3 : next(200) - 100 + (left + right) / 2;
        const int y4 = k % 4 == 0 ? y3 : next(200) - 100 + (top + bottom) / 2;
        canvas.Arc(left, top, right, bottom, x3, y3, x4, y4);
        modelArc(model, left, top, right, bottom, x3, y3, x4, y4);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(image.pixel(x, y), expected.pixel(x, y))
                    << "box " << left << "," << top << " " << right << "," << bottom << " at " << x << "," << y;
    }
}

TEST(Canvas, PropertiesAreAssignedOnlyWhenTheyDiffer)
{
    QImage image = blankImage();
    Canvas canvas(image);
    const int start = canvas.assignmentCount();
    canvas.setPenColor(clWhite);
    canvas.setPenColor(clWhite);
    canvas.setPenWidth(1);
    canvas.setPenStyle(PenStyle::Solid);
    canvas.setPenMode(PenMode::Copy);
    // Only the first white counts: the second repeats it, and width 1, solid and copy are what a
    // new canvas already has.
    EXPECT_EQ(canvas.assignmentCount(), start + 1);
    canvas.setPenStyle(PenStyle::Dash);
    canvas.setBrushStyle(BrushStyle::Clear);
    canvas.setBrushStyle(BrushStyle::Clear);
    EXPECT_EQ(canvas.assignmentCount(), start + 3);
}

TEST(Canvas, ClearCanvasFillsEverythingAndLeavesAWhitePen)
{
    QImage image = blankImage(30, 20, 0x00FF00);
    Canvas canvas(image);
    canvas.setPenStyle(PenStyle::Dot);
    ClearCanvas(canvas, 30, 20, 0x203040);
    // All 600 pixels must have the new colour; any of the old green left over would lower the
    // count.
    EXPECT_EQ(countPixels(canvas, 0x203040), 30 * 20);
    EXPECT_EQ(canvas.penColor(), clWhite);
    EXPECT_EQ(canvas.brushColor(), 0x203040u);
    EXPECT_EQ(canvas.penMode(), PenMode::Copy);
}

// Column 4 is the first one outside. In memory laid out row by row, (-1, 2) and (4, 0) would land
// in neighbouring rows, so the count of one also shows that nothing wrapped round.
TEST(Canvas, SetPixelOutsideTheImageIsIgnored)
{
    QImage image = blankImage(4, 4);
    Canvas canvas(image);
    canvas.SetPixel(-1, 2, clWhite);
    canvas.SetPixel(4, 0, clWhite);
    canvas.SetPixel(2, 2, clWhite);
    EXPECT_EQ(countPixels(canvas, clWhite), 1);
}

TEST(CanvasFont, WindowsFacesMapToTheJapaneseFace)
{
    const QString face = defaultFontFace();
    // Stops the test here, as the checks below compare with this name. The next one needs an
    // installed font that covers Japanese.
    ASSERT_FALSE(face.isEmpty());
    EXPECT_TRUE(QFontDatabase::writingSystems(face).contains(QFontDatabase::Japanese)) << face.toStdString();
    EXPECT_EQ(resolveFontFace("MS Gothic"), face);
    EXPECT_EQ(resolveFontFace(QString::fromUtf8("ＭＳ ゴシック")), face);
    EXPECT_EQ(resolveFontFace("No Such Face 123"), face);
    EXPECT_EQ(resolveFontFace(""), face);
}

TEST(CanvasFont, TextFillsItsCellAndIsStretchedToTheAverageWidth)
{
    QImage image = blankImage(120, 60);
    Canvas canvas(image);
    canvas.setBrushStyle(BrushStyle::Clear);
    canvas.setFontColor(clWhite);
    // A cell 13 pixels high with an average character width of 5. Three Latin letters measure 3 *
    // 5 = 15, and three kana, each twice as wide, 30.
    canvas.setFont({QString(), 13, 5, 0});
    EXPECT_EQ(canvas.TextWidth("ABC"), 15);
    EXPECT_EQ(canvas.TextWidth(QString::fromUtf8("あいう")), 30);

    canvas.TextOut(10, 20, QString::fromUtf8("Hg漢"));
    // The text starts at (10, 20) and takes 5 + 5 + 10 = 20 columns and 13 rows, which gives the
    // limits below.
    const QRect ink = inkBox(canvas);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.top(), 20);
    EXPECT_LE(ink.bottom(), 20 + 13);
    EXPECT_GE(ink.left(), 10);
    EXPECT_LE(ink.right(), 10 + 20);
    EXPECT_GE(ink.height(), 9) << "characters drawn in a 13-pixel cell";
}

TEST(CanvasFont, EscapementTurnsTheTextCounterClockwise)
{
    QImage image = blankImage(60, 80);
    Canvas canvas(image);
    canvas.setBrushStyle(BrushStyle::Clear);
    canvas.setFontColor(clWhite);
    // The angle is in tenths of a degree, so 900 is a quarter turn. Five characters of width 6
    // make a text 30 pixels long, now upright, of which at least 25 rows must have ink.
    canvas.setFont({QString(), 13, 6, 900});
    canvas.TextOut(20, 70, "HHHHH");
    // Turned by 90 degrees, the text runs upwards from (20, 70) and its cell
    // lies to the right of x = 20.
    const QRect ink = inkBox(canvas);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 19);
    EXPECT_LE(ink.right(), 20 + 13);
    EXPECT_LE(ink.bottom(), 70);
    EXPECT_GE(ink.height(), 25);
}

TEST(CanvasFont, OpaqueBrushFillsTheTextCell)
{
    QImage image = blankImage(60, 30);
    Canvas canvas(image);
    canvas.setBrushStyle(BrushStyle::Solid);
    canvas.setBrushColor(0x0000FF);
    canvas.setFontColor(clWhite);
    canvas.setFont({QString(), 13, 5, 0});
    canvas.TextOut(0, 0, "AB");
    // The cell of two characters is 10 by 13 pixels. Its corner takes the brush colour, while (30,
    // 20) lies outside and keeps the image's black.
    EXPECT_EQ(canvas.Pixel(0, 0), 0x0000FFu);
    EXPECT_EQ(canvas.Pixel(30, 20), clBlack);
}

TEST(CanvasFont, RecordingCanvasMeasuresTextsAsTheCanvasItRecordsFor)
{
    // Fonts have pixel sizes: whatever the resolution of the image painted
    // on, a canvas recording calls for another measures as that one does.
    const QString text = QStringLiteral("Kestrel 図面 123");
    // About 72, 96 and 192 dots per inch. A font sized in points would measure differently at
    // each.
    for (const int dotsPerMeter : {2835, 3780, 7559}) {
        QImage image = blankImage(200, 40);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        Canvas canvas(image);
        canvas.setFont({QString(), 16, 0, 0});
        // Declared before the recording canvas, which holds a pointer to it, so the list outlives
        // its user. The callback hands the same list back to record on.
        CanvasCalls calls;
        RecordingCanvas recording(canvas, &calls, [](CanvasCalls* full) { return full; });
        EXPECT_EQ(recording.TextWidth(text), canvas.TextWidth(text)) << dotsPerMeter;
        // Equal widths alone would also pass if both canvases measured nothing.
        EXPECT_GT(canvas.TextWidth(text), 0);
    }
}
