/*
 * Measures drawings and maps between world and pixel coordinates, with each result checked against
 * worked numbers or a plain reference calculation. ArcBox and TextBox give the box of one record,
 * and CalcExtents joins the boxes of visible records into ExtMin and ExtMax.
 * CalcExtentsAndApplyDrawAttributes also sets pen and layer attributes in the same pass, on one
 * thread or two, and must match the separate steps. ViewUnit gives the world units per pixel that
 * ViewToPixel and PixelToWorld work with. Random drawings use fixed seeds, and failure messages
 * carry the drawing's number.
 */
#include "dxf/extents.h"

#include "dxf/geometry.h"
#include "dxf/layers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace dxf;

constexpr double kPi = 3.14159265358979323846;
// Sine and cosine of 45 degrees, the coordinates of the arc ends at odd multiples of pi/4 on the
// unit circle.
const double kR2 = std::sqrt(0.5);

TAcadPoint P(long double x, long double y, long double z = 0) { return AcadPoint(x, y, z); }

struct Box {
    double minX, minY, maxX, maxY;
};

// Compares X and Y only; tests that care about Z check it themselves.
void expectBox(const TAcadPoint& min, const TAcadPoint& max, const Box& want, const char* name)
{
    EXPECT_NEAR(static_cast<double>(min.X), want.minX, 1e-12) << name << " min X";
    EXPECT_NEAR(static_cast<double>(min.Y), want.minY, 1e-12) << name << " min Y";
    EXPECT_NEAR(static_cast<double>(max.X), want.maxX, 1e-12) << name << " max X";
    EXPECT_NEAR(static_cast<double>(max.Y), want.maxY, 1e-12) << name << " max Y";
}

// Angles are in radians, as ArcBox takes them, while arc records hold degrees.
struct ArcCase {
    const char* name;
    double s, e;
    Box box;
};

// The drawing attributes of every line, circle, arc and text of got are
// those of want.
void expectSameAttributes(const DxfStore& got, const DxfStore& want, int drawing)
{
    // The ASSERT leaves only this lambda, so a size mismatch in one kind of record guards the
    // indexing below without skipping the other kinds.
    const auto same = [&](const auto& records, const auto& wanted, const char* what) {
        ASSERT_EQ(records.size(), wanted.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].PenColor, wanted[i].PenColor) << drawing << what << i;
            EXPECT_EQ(records[i].layindex, wanted[i].layindex) << drawing << what << i;
            // Not every record type need have a PenStyle. Since the lambda is generic, the branch
            // is dropped at compile time for those that lack one.
            if constexpr (requires { records[i].PenStyle; }) {
                EXPECT_EQ(records[i].PenStyle, wanted[i].PenStyle) << drawing << what << i;
            }
        }
    };
    same(got.DrawLines, want.DrawLines, " line ");
    same(got.DrawCircles, want.DrawCircles, " circle ");
    same(got.DrawArcs, want.DrawArcs, " arc ");
    same(got.DrawTexts, want.DrawTexts, " text ");
}

// A store of three layers: "A" (HIDDEN, colour 3), "OFF" (switched off, of
// offColor) and one named third.
DxfStore layersAOffAnd(const QString& third, SmallInt offColor)
{
    DxfStore s;
    TLayer& a = appendRecord(s.Layers);
    a.Name = "A";
    a.ltype = "HIDDEN";
    a.color = 3;
    TLayer& off = appendRecord(s.Layers);
    off.Name = "OFF";
    off.color = offColor;
    off.visible = false;
    // The third layer keeps its default look. Passing "A" makes a duplicate name, which shows
    // whether a lookup stops at the first match.
    appendRecord(s.Layers).Name = third;
    return s;
}

// A random layer (of layers), colour, invisibility and paper space for r.
template <class R>
void randomLook(R& r, std::mt19937& random, const QStringList& layers)
{
    r.layer = layers[int(random() % layers.size())];
    // Gives colours from -20 to 279, so values below zero and above 255 occur too. The inner cast
    // to int comes before the subtraction because random() is unsigned and would wrap instead of
    // going negative.
    r.color = SmallInt(int(random() % 300) - 20);
    r.code60 = random() % 7 == 0 ? 1 : 0;
    r.code67 = random() % 9 == 0 ? 1 : 0;
}

TEST(ArcBox, QuadrantsAndPassingZero)
{
    // A box is set by the two end points and by each quarter point the arc passes. From pi/4 to
    // 3pi/4 only the top is passed, so Y reaches 1 while X stops at the ends. From 3pi/4 round to
    // pi/4 the left, bottom and right are passed but not the top, so the largest Y is that of the
    // ends.
    const ArcCase cases[] = {
        {"pi/4 to 3pi/4 over the top", kPi / 4, 3 * kPi / 4, {-kR2, kR2, kR2, 1}},
        {"7pi/4 to pi/4 across zero", 7 * kPi / 4, kPi / 4, {kR2, -kR2, 1, kR2}},
        {"from exactly 0", 0, kPi / 4, {kR2, 0, 1, kR2}},
        {"to exactly 2pi", 3 * kPi / 2 + 0.5, 2 * kPi, {std::sin(0.5), -std::cos(0.5), 1, 0}},
        {"lower half", kPi, 2 * kPi, {-1, -1, 1, 0}},
        {"equal ends: the full circle", 1, 1, {-1, -1, 1, 1}},
        {"across zero from the left half", 3 * kPi / 4, kPi / 4, {-1, -1, 1, kR2}},
    };
    for (const ArcCase& c : cases) {
        TAcadPoint min, max;
        ArcBox(P(0, 0), 1, c.s, c.e, min, max);
        expectBox(min, max, c.box, c.name);
    }
}

TEST(TextBox, WorkedTextAndAlignments)
{
    TTextBlk text;
    text.code40 = 2.5;
    text.code41 = 1;
    text.str = "ABCD";
    text.code72 = 1;
    text.pt10 = P(-100, -100); // not the anchor: the text is aligned by its second point
    text.pt11 = P(10, 10);
    TAcadPoint min, max;
    TextBox(text, min, max);
    // The text is 8.55 wide, so centring on X 10 gives 10 - 4.275 and 10 + 4.275. In Y the box has
    // the full height 2.5 but starts 0.3625 below the baseline.
    expectBox(min, max, {5.725, 9.6375, 14.275, 12.1375}, "centred TEXT");

    text.code72 = 0;
    text.code73 = 0;
    text.pt10 = P(0, 0);
    text.code50 = 90;
    TextBox(text, min, max);
    // left baseline at pt10, turned a quarter: the text runs up, its top to the left
    expectBox(min, max, {-2.1375, 0, 0.3625, 8.55}, "turned TEXT");

    TTextBlk mtext;
    mtext.mtflag = true;
    // The doubled backslash puts \P into the string, the MTEXT paragraph break, so the box is two
    // lines high.
    mtext.str = "one\\Ptwo";
    mtext.code40 = 1;
    mtext.code41 = 10;
    mtext.code44 = 1;
    mtext.code71 = 5; // middle centre
    mtext.pt10 = P(0, 0);
    mtext.pt11 = P(1, 1); // MTEXT direction does not turn the box
    TextBox(mtext, min, max);
    // The width is code41, 10, split evenly about the anchor, whatever the length of the words;
    // the height of 3.72 is split the same way.
    expectBox(min, max, {-5, -1.86, 5, 1.86}, "two-line MTEXT, middle centre");
}

TEST(CalcExtents, WhatContributes)
{
    DxfStore s;
    TTextBlk& text = appendRecord(s.DrawTexts);
    text.layer = "0";
    text.code40 = 2.5;
    text.str = "ABCD";
    text.pt10 = P(100, 100);
    CalcExtents(s);
    // Texts are measured only when nothing else visible is. The same text drops out below as soon
    // as a line exists, even though it lies far outside that line.
    EXPECT_EQ(s.ExtMin.X, 100) << "the only visible content is a text";
    EXPECT_NEAR(static_cast<double>(s.ExtMax.X), 108.55, 1e-12);

    TAcadLineBlk& line = appendRecord(s.DrawLines);
    line.st = P(1, 2, 5);
    line.ed = P(3, -4, 7);
    CalcExtents(s);
    expectBox(s.ExtMin, s.ExtMax, {1, -4, 3, 2}, "one line and a text: the line alone");
    EXPECT_EQ(s.ExtMin.Z, 0);
    EXPECT_EQ(s.ExtMax.Z, 0);

    TCircleBlk& hiddenByFlag = appendRecord(s.DrawCircles);
    hiddenByFlag.hankei = 50;
    // A negative code67 hides a record as well, so the test on it cannot be for 1 alone.
    hiddenByFlag.code67 = -1;
    TArcBlk& invisible = appendRecord(s.DrawArcs);
    invisible.hankei = 50;
    invisible.code60 = 1;
    TLayer& off = appendRecord(s.Layers);
    off.Name = "OFF";
    off.visible = false;
    TCircleBlk& onHiddenLayer = appendRecord(s.DrawCircles);
    onHiddenLayer.layer = "OFF";
    onHiddenLayer.hankei = 50;
    TCircleBlk& onUnknownLayer = appendRecord(s.DrawCircles);
    onUnknownLayer.layer = "NOT-IN-TABLE";
    onUnknownLayer.center = P(10, 0);
    onUnknownLayer.hankei = 1;
    CalcExtents(s);
    // The circle on the unknown layer spans X from 9 to 11 and Y from -1 to 1, so it moves only
    // the right bound. Any of the records of radius 50 would have pushed the bounds much further
    // out.
    expectBox(s.ExtMin, s.ExtMax, {1, -4, 11, 2}, "hidden records left out, unknown layer counted");
}

TEST(CalcExtents, NothingVisibleAndOverflowedRecords)
{
    DxfStore s;
    TLayer& off = appendRecord(s.Layers);
    off.Name = "OFF";
    off.visible = false;
    TAcadLineBlk& hidden = appendRecord(s.DrawLines);
    hidden.layer = "OFF";
    hidden.ed = P(5, 5);
    // A leftover value from an earlier run; it must be reset to zero even when no record is
    // visible.
    s.ExtMin = P(1, 1);
    CalcExtents(s);
    expectBox(s.ExtMin, s.ExtMax, {0, 0, 0, 0}, "nothing visible");

    TCircleBlk& overflowed = appendRecord(s.DrawCircles);
    overflowed.hankei = HUGE_VAL;
    TAcadLineBlk& far = appendRecord(s.DrawLines);
    // Finite in an extended long double but infinite as a double, so a check made only on the wide
    // value would let this record through.
    far.ed = P(1e4000L, 0);
    TAcadLineBlk& plain = appendRecord(s.DrawLines);
    plain.ed = P(2, 3);
    CalcExtents(s);
    expectBox(s.ExtMin, s.ExtMax, {0, 0, 2, 3}, "non-finite boxes left out");
}

// Records in a row on the same layer, on a hidden layer with an empty name,
// and back: only those on visible layers measure the drawing.
TEST(CalcExtents, LayersOfRecordsInARow)
{
    DxfStore s;
    appendRecord(s.Layers).Name = "A";
    TLayer& empty = appendRecord(s.Layers);
    empty.Name = "";
    empty.visible = false;
    TLayer& b = appendRecord(s.Layers);
    b.Name = "B";
    b.visible = false;
    // The row opens with the empty name, whose layer is hidden. A lookup that remembers the
    // previous layer must not start out as if the empty name had already been found visible. Each
    // hidden record has an X outside 1 to 3, so counting even one would move a bound.
    const struct {
        const char* layer;
        double x;
    } lines[] = {{"", 100}, {"", -100}, {"A", 1}, {"A", 2}, {"B", 50}, {"", 60}, {"A", 3}, {"B", -9}};
    for (const auto& l : lines) {
        TAcadLineBlk& line = appendRecord(s.DrawLines);
        line.layer = QString::fromUtf8(l.layer);
        line.st = P(l.x, 0);
        line.ed = P(l.x, 1);
    }
    CalcExtents(s);
    expectBox(s.ExtMin, s.ExtMax, {1, 0, 3, 1}, "only layer A counts");
}

// Arcs whose circles lie inside the extents found so far are passed over;
// the extents must still be exactly the union of every arc's own box. Arcs
// of the same circles as earlier ones touch the box's edges exactly, and
// negative, huge and non-finite radii and angles are among them.
TEST(CalcExtents, ArcsInsideTheBoxGiveTheSameExtents)
{
    std::mt19937 random(7);
    // Angles run beyond a full turn in both directions and radii may be negative, so ArcBox and
    // the shortcut for enclosed arcs must agree on unusual values as well. Distributions differ
    // between standard libraries, so a failing drawing number is repeatable only with the same
    // one.
    std::uniform_real_distribution<double> coordinate(-100, 100), radius(-20, 50), angle(-400, 800);
    for (int drawing = 0; drawing < 50; ++drawing) {
        DxfStore s;
        const int count = 1 + drawing * 7;
        for (int i = 0; i < count; ++i) {
            TArcBlk& arc = appendRecord(s.DrawArcs);
            if (i > 0 && i % 3 == 0) {
                // Copied by value, and the pick may be the new arc itself, as it is already in the
                // array; it then just keeps its default centre and radius.
                const TArcBlk earlier = s.DrawArcs[size_t(random()) % s.DrawArcs.size()];
                arc.center = earlier.center;
                arc.hankei = earlier.hankei;
            } else {
                arc.center = P(coordinate(random), coordinate(random), coordinate(random));
                arc.hankei = radius(random);
            }
            arc.st = angle(random);
            // An end at exactly 360 degrees makes the arc stop on the axis, where rounding decides
            // whether the rightmost point is passed.
            arc.ed = i % 5 == 1 ? 360.0 : angle(random);
            if (i % 17 == 16)
                arc.hankei = i % 2 ? HUGE_VAL : NAN;
            if (i % 19 == 18)
                arc.st = NAN;
            if (i % 23 == 22)
                arc.center.X = 1e4000L;
        }
        // The reference result: a plain union with no shortcut. If no arc has a finite box the
        // bounds stay zero, which is also what CalcExtents gives for an empty result.
        bool any = false;
        long double minX = 0, minY = 0, maxX = 0, maxY = 0;
        for (const TArcBlk& arc : s.DrawArcs) {
            TAcadPoint lo, hi;
            ArcBox(arc.center, arc.hankei, arc.st * kDegToRad, arc.ed * kDegToRad, lo, hi);
            const auto finite = [](const TAcadPoint& p) {
                // Finiteness is judged after narrowing to double, so a centre at 1e4000 is left
                // out although the long double can hold it.
                return std::isfinite(double(p.X)) && std::isfinite(double(p.Y));
            };
            if (!finite(lo) || !finite(hi))
                continue;
            if (!any) {
                // Both corners go into every bound, so the union does not depend on which of them
                // is the smaller.
                minX = std::min(lo.X, hi.X);
                maxX = std::max(lo.X, hi.X);
                minY = std::min(lo.Y, hi.Y);
                maxY = std::max(lo.Y, hi.Y);
                any = true;
                continue;
            }
            minX = std::min({minX, lo.X, hi.X});
            maxX = std::max({maxX, lo.X, hi.X});
            minY = std::min({minY, lo.Y, hi.Y});
            maxY = std::max({maxY, lo.Y, hi.Y});
        }
        CalcExtents(s);
        // Exact comparison, with no tolerance: passing over an enclosed arc may not change even
        // the last bit.
        EXPECT_EQ(s.ExtMin.X, minX) << drawing;
        EXPECT_EQ(s.ExtMin.Y, minY) << drawing;
        EXPECT_EQ(s.ExtMax.X, maxX) << drawing;
        EXPECT_EQ(s.ExtMax.Y, maxY) << drawing;
    }
}

// The one pass gives the extents and the attributes of the two steps on
// their own: records on visible, hidden and missing layers, hidden or in
// paper space, and drawings where only texts are measured.
TEST(CalcExtents, OnePassWithTheAttributesAgreesWithBothSteps)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(-100, 100);
    const QStringList layers{"0", "A", "OFF", "MISSING", ""};
    const QStringList ltypes{"BYLAYER", "DASHED", "", "CENTER"};
    for (int drawing = 0; drawing < 40; ++drawing) {
        DxfStore s = layersAOffAnd("0", -4);
        // Every fourth drawing has only texts, which takes the pass into the case where they do
        // set the extents.
        const bool textsOnly = drawing % 4 == 0;
        const auto look = [&](auto& r) { randomLook(r, random, layers); };
        for (int i = 0; i < 30; ++i) {
            if (!textsOnly) {
                TAcadLineBlk& line = appendRecord(s.DrawLines);
                look(line);
                line.ltype = ltypes[int(random() % ltypes.size())];
                line.st = P(coordinate(random), coordinate(random));
                line.ed = P(coordinate(random), coordinate(random));
                TCircleBlk& circle = appendRecord(s.DrawCircles);
                look(circle);
                circle.center = P(coordinate(random), coordinate(random));
                circle.hankei = coordinate(random) / 4;
                TArcBlk& arc = appendRecord(s.DrawArcs);
                look(arc);
                arc.center = P(coordinate(random), coordinate(random));
                arc.hankei = coordinate(random) / 2;
                arc.st = coordinate(random) * 3;
                arc.ed = coordinate(random) * 3;
            }
            TTextBlk& text = appendRecord(s.DrawTexts);
            look(text);
            text.pt10 = P(coordinate(random), coordinate(random));
            text.code40 = 2;
            text.str = "TEXT";
        }
        // Copied before either run, so both start from the same records and neither sees
        // attributes the other has set.
        DxfStore apart = s;
        CalcExtents(apart);
        ApplyDrawAttributes(apart);
        CalcExtentsAndApplyDrawAttributes(s);
        EXPECT_EQ(s.ExtMin.X, apart.ExtMin.X) << drawing;
        EXPECT_EQ(s.ExtMin.Y, apart.ExtMin.Y) << drawing;
        EXPECT_EQ(s.ExtMax.X, apart.ExtMax.X) << drawing;
        EXPECT_EQ(s.ExtMax.Y, apart.ExtMax.Y) << drawing;
        expectSameAttributes(s, apart, drawing);
    }
}

// The pass split over two threads gives the records and the extents of the
// pass on one thread, to the bit: zeros of both signs reach the bounds in
// either part (the first one in record order wins), arcs inside and outside
// the box each part has so far, overflowed records, hidden and missing
// layers, drawings with more texts than lines, and drawings where only the
// texts are measured.
TEST(CalcExtents, SplitOverTwoThreadsGivesTheSameBits)
{
    std::mt19937 random(23);
    std::uniform_real_distribution<double> coordinate(0, 100);
    const QStringList layers{"0", "A", "OFF", "MISSING"};
    const QStringList ltypes{"BYLAYER", "DASHED", "", "CENTER"};
    // Plain equality holds between 0.0 and -0.0, so the sign bit is compared as well.
    const auto sameBits = [](long double a, long double b) {
        return a == b && std::signbit(a) == std::signbit(b);
    };
    for (int drawing = 0; drawing < 24; ++drawing) {
        DxfStore s = layersAOffAnd("A", 7); // a second "A": never the answer
        const bool textsOnly = drawing % 4 == 0;
        // The three sizes are none, three lines against at least 31 texts, and 40 or more lines,
        // so the work is divided between the threads in quite different proportions.
        const int lines = textsOnly ? 0 : (drawing % 3 == 1 ? 3 : 40 + drawing * 11);
        const auto look = [&](auto& r) { randomLook(r, random, layers); };
        // Coordinates at or above zero, zeros of either sign taking turns.
        const auto at = [&](int i) -> long double {
            if (random() % 4 != 0)
                return coordinate(random);
            return (i + drawing) % 2 ? -0.0L : 0.0L;
        };
        for (int i = 0; i < lines; ++i) {
            TAcadLineBlk& line = appendRecord(s.DrawLines);
            look(line);
            line.ltype = ltypes[int(random() % ltypes.size())];
            line.st = P(at(i), at(i + 1));
            line.ed = P(at(i + 1), at(i));
            if (i % 29 == 28)
                line.ed.X = i % 2 ? HUGE_VAL : NAN;
        }
        for (int i = 0; !textsOnly && i < 20 + drawing; ++i) {
            TCircleBlk& circle = appendRecord(s.DrawCircles);
            look(circle);
            // A centre of at least 10 with a radius below 10 keeps circles above zero, so they
            // cannot hide the zeros of the lines at the lower bounds.
            circle.center = P(at(i) + 10, at(i + 1) + 10);
            circle.hankei = i % 5 == 0 ? 0 : coordinate(random) / 10;
            TArcBlk& arc = appendRecord(s.DrawArcs);
            look(arc);
            arc.center = P(coordinate(random) * (i % 3 ? 1 : 1.5), coordinate(random));
            // Odd arcs have a radius up to 5 and often lie inside the box so far; even ones reach
            // 50 and often widen it, so both paths are taken in either part.
            arc.hankei = coordinate(random) / (i % 2 ? 20 : 2);
            arc.st = coordinate(random) * 4;
            arc.ed = coordinate(random) * 4;
        }
        for (int i = 0; i < 30 + drawing; ++i) {
            TTextBlk& text = appendRecord(s.DrawTexts);
            look(text);
            text.pt10 = P(at(i), at(i + 1));
            text.code40 = 2;
            text.str = "TEXT";
        }
        DxfStore one = s;
        CalcExtentsAndApplyDrawAttributes(one, false);
        CalcExtentsAndApplyDrawAttributes(s, true);
        EXPECT_TRUE(sameBits(s.ExtMin.X, one.ExtMin.X)) << drawing;
        EXPECT_TRUE(sameBits(s.ExtMin.Y, one.ExtMin.Y)) << drawing;
        EXPECT_TRUE(sameBits(s.ExtMax.X, one.ExtMax.X)) << drawing;
        EXPECT_TRUE(sameBits(s.ExtMax.Y, one.ExtMax.Y)) << drawing;
        expectSameAttributes(s, one, drawing);
    }
}

// A signed zero decides the bound only when it comes first; the split pass
// keeps the bound of the earlier part when the later part reaches the same
// value with the other sign.
TEST(CalcExtents, SplitKeepsTheFirstZeroAtABound)
{
    for (const bool minusFirst : {false, true}) {
        DxfStore s;
        for (int i = 0; i < 200; ++i) {
            TAcadLineBlk& line = appendRecord(s.DrawLines);
            const long double zero = (i < 100) == minusFirst ? -0.0L : 0.0L;
            line.st = P(zero, zero);
            line.ed = P(5, 5);
        }
        CalcExtentsAndApplyDrawAttributes(s, true);
        EXPECT_EQ(std::signbit(s.ExtMin.X), minusFirst);
        EXPECT_EQ(std::signbit(s.ExtMin.Y), minusFirst);
        EXPECT_EQ(s.ExtMax.X, 5);
    }
}

// Sizes are in world units and pixels; unit is the expected number of world units per pixel.
struct UnitCase {
    const char* name;
    double width, height;
    int widthPx, heightPx;
    double dispScale, unit;
};

TEST(ViewUnit, FitsTheLimitingSide)
{
    // The larger of width per pixel and height per pixel wins, so that both sides fit: 200 / 400
    // is 0.5 against 100 / 400. It is then divided by dispScale, so a margin of 0.95 makes the
    // unit larger. Without a usable size the unit starts from 1, and a scale of 2 gives 0.5.
    const UnitCase cases[] = {
        {"200 x 100 in 400 x 400", 200, 100, 400, 400, 1, 0.5},
        {"with the thumbnail margin", 200, 100, 400, 400, 0.95, 0.5 / 0.95},
        {"height limits", 100, 200, 400, 400, 1, 0.5},
        {"a tie fits the width", 200, 100, 400, 200, 1, 0.5},
        {"no size fits 1", 0, 100, 400, 400, 2, 0.5},
    };
    for (const UnitCase& c : cases)
        EXPECT_DOUBLE_EQ(ViewUnit(c.width, c.height, c.widthPx, c.heightPx, c.dispScale), c.unit)
            << c.name;
}

TEST(ViewMapping, ForwardAndBackAgree)
{
    const TAcadPoint centre = P(100, 50);
    const double unit = ViewUnit(200, 100, 400, 400, 1);
    const QPoint pixCentre(200, 200);
    EXPECT_EQ(ViewToPixel(ViewRelative(centre, centre), pixCentre, unit), pixCentre);
    // The origin lies at (-100, -50) from the centre, or (-200, -100) pixels at 0.5 units each.
    // World Y runs up and pixel Y down, so the result is (200 - 200, 200 + 100).
    EXPECT_EQ(ViewToPixel(ViewRelative(P(0, 0), centre), pixCentre, unit), QPoint(0, 300));
    // The offsets are 0.5 and 1.5 pixels, which go to the even neighbours 0 and 2.
    EXPECT_EQ(ViewToPixel(P(0.25, -0.75), QPoint(0, 0), 0.5), QPoint(0, 2)) << "halves to even";

    const TAcadPoint back = PixelToWorld(centre, 200, 200, 400, 200, 100, 400, 1);
    EXPECT_EQ(back.X, 100) << "centre pixel of an even bitmap";
    EXPECT_EQ(back.Y, 50);
    // Going from a pixel to the world and back must return the same pixel, near the edges as well
    // as inside.
    for (const QPoint px : {QPoint(0, 300), QPoint(37, 12), QPoint(399, 1)}) {
        const TAcadPoint w = PixelToWorld(centre, px.x(), px.y(), 400, 200, 100, 400, 1);
        EXPECT_EQ(ViewToPixel(ViewRelative(w, centre), pixCentre, unit), px);
    }
    const TAcadPoint odd = PixelToWorld(centre, 200, 200, 401, 200, 100, 400, 1);
    EXPECT_NEAR(static_cast<double>(odd.Y), 50 + ViewUnit(200, 100, 400, 401, 1), 1e-12)
        << "odd height: centre row one unit up";
    // A view with no width and a negative height has no scale to work with, so the origin comes
    // back rather than the centre.
    const TAcadPoint none = PixelToWorld(centre, 10, 10, 400, 0, -1, 400, 1);
    EXPECT_EQ(none.X, 0);
    EXPECT_EQ(none.Y, 0);
}

// The pixel as centre + rint of the offset, worked out in extended precision.
int referencePixel(int centre, long double offset)
{
    const long double value = centre + std::rint(offset);
    // NaN has to be caught first: it fails both range checks below, and converting it to int is
    // undefined. The range checks protect the conversion in the same way.
    if (std::isnan(value))
        return centre;
    if (value >= INT_MAX)
        return INT_MAX;
    if (value <= INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

TEST(ViewMapping, RoundsLikeRintEverywhere)
{
    const long double big = 0x1p63L;
    // Chosen where simpler rounding goes wrong. Adding 0.5 and taking the floor turns
    // 0.49999999999999994 into 1, and narrowing 0.5 + 2^-60 to double first makes it a tie that
    // rounds to 0 instead of 1. The values around 2^31 and 2^63 sit at the limits of the integer
    // types.
    std::vector<long double> offsets{
        0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 0.49999999999999994, -0.49999999999999994, 0.0, -0.0,
        1e-300, 0x1p52 - 0.5, 0.5L + 0x1p-60L, 2.5L - 0x1p-62L, -2.5L + 0x1p-62L, big - 0.5L,
        big - 1.5L, big, big * 2, -(big - 0.5L), -big, 2147483646.5, 2147483647.5, -2147483647.5,
        -2147483648.5, 4294967296.0, 1e300, std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    std::mt19937_64 random(21);
    std::uniform_real_distribution<double> spread(-5e9, 5e9);
    for (int i = 0; i < 20000; ++i) {
        const long double v = spread(random);
        offsets.push_back(v);
        offsets.push_back(std::floor(v) + 0.5L); // ties
        offsets.push_back(v / 3); // beyond a double's precision
    }
    // The extreme centres show that the offset may not be clamped before the centre is added:
    // INT_MIN + 4294967296 is 2147483648 and clamps to INT_MAX, while an offset cut to INT_MAX
    // first would give -1.
    for (const int centre : {0, 640, -3, INT_MAX, INT_MIN}) {
        for (const long double offset : offsets) {
            // With a unit of 1 the offsets are Q.X and -Q.Y themselves.
            const QPoint got = ViewToPixel(P(offset, offset), QPoint(centre, centre), 1);
            // ASSERT stops at the first mismatch, as one rounding mistake could otherwise report
            // thousands of offsets.
            ASSERT_EQ(got.x(), referencePixel(centre, offset)) << centre << " + " << offset;
            ASSERT_EQ(got.y(), referencePixel(centre, -offset)) << centre << " - " << offset;
        }
    }
}

TEST(ViewMapping, ExtremeZoomClampsTo32Bits)
{
    // The offset is 1e39 pixels, far beyond any integer type, so it has to be clamped while still
    // a floating-point value.
    const QPoint far = ViewToPixel(P(1e30, -1e30), QPoint(10, 10), 1e-9);
    EXPECT_EQ(far, QPoint(INT_MAX, INT_MAX));
    const QPoint near = ViewToPixel(P(-1e30, 1e30), QPoint(10, 10), 1e-9);
    EXPECT_EQ(near, QPoint(INT_MIN, INT_MIN));
    // Dividing by a unit of zero gives infinities, which clamp like any large offset: right to
    // INT_MAX and, with Y turned over, up to INT_MIN.
    EXPECT_EQ(ViewToPixel(P(1, 1), QPoint(10, 10), 0), QPoint(INT_MAX, INT_MIN));
    EXPECT_EQ(ViewToPixel(P(0, 0), QPoint(10, 10), 0), QPoint(10, 10)) << "0/0 stays at the centre";
}

} // namespace
