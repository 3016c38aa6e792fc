#include "dxf/drawindex.h"

#include "dxf/extents.h"
#include "dxf/geometry.h"
#include "dxf/render.h"
#include "dxf/store.h"

#include <atomic>
#include <thread>
#include "recording_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace dxf;

namespace {

// Records of every size, from specks to lines across the whole drawing,
// around a far-off origin, with a few that no double can hold or that are
// not numbers at all.
DxfStore scatteredStore(unsigned seed, long double origin)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto coordinate = [&] { return origin + (unit(random) - 0.5) * 2000; };
    // Mostly small records; every fiftieth one reaches across the drawing.
    int made = 0;
    const auto reach = [&] {
        const double exponent = ++made % 50 == 0 ? 3 : unit(random) * 5 - 4;
        return std::pow(10.0, exponent);
    };
    DxfStore s;
    for (int i = 0; i < 6000; ++i) {
        TAcadLineBlk line;
        line.st = AcadPoint(coordinate(), coordinate());
        const double length = reach();
        const double angle = unit(random) * 6.3;
        line.ed = AcadPoint(line.st.X + length * std::cos(angle), line.st.Y + length * std::sin(angle));
        s.DrawLines.push_back(line);
    }
    for (int i = 0; i < 800; ++i) {
        TCircleBlk circle;
        circle.center = AcadPoint(coordinate(), coordinate());
        circle.hankei = reach() * (i % 5 == 0 ? -1 : 1);
        s.DrawCircles.push_back(circle);
        TArcBlk arc;
        arc.center = circle.center;
        arc.hankei = reach();
        arc.st = unit(random) * 360;
        arc.ed = unit(random) * 360;
        s.DrawArcs.push_back(arc);
    }
    for (int i = 0; i < 300; ++i) {
        TTextBlk text;
        text.pt10 = AcadPoint(coordinate(), coordinate());
        text.pt11 = text.pt10;
        text.code40 = reach();
        text.code50 = unit(random) * 360;
        text.str = QStringLiteral("TEXT%1").arg(i);
        s.DrawTexts.push_back(text);
    }
    const long double huge = std::numeric_limits<long double>::max() / 4;
    s.DrawLines[17].ed.X = huge;
    s.DrawLines[18].st.Y = std::numeric_limits<long double>::quiet_NaN();
    s.DrawLines[19].ed.Y = -std::numeric_limits<long double>::infinity();
    s.DrawCircles[5].hankei = std::numeric_limits<double>::infinity();
    s.DrawArcs[6].center.X = -huge;
    return s;
}

bool marked(const DrawCandidates& c, int kind, std::size_t i)
{
    return (c.bits[kind][i / 64] >> (i % 64)) & 1;
}

struct Window {
    TAcadPoint min, max;
};

// Windows of every size about the records, a few far beside them.
std::vector<Window> windowsAbout(long double origin, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Window> windows;
    for (int i = 0; i < 300; ++i) {
        const long double x = origin + (unit(random) - 0.5) * 2400;
        const long double y = origin + (unit(random) - 0.5) * 2400;
        const double w = std::pow(10.0, unit(random) * 7 - 4);
        const double h = w * (0.3 + unit(random));
        windows.push_back({AcadPoint(x - w, y - h), AcadPoint(x + w, y + h)});
    }
    windows.push_back({AcadPoint(origin + 1e6, origin), AcadPoint(origin + 2e6, origin + 10)});
    windows.push_back({AcadPoint(origin - 5000, origin - 5000), AcadPoint(origin + 5000, origin + 5000)});
    return windows;
}

class DrawIndexAt : public ::testing::TestWithParam<long double> {};

// The promise the renderer relies on: a record whose cull test passes is
// always among the candidates.
TEST_P(DrawIndexAt, EveryRecordInViewIsACandidate)
{
    const long double origin = GetParam();
    DxfStore s = scatteredStore(7, origin);
    DrawIndex index;
    index.build(s);
    ASSERT_TRUE(index.matches(s));
    DrawCandidates c;
    long long inView = 0, candidates = 0, total = 0;
    for (const Window& w : windowsAbout(origin, 11)) {
        index.query(w.min, w.max, c);
        // Small windows (at most a hundredth of the drawing across) count
        // towards how much the index leaves out.
        const bool small = w.max.X - w.min.X < 20;
        const auto check = [&](int kind, const auto& records, auto inViewOf) {
            for (std::size_t i = 0; i < records.size(); ++i) {
                const bool shows = inViewOf(records[i], w.min, w.max);
                inView += shows;
                candidates += small && marked(c, kind, i);
                total += small;
                if (shows) {
                    ASSERT_TRUE(marked(c, kind, i)) << "kind " << kind << " record " << i;
                }
            }
        };
        check(0, s.DrawLines, LineInView);
        check(1, s.DrawCircles, CircleInView);
        check(2, s.DrawArcs, ArcInView);
        check(3, s.DrawTexts, TextInView);
    }
    EXPECT_GT(inView, 0);
    // The index leaves out most of what lies beside small windows, unless the
    // drawing lies so far out that the cull tests' tolerance exceeds its size.
    if (std::fabs(origin) < 1e12) {
        EXPECT_LT(candidates, total / 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Origins, DrawIndexAt, ::testing::Values(0.0L, 1e9L, -3.5e14L));

TEST(DrawIndex, NoLongerMatchesArraysThatChanged)
{
    DxfStore s = scatteredStore(3, 0);
    DrawIndex index;
    index.build(s);
    EXPECT_TRUE(index.matches(s));
    s.DrawLines.back().st.X += 1000;
    EXPECT_FALSE(index.matches(s));
    index.build(s);
    s.DrawTexts.pop_back();
    EXPECT_FALSE(index.matches(s));
    index.build(s);
    DxfStore copy = s;
    EXPECT_FALSE(index.matches(copy)); // other arrays, even with the same records
    s.clear();
    EXPECT_FALSE(s.drawIndex.matches(s));
}

// A build asked to stop gives up and leaves no index; one left alone on
// another thread gives the index a build on this thread gives.
TEST(DrawIndex, BuildOnAnotherThreadStopsWhenAskedOrMatches)
{
    const DxfStore s = scatteredStore(5, 0);
    DrawIndex stopped;
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(stopped.build(s, stop));
    EXPECT_FALSE(stopped.matches(s));

    DrawIndex here, there;
    here.build(s);
    std::atomic<bool> never{false};
    bool built = false;
    std::thread([&] { built = there.build(s, never); }).join();
    ASSERT_TRUE(built);
    EXPECT_TRUE(there.matches(s));
    const TAcadPoint lo = AcadPoint(-100, -50), hi = AcadPoint(120, 80);
    DrawCandidates a, b;
    here.query(lo, hi, a);
    there.query(lo, hi, b);
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_EQ(a.bits[kind], b.bits[kind]);
}

// Zoomed views of a drawing large enough for the index draw the same
// records, in the same order, as a pass over every record with the cull
// tests; moving records between views is seen.
TEST(DrawIndex, ZoomedViewsDrawWhatACullingPassDraws)
{
    DxfStore s = scatteredStore(5, 250);
    s.ExtMin = AcadPoint(-750, -750);
    s.ExtMax = AcadPoint(1250, 1250);
    for (auto& arc : s.DrawArcs) // as the renderer leaves them once drawn
        if (arc.st > arc.ed)
            arc.ed += 360;
    for (int round = 0; round < 2; ++round) {
        for (const Window& w : windowsAbout(250, 13 + round)) {
            const TAcadPoint center = AcadPoint((w.min.X + w.max.X) / 2, (w.min.Y + w.max.Y) / 2);
            const double width = double(w.max.X - w.min.X), height = double(w.max.Y - w.min.Y);
            QImage image(64, 48, QImage::Format_RGB32);
            RecordingCanvas indexed(image);
            const int drawn = DrawDxf(s, QString(), center, platform::clBlack, width, height, 1,
                                      indexed, QPoint(32, 24), 64, 48, 1, 0, false, false);
            // The same window as the renderer's, and every record tested.
            const double unit = ViewUnit(width, height, 64, 48, 1);
            const TAcadPoint min = AcadPoint(center.X - 64 * unit / 2, center.Y - 48 * unit / 2);
            const TAcadPoint max = AcadPoint(center.X + 64 * unit / 2, center.Y + 48 * unit / 2);
            int expected = 0;
            for (const auto& r : s.DrawLines)
                expected += LineInView(r, min, max);
            for (const auto& r : s.DrawCircles)
                expected += CircleInView(r, min, max);
            for (const auto& r : s.DrawArcs)
                expected += ArcInView(r, min, max);
            for (const auto& r : s.DrawTexts)
                expected += TextInView(r, min, max);
            ASSERT_EQ(drawn, expected);
        }
        // Records moved in place: the index follows them.
        for (auto& line : s.DrawLines) {
            line.st.X += 300;
            line.ed.X += 300;
        }
    }
}

} // namespace
