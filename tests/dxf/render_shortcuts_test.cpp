// The renderer's shortcuts decide as its exact steps do: the cull tests
// reject records far from the window without their crossing tests, arc ends
// are mapped with double-precision sine and cosine, text boxes are bounded
// without trigonometry. Each is set here against the exact steps, on the
// records of real drawings and on cases placed at the edges of the shortcuts.
#include "dxf/extents.h"
#include "dxf/geometry.h"
#include "dxf/loading.h"
#include "dxf/render.h"
#include "recording_canvas.h"
#include "support/paths.h"

#include <QDirIterator>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>

using namespace dxf;

namespace {

bool Inside(const TAcadPoint& P, const TAcadPoint& Min, const TAcadPoint& Max)
{
    return P.X >= Min.X && P.X <= Max.X && P.Y >= Min.Y && P.Y <= Max.Y;
}

bool CrossesASide(const TAcadPoint& A, const TAcadPoint& B, const TAcadPoint& Min,
                  const TAcadPoint& Max)
{
    const std::array<TAcadPoint, 4> c{AcadPoint(Min.X, Min.Y), AcadPoint(Min.X, Max.Y),
                                      AcadPoint(Max.X, Max.Y), AcadPoint(Max.X, Min.Y)};
    TAcadPoint hit;
    return SegIntersect(A, B, c[0], c[1], true, hit) || SegIntersect(A, B, c[0], c[3], true, hit)
        || SegIntersect(A, B, c[2], c[1], true, hit) || SegIntersect(A, B, c[2], c[3], true, hit);
}

bool WindowInsideCircle(const TAcadPoint& C, double R, const TAcadPoint& Min,
                        const TAcadPoint& Max)
{
    for (const TAcadPoint& corner : {AcadPoint(Min.X, Min.Y), AcadPoint(Min.X, Max.Y),
                                     AcadPoint(Max.X, Max.Y), AcadPoint(Max.X, Min.Y)})
        if (PointDist(C, corner) > R)
            return false;
    return true;
}

// The cull tests by their definitions, step by step.
bool ExactLine(const TAcadLineBlk& r, const TAcadPoint& Min, const TAcadPoint& Max)
{
    return (Inside(r.st, Min, Max) && Inside(r.ed, Min, Max))
        || CrossesASide(r.st, r.ed, Min, Max);
}

bool ExactCircle(const TCircleBlk& r, const TAcadPoint& Min, const TAcadPoint& Max)
{
    if (Inside(r.center, Min, Max))
        return true;
    if (WindowInsideCircle(r.center, r.hankei, Min, Max))
        return false;
    TAcadPoint lo, hi;
    CircleBox(r.center, r.hankei, lo, hi);
    return BoxInView(lo, hi, Min, Max);
}

bool ExactArc(const TArcBlk& r, const TAcadPoint& Min, const TAcadPoint& Max)
{
    // An end above 360 degrees but below the start's turn on is measured as
    // the end below the start it stands for.
    const double s = r.st * kDegToRad;
    double e = r.ed * kDegToRad;
    if (e > 2 * std::numbers::pi && e - 2 * std::numbers::pi < s)
        e -= 2 * std::numbers::pi;
    if (Inside(r.center, Min, Max) || Inside(PolarPoint(r.center, s, r.hankei), Min, Max)
        || Inside(PolarPoint(r.center, e, r.hankei), Min, Max))
        return true;
    if (WindowInsideCircle(r.center, r.hankei, Min, Max))
        return false;
    TAcadPoint lo, hi;
    ArcBox(r.center, r.hankei, s, e, lo, hi);
    return BoxInView(lo, hi, Min, Max);
}

bool ExactText(const TTextBlk& r, const TAcadPoint& Min, const TAcadPoint& Max)
{
    if (Inside(r.pt10, Min, Max))
        return true;
    TAcadPoint lo, hi;
    TextBox(r, lo, hi);
    return BoxInView(lo, hi, Min, Max);
}

struct Window {
    TAcadPoint min, max;
};

// Windows over a drawing: the whole, quarters, small ones at a few places.
std::vector<Window> WindowsOver(const DxfStore& s)
{
    std::vector<Window> windows;
    const long double w = s.ExtMax.X - s.ExtMin.X, h = s.ExtMax.Y - s.ExtMin.Y;
    for (const long double size : {1.0L, 0.5L, 0.1L, 0.01L})
        for (const long double at : {0.0L, 0.3L, 0.5L, 0.8L}) {
            const TAcadPoint lo = AcadPoint(s.ExtMin.X + at * w, s.ExtMin.Y + at * h);
            windows.push_back({lo, AcadPoint(lo.X + size * w, lo.Y + size * h)});
        }
    return windows;
}

// A window beside the box lo-hi on side `side` (0 left, 1 right, 2 below,
// 3 above), its near edge `gap` away from the box, as wide as the box.
Window WindowBeside(const TAcadPoint& lo, const TAcadPoint& hi, int side, long double gap)
{
    const long double w = std::max<long double>(hi.X - lo.X, 1);
    const long double h = std::max<long double>(hi.Y - lo.Y, 1);
    switch (side) {
    case 0: return {AcadPoint(lo.X - gap - w, lo.Y - h / 2), AcadPoint(lo.X - gap, hi.Y + h / 2)};
    case 1: return {AcadPoint(hi.X + gap, lo.Y - h / 2), AcadPoint(hi.X + gap + w, hi.Y + h / 2)};
    case 2: return {AcadPoint(lo.X - w / 2, lo.Y - gap - h), AcadPoint(hi.X + w / 2, lo.Y - gap)};
    default: return {AcadPoint(lo.X - w / 2, hi.Y + gap), AcadPoint(hi.X + w / 2, hi.Y + gap + h)};
    }
}

// Gaps from touching to clearly apart, relative to the box's coordinates.
std::vector<long double> GapsFor(const TAcadPoint& lo, const TAcadPoint& hi)
{
    const long double scale = std::max({std::fabs(lo.X), std::fabs(lo.Y), std::fabs(hi.X),
                                        std::fabs(hi.Y), 1.0L});
    std::vector<long double> gaps{0};
    for (const long double f : {1e-19L, 1e-16L, 1e-12L, 2.3e-10L, 2.4e-10L, 1e-9L, 1e-3L})
        gaps.push_back(scale * f);
    return gaps;
}

template <class Record, class Exact, class Fast>
void ExpectAlike(const std::vector<Record>& records, const std::vector<Window>& windows,
                 Exact exact, Fast fast, const char* kind, int& compared)
{
    for (std::size_t i = 0; i < records.size(); ++i)
        for (const Window& w : windows) {
            ++compared;
            ASSERT_EQ(fast(records[i], w.min, w.max), exact(records[i], w.min, w.max))
                << kind << " " << i;
        }
}

QStringList CorpusDrawings()
{
    QStringList files;
    for (const char* folder : {"/dxf/AC1015", "/dxf/AC1018", "/dxf-ja"}) {
        QDirIterator it(testpaths::corpusDir() + folder, {"*.dxf"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    files.sort();
    return files;
}

} // namespace

TEST(CullShortcuts, AgreeWithTheExactTestsOnRealDrawings)
{
    int drawings = 0, compared = 0;
    for (const QString& path : CorpusDrawings()) {
        SCOPED_TRACE(path.toStdString());
        DxfStore s;
        QString result;
        if (!LoadDxfFile(s, path, nullptr, nullptr, result) || !result.isEmpty())
            continue;
        PrepareDrawing(s);
        ++drawings;
        const std::vector<Window> windows = WindowsOver(s);
        ExpectAlike(s.DrawLines, windows, ExactLine, LineInView, "line", compared);
        ExpectAlike(s.DrawCircles, windows, ExactCircle, CircleInView, "circle", compared);
        ExpectAlike(s.DrawArcs, windows, ExactArc, ArcInView, "arc", compared);
        ExpectAlike(s.DrawTexts, windows, ExactText, TextInView, "text", compared);
    }
    EXPECT_GT(drawings, 10);
    EXPECT_GT(compared, 100000);
}

TEST(CullShortcuts, AgreeWithTheExactTestsAtTheEdgeOfTheGap)
{
    // Records of every kind and size, each with windows beside its box at
    // gaps from none to wide, among them the gap the shortcut asks for.
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> unit(-1, 1);
    int compared = 0;
    for (const double scale : {1e-3, 1.0, 1e4, 1e9}) {
        for (int k = 0; k < 60; ++k) {
            const double x = unit(random) * scale, y = unit(random) * scale;
            const double size = std::fabs(unit(random)) * scale + scale * 1e-6;
            TAcadLineBlk line;
            line.st = AcadPoint(x, y);
            line.ed = AcadPoint(x + unit(random) * size, y + unit(random) * size);
            TCircleBlk circle;
            circle.center = AcadPoint(x, y);
            circle.hankei = size;
            TArcBlk arc;
            arc.center = circle.center;
            arc.hankei = k % 7 == 0 ? -size : size;
            arc.st = k % 4 * 90 + (k % 3) * 0.37;
            arc.ed = arc.st + 30 + k * 11;
            TTextBlk text;
            text.pt10 = AcadPoint(x, y);
            text.pt11 = AcadPoint(x + size, y - size / 3);
            text.code40 = size / 10;
            text.code41 = 0.5 + std::fabs(unit(random));
            text.code50 = k * 23.5;
            text.code72 = SmallInt(k % 6);
            text.code73 = SmallInt(k % 5);
            text.code71 = SmallInt(k % 10);
            text.code44 = 1.2;
            text.mtflag = k % 3 == 0;
            text.str = text.mtflag ? QStringLiteral("one\\Ptwo^Jthree\"quoted\"\\pfour")
                                   : QStringLiteral("Room %1").arg(k);

            TAcadPoint lo, hi;
            std::vector<Window> windows;
            const auto beside = [&](const TAcadPoint& a, const TAcadPoint& b) {
                for (int side = 0; side < 4; ++side)
                    for (const long double gap : GapsFor(a, b))
                        windows.push_back(WindowBeside(a, b, side, gap));
            };
            SegmentBox(line.st, line.ed, lo, hi);
            beside(lo, hi);
            CircleBox(circle.center, std::fabs(circle.hankei), lo, hi);
            beside(lo, hi);
            TextBox(text, lo, hi);
            beside(lo, hi);
            ExpectAlike(std::vector{line}, windows, ExactLine, LineInView, "line", compared);
            ExpectAlike(std::vector{circle}, windows, ExactCircle, CircleInView, "circle",
                        compared);
            ExpectAlike(std::vector{arc}, windows, ExactArc, ArcInView, "arc", compared);
            ExpectAlike(std::vector{text}, windows, ExactText, TextInView, "text", compared);
        }
    }
    EXPECT_GT(compared, 50000);
}

TEST(CullShortcuts, TextBoxBoundHoldsTheTextBox)
{
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> unit(-1, 1);
    const QString strings[] = {"", "A", "Room 12", "x\\Py", "^J^J^J", "\"a\"\"b\"c\\p\\P",
                               "{\\fArial|b0;Note} \\Psecond line %%c50", "\r\r\r"};
    for (int k = 0; k < 4000; ++k) {
        TTextBlk t;
        t.pt10 = AcadPoint(unit(random) * 100, unit(random) * 100);
        t.pt11 = AcadPoint(unit(random) * 100, unit(random) * 100);
        t.code40 = unit(random) * 10;
        t.code41 = unit(random) * 50;
        t.code44 = unit(random) * 3;
        t.code50 = unit(random) * 720;
        t.code71 = SmallInt(k % 11);
        t.code72 = SmallInt(k % 7);
        t.code73 = SmallInt(k % 5);
        t.mtflag = k % 2 == 0;
        t.str = strings[k % std::size(strings)];
        TAcadPoint lo, hi, boundLo, boundHi;
        TextBox(t, lo, hi);
        TextBoxBound(t, boundLo, boundHi);
        ASSERT_TRUE(boundLo.X <= lo.X && boundLo.Y <= lo.Y && hi.X <= boundHi.X
                    && hi.Y <= boundHi.Y)
            << k;
        ASSERT_TRUE(Inside(t.pt10, boundLo, boundHi)) << k;
    }
}

TEST(ArcShortcuts, ArcEndsLandOnThePixelsOfTheExtendedSineAndCosine)
{
    // Random arcs, and arcs whose ends lie within a hair of a half pixel,
    // where double and extended precision part.
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> unit(-1, 1);
    QImage image(64, 64, QImage::Format_RGB32);
    RecordingCanvas canvas(image);
    int nearHalf = 0;
    for (int k = 0; k < 20000; ++k) {
        const double u = std::pow(10.0, unit(random) * 3);
        const double radius = u * (2 + std::fabs(unit(random)) * 500);
        const double s = unit(random) * 7, e = s + 0.1 + std::fabs(unit(random)) * 6;
        TAcadPoint rc = AcadPoint(unit(random) * 300 * u, unit(random) * 300 * u);
        if (k % 2 == 1) {
            // Put the start end on a half pixel by the extended cosine.
            const long double q = (rc.X + radius * std::cos(static_cast<long double>(s))) / u;
            rc.X += (std::floor(q) + 0.5L - q) * u;
        }
        const QPoint ps = ViewToPixel(PolarPoint(rc, s, radius), QPoint(32, 32), u);
        const QPoint pe = ViewToPixel(PolarPoint(rc, e, radius), QPoint(32, 32), u);
        canvas.calls.clear();
        DrawArcItem(canvas, QPoint(32, 32), rc, u, radius, s, e, 1, 1, 0, platform::clWhite, 1,
                    TPenStyle(0));
        const auto arcs = canvas.of(CanvasCall::Arc);
        if (arcs.empty())
            continue; // drawn as a dot: ends in one pixel, as compared below
        ASSERT_EQ(arcs.size(), 1u);
        ASSERT_EQ(QPoint(arcs[0].args[4], arcs[0].args[5]), ps) << k;
        ASSERT_EQ(QPoint(arcs[0].args[6], arcs[0].args[7]), pe) << k;
        const long double q = (rc.X + radius * std::cos(static_cast<long double>(s))) / u;
        nearHalf += std::fabs(std::fabs(q - std::floor(q)) - 0.5L) < 1e-12L;
    }
    EXPECT_GT(nearHalf, 5000);
}

TEST(ArcShortcuts, PolarPixelIsThePixelOfThePolarPoint)
{
    // Angles in every quadrant and at its edges, beyond the near sine's
    // range and negative; points exactly on a half pixel, and a hair off it
    // where the double cosine of pi/2 (6e-17, not 0) parts double from
    // extended sums; centres beyond the double range, NaN and zero radii.
    const double pi = std::numbers::pi;
    struct Case {
        long double cx, cy;
        double a, d, u;
    };
    std::vector<Case> cases = {
        {2, 0, 0, 0.5, 1},             {0.5L, 0.5L, pi / 2, 1, 1},   {0.5L, -0.5L, pi, 1, 1},
        {-0.5L, 0.5L, 3 * pi / 2, 1, 1}, {1.5L, 2.5L, 2 * pi, 1, 1},   {0.5L, 0, 63.5 * pi / 2, 1, 1},
        {0, 0.5L, -pi / 4, 1, 1},      {3, 3, 100, 7, 0.5},          {3, 3, -1e6, 7, 0.5},
        {1e400L, 0, 1, 1, 1},          {0, -1e400L, 1, 1, 1},        {5, 5, 1, std::nan(""), 1},
        {5, 5, 1, 0, 1},               {1e12L, -1e12L, 0.3, 40, 1e-3}, {0.25L, 0.75L, 0.7, 3, 0},
    };
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int k = 0; k < 40000; ++k) {
        const double u = std::pow(10.0, unit(random) * 4);
        // Angles up to 70 radians, a quarter of them within a hair of a
        // multiple of pi / 4.
        double a = unit(random) * 70;
        if (k % 4 == 0)
            a = std::round(a / (pi / 4)) * (pi / 4) + unit(random) * 1e-9;
        const double d = u * std::fabs(unit(random)) * 300;
        Case c{unit(random) * 500 * u, unit(random) * 500 * u, a, d, u};
        if (k % 3 != 2) {
            // The x offset on a half pixel by the extended cosine, or off it
            // by 10^-6 to 10^-14 of a pixel.
            const long double q = (c.cx + d * std::cos(static_cast<long double>(a))) / u;
            const long double off = k % 3 == 0 ? 0 : std::pow(10.0L, -6 - k % 9) * (k % 2 ? 1 : -1);
            c.cx += (std::floor(q) + 0.5L + off - q) * u;
        }
        cases.push_back(c);
    }
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        const TAcadPoint centre = AcadPoint(c.cx, c.cy);
        const QPoint exact = ViewToPixel(PolarPoint(centre, c.a, c.d), QPoint(640, 400), c.u);
        ASSERT_EQ(PolarPixel(centre, c.a, c.d, QPoint(640, 400), c.u), exact)
            << k << ": " << double(c.cx) << ", " << double(c.cy) << " angle " << c.a << " distance "
            << c.d << " unit " << c.u;
    }
}
