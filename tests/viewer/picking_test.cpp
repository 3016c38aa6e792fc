// Picking and measuring without the window: the nearest entity by kind and
// distance, the reference point of texts, the reports and the mutual
// distance of two lines.
#include "viewer/layeritems.h"
#include "viewer/picking.h"

#include <gtest/gtest.h>

namespace {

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
    c.hankei = r;
    return c;
}

} // namespace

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
    s.DrawCircles.push_back(circle(0, 1, 0.5, "H"));
    EXPECT_TRUE(viewer::PickNearest(s, dxf::TAcadPoint{}).empty());
    s.DrawLines.push_back(line(-100, -100, 100, -100, "elsewhere"));
    EXPECT_EQ(viewer::PickNearest(s, dxf::TAcadPoint{}).line, 0);
}

TEST(ViewerPick, TextReferencePoint)
{
    dxf::TTextBlk t;
    t.pt10 = dxf::TAcadPoint{1, 2, 0};
    t.pt11 = dxf::TAcadPoint{3, 4, 0};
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
    EXPECT_FALSE(viewer::MutualDistance(line(0, 0, 10, 0), zero, d)) << "degenerate old line";
    EXPECT_TRUE(viewer::MutualDistance(line(0, 25, 10, 25), line(-5, 0, 30, 0), d));
    EXPECT_NEAR(d, 25, 1e-9);
    EXPECT_FALSE(viewer::MutualDistance(line(0, 0, 10, 0), line(5, -5, 5, 5), d))
        << "the normal runs beside a perpendicular old line";
}

TEST(ViewerPick, Reports)
{
    dxf::TAcadLineBlk l = line(0, 25, 10, 25, "WALL");
    EXPECT_EQ(viewer::LineReport(l, dxf::TAcadLineBlk{}), QStringLiteral("[WALL] 長さ = 10.000"));
    EXPECT_EQ(viewer::LineReport(l, line(0, 0, 3, 0)),
              QStringLiteral("[WALL] 長さ = 10.000 相互距離 = 25.000"));
    EXPECT_EQ(viewer::CircleReport(circle(0, 0, 2.5, "C")), QStringLiteral("[C] 円半径 = 2.500"));
    dxf::TArcBlk a;
    a.layer = QStringLiteral("A");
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
    for (const Case& c : cases)
        EXPECT_EQ(viewer::LayerItemInset(c.scale), c.inset) << c.scale;
    EXPECT_EQ(viewer::LayerItemFill(0xFFFFFF), 0u);
    EXPECT_EQ(viewer::LayerItemFill(0x0000FF), 0x0000FFu);
}
