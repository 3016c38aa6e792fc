// Picking and measuring without the window: the nearest entity by kind and
// distance, the reference point of texts, the reports and the mutual
// distance of two lines.
#include "viewer/layeritems.h"
#include "viewer/picking.h"

#include "dxf/geometry.h"
#include "dxf/layers.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The default layer needs no entry in the store's Layers: a name that is not listed there counts
// as visible.
dxf::TAcadLineBlk line(double x1, double y1, double x2, double y2, const char* layer = "0")
{
    dxf::TAcadLineBlk l;
    l.layer = QString::fromLatin1(layer);
    l.st = dxf::TAcadPoint{x1, y1, 0};
    l.ed = dxf::TAcadPoint{x2, y2, 0};
    return l;
}

dxf::TCircleBlk circle(double x, double y, double r, const char* layer = "0")
{
    dxf::TCircleBlk c;
    c.layer = QString::fromLatin1(layer);
    c.center = dxf::TAcadPoint{x, y, 0};
    // hankei is the radius, in the same units as the centre.
    c.hankei = r;
    return c;
}

// Every record measured, in order, as the pick is defined: lines by the foot
// of the perpendicular through P (1e6 either way), circles and arcs by the
// point of their circle towards P, texts by their reference point.
viewer::PickResult pickByMeasuringAll(const dxf::DxfStore& s, const dxf::TAcadPoint& P)
{
    viewer::PickResult best;
    // Needed beside bestDistance, which starts at 0: without the flag no record could ever be
    // nearer than that.
    bool found = false;
    long double bestDistance = 0;
    const auto consider = [&](long double d, int viewer::PickResult::*kind, int index) {
        // Only a strictly smaller distance replaces the pick, so a tie stays with the record
        // considered first. The order of the loops below, lines, circles, arcs, texts, is
        // therefore part of the definition and must match the order PickNearest settles ties by.
        if (found && !(d < bestDistance))
            return;
        found = true;
        bestDistance = d;
        // Clearing the whole result first drops the index of another kind, so that only the field
        // named by kind is set.
        best = viewer::PickResult{};
        best.*kind = index;
    };
    // Goes from the centre towards P by the radius and measures from there, which works on both
    // sides of the circle: with radius 10 about the origin, P at (4, 0) is 6 away and P at (13, 0)
    // is 3 away.
    const auto circleDistance = [&](const dxf::TAcadPoint& C, double R) {
        return dxf::PointDist(P, dxf::PolarPoint(C, double(dxf::PointAngle(C, P)), R));
    };
    for (size_t i = 0; i < s.DrawLines.size(); ++i) {
        const auto& l = s.DrawLines[i];
        // The direction of the line turned by a quarter circle, which is the direction of the
        // perpendicular through P.
        const double A = double(dxf::PointAngle(l.st, l.ed) + dxf::kPiExt / 2);
        dxf::TAcadPoint foot;
        // A line whose perpendicular through P does not meet it is no candidate at all; its end
        // points are not measured instead. The reach of 1e6 also counts: at the scale of 1e9 used
        // below, a line farther away than that drops out.
        if (dxf::LayerVisible(s, l.layer)
            && dxf::SegIntersect(dxf::PolarPoint(P, A, -1e6), dxf::PolarPoint(P, A, 1e6), l.st,
                                 l.ed, true, foot))
            consider(dxf::PointDist(P, foot), &viewer::PickResult::line, int(i));
    }
    for (size_t i = 0; i < s.DrawCircles.size(); ++i)
        if (dxf::LayerVisible(s, s.DrawCircles[i].layer))
            consider(circleDistance(s.DrawCircles[i].center, s.DrawCircles[i].hankei),
                     &viewer::PickResult::circle, int(i));
    // The start and end angles are ignored: an arc is measured as its full circle, even where P
    // faces the open part.
    for (size_t i = 0; i < s.DrawArcs.size(); ++i)
        if (dxf::LayerVisible(s, s.DrawArcs[i].layer))
            consider(circleDistance(s.DrawArcs[i].center, s.DrawArcs[i].hankei),
                     &viewer::PickResult::arc, int(i));
    // The reference point comes from the viewer's own function, so this comparison says nothing
    // about that choice; the TextReferencePoint test covers it.
    for (size_t i = 0; i < s.DrawTexts.size(); ++i)
        if (dxf::LayerVisible(s, s.DrawTexts[i].layer))
            consider(dxf::PointDist(P, viewer::TextReferencePoint(s.DrawTexts[i])),
                     &viewer::PickResult::text, int(i));
    return best;
}

} // namespace

// The pick passes over records that cannot be nearer; it picks what
// measuring every record picks, at every scale, with hidden layers, records
// repeated (ties), near-ties and lines whose perpendicular misses them.
TEST(ViewerPick, PicksWhatMeasuringEveryRecordPicks)
{
    // A constant seed makes the engine give the same numbers in each run. The distribution on top
    // may differ between standard libraries, so the drawings can too.
    std::mt19937_64 random(7);
    const auto uniform = [&](double from, double to) {
        return std::uniform_real_distribution<double>(from, to)(random);
    };
    int picked = 0;
    for (const double scale : {1e-3, 1.0, 250.0, 1e6, 1e9}) {
        for (int drawing = 0; drawing < 40; ++drawing) {
            dxf::DxfStore s;
            dxf::TLayer hidden;
            hidden.Name = QStringLiteral("H");
            hidden.visible = false;
            s.Layers.push_back(hidden);
            // Three entries in four are the visible layer 0, so about a quarter of the records are
            // hidden and must be passed over.
            const char* layers[] = {"0", "0", "0", "H"};
            const auto at = [&] { return uniform(-scale, scale); };
            for (int i = 0; i < 60; ++i) {
                const char* layer = layers[random() % 4];
                const double x = at();
                const double y = at();
                const double r = uniform(0, scale / 4);
                switch (random() % 4) {
                case 0: s.DrawLines.push_back(line(x, y, at(), at(), layer)); break;
                case 1: s.DrawCircles.push_back(circle(x, y, r, layer)); break;
                case 2: {
                    dxf::TArcBlk a;
                    a.layer = QString::fromLatin1(layer);
                    a.center = dxf::TAcadPoint{x, y, 0};
                    a.hankei = r;
                    s.DrawArcs.push_back(a);
                    break;
                }
                default: {
                    dxf::TTextBlk t;
                    t.layer = QString::fromLatin1(layer);
                    t.pt10 = dxf::TAcadPoint{x, y, 0};
                    s.DrawTexts.push_back(t);
                    break;
                }
                }
            }
            // A repeat (a tie) and a near-tie of the first line and circle.
            if (!s.DrawLines.empty()) {
                // The copy has the same distance but a higher index, so the pick must keep the
                // original's index.
                s.DrawLines.push_back(s.DrawLines.front());
                dxf::TAcadLineBlk moved = s.DrawLines.front();
                // Both ends move by the same tiny step, which keeps the direction. Relative to the
                // scale it is far above the rounding of a double, about 1e-16, yet small enough to
                // catch a shortcut that skips records with too coarse a bound.
                moved.st.X += scale * 1e-12;
                moved.ed.X += scale * 1e-12;
                s.DrawLines.push_back(moved);
            }
            if (!s.DrawCircles.empty()) {
                s.DrawCircles.push_back(s.DrawCircles.front());
                // The radius grows by one part in 1e13: a radius of 10 becomes larger by 1e-12, so
                // the two circles are almost but not exactly tied.
                s.DrawCircles.back().hankei *= 1 + 1e-13;
            }
            for (int pick = 0; pick < 25; ++pick) {
                // The factor 1.2 also puts some points outside the square that holds the centres
                // and line ends.
                const dxf::TAcadPoint P{at() * 1.2, at() * 1.2, 0};
                const viewer::PickResult got = viewer::PickNearest(s, P);
                const viewer::PickResult want = pickByMeasuringAll(s, P);
                // All four indices are compared, so a pick of the wrong kind fails as well as a
                // wrong index. The printed scale, drawing and pick locate the failing case.
                ASSERT_EQ(got.line, want.line) << scale << " " << drawing << " " << pick;
                ASSERT_EQ(got.circle, want.circle) << scale << " " << drawing << " " << pick;
                ASSERT_EQ(got.arc, want.arc) << scale << " " << drawing << " " << pick;
                ASSERT_EQ(got.text, want.text) << scale << " " << drawing << " " << pick;
                picked += got.empty() ? 0 : 1;
            }
        }
    }
    // There are 5 scales, 40 drawings and 25 picks, 5000 in all. Requiring more than 4000 hits
    // keeps the test from passing on two empty results that agree.
    EXPECT_GT(picked, 4000);
}

TEST(ViewerPick, NearestKindWins)
{
    struct Case {
        const char* name;
        double lineX;   // a vertical line through x = lineX, y from -5 to 5
        double circleX; // a circle of radius 10 about (circleX, 0)
        const char* winner;
    } cases[] = {
        {"circle at 2, line at 3", -3, 12, "circle"},
        {"circle at 3, line at 2", -2, 13, "line"},
        {"tie: the line is scanned first", -3, 13, "line"},
    };
    for (const Case& c : cases) {
        dxf::DxfStore s;
        s.DrawLines.push_back(line(c.lineX, -5, c.lineX, 5));
        s.DrawCircles.push_back(circle(c.circleX, 0, 10));
        const viewer::PickResult pick = viewer::PickNearest(s, dxf::TAcadPoint{});
        // One side is a std::string so that the texts are compared, not the addresses of two
        // literals.
        EXPECT_EQ(pick.line >= 0 ? "line" : pick.circle >= 0 ? "circle" : "none",
                  std::string(c.winner))
            << c.name;
    }
}

TEST(ViewerPick, LineCountsOnlyWhereItsPerpendicularMeetsIt)
{
    dxf::DxfStore s;
    s.DrawLines.push_back(line(5, 1, 5, 9));     // the foot (5, 0) lies off the segment
    s.DrawCircles.push_back(circle(0, 50, 10)); // 40 away
    // The near end (5, 1) is only about 5.1 away, yet the circle at 40 wins, because a line
    // without a foot on it does not take part.
    EXPECT_EQ(viewer::PickNearest(s, dxf::TAcadPoint{}).circle, 0);
}

TEST(ViewerPick, HiddenLayersAndEmptyStoreGiveNoPick)
{
    dxf::DxfStore s;
    EXPECT_TRUE(viewer::PickNearest(s, dxf::TAcadPoint{}).empty());
    dxf::TLayer hidden;
    hidden.Name = QStringLiteral("H");
    hidden.visible = false;
    s.Layers.push_back(hidden);
    // This circle passes 0.5 from the origin, so only its hidden layer can keep it from being
    // picked.
    s.DrawCircles.push_back(circle(0, 1, 0.5, "H"));
    EXPECT_TRUE(viewer::PickNearest(s, dxf::TAcadPoint{}).empty());
    // The layer is missing from Layers and so counts as visible. The line is 100 away and is still
    // picked, since nothing nearer is visible.
    s.DrawLines.push_back(line(-100, -100, 100, -100, "elsewhere"));
    EXPECT_EQ(viewer::PickNearest(s, dxf::TAcadPoint{}).line, 0);
}

TEST(ViewerPick, TextReferencePoint)
{
    dxf::TTextBlk t;
    t.pt10 = dxf::TAcadPoint{1, 2, 0};
    t.pt11 = dxf::TAcadPoint{3, 4, 0};
    // With code72 and code73 both 0 the text refers to pt10. Either one set is enough to switch to
    // pt11, so each is tried with the other at 0.
    EXPECT_EQ(double(viewer::TextReferencePoint(t).X), 1);
    t.code72 = 1;
    EXPECT_EQ(double(viewer::TextReferencePoint(t).X), 3);
    t.code72 = 0;
    t.code73 = 2;
    EXPECT_EQ(double(viewer::TextReferencePoint(t).X), 3);
}

TEST(ViewerPick, MutualDistanceOfLines)
{
    const dxf::TAcadLineBlk zero;
    double d = 0;
    // The new line comes first and the old one second. An old line whose ends coincide has no
    // direction to measure against, so the call reports false.
    EXPECT_FALSE(viewer::MutualDistance(line(0, 0, 10, 0), zero, d)) << "degenerate old line";
    EXPECT_TRUE(viewer::MutualDistance(line(0, 25, 10, 25), line(-5, 0, 30, 0), d));
    EXPECT_NEAR(d, 25, 1e-9);
    // The new line is horizontal, so its normal is vertical, parallel to the old line at x = 5,
    // and never crosses it.
    EXPECT_FALSE(viewer::MutualDistance(line(0, 0, 10, 0), line(5, -5, 5, 5), d))
        << "the normal runs beside a perpendicular old line";
}

TEST(ViewerPick, Reports)
{
    dxf::TAcadLineBlk l = line(0, 25, 10, 25, "WALL");
    // Without a usable old line the report ends after the length and leaves the mutual distance
    // out.
    EXPECT_EQ(viewer::LineReport(l, dxf::TAcadLineBlk{}), QStringLiteral("[WALL] 長さ = 10.000"));
    EXPECT_EQ(viewer::LineReport(l, line(0, 0, 3, 0)),
              QStringLiteral("[WALL] 長さ = 10.000 相互距離 = 25.000"));
    EXPECT_EQ(viewer::CircleReport(circle(0, 0, 2.5, "C")), QStringLiteral("[C] 円半径 = 2.500"));
    dxf::TArcBlk a;
    a.layer = QStringLiteral("A");
    // A third has no finite decimal form, which shows that the report rounds to three places.
    a.hankei = 1.0 / 3;
    EXPECT_EQ(viewer::ArcReport(a), QStringLiteral("[A] 円弧半径 = 0.333"));
    dxf::TTextBlk t;
    t.layer = QStringLiteral("T");
    t.code40 = 2.5;
    t.str = QStringLiteral("図面");
    EXPECT_EQ(viewer::TextReport(t), QStringLiteral("[T] 文字高さ = 2.500 \"図面\""));
}

TEST(ViewerLayers, ItemInsetAndFill)
{
    struct Case {
        int scale;
        int inset;
    } cases[] = {{0, 1}, {100, 1}, {125, 1}, {150, 2}, {250, 2}, {300, 3}, {40, 1}};
    // The rows fit scale / 100 rounded to the nearest whole number, halves going to the even one,
    // and never below 1: 1.25 gives 1, both 1.5 and 2.5 give 2, and 0.4 would give 0 but is raised
    // to 1. Plain rounding up of halves would turn 250 into 3.
    for (const Case& c : cases)
        EXPECT_EQ(viewer::LayerItemInset(c.scale), c.inset) << c.scale;
    // White is replaced by black, while the other colour tried passes through unchanged.
    EXPECT_EQ(viewer::LayerItemFill(0xFFFFFF), 0u);
    EXPECT_EQ(viewer::LayerItemFill(0x0000FF), 0x0000FFu);
}
