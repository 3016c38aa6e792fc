/*
 * Turns INSERTs of blocks into plain drawing records and checks the copies that land in DrawLines,
 * DrawCircles, DrawArcs and DrawTexts. Each test fills a DxfStore through the Drawing helper, runs
 * one or more expansion steps and compares the arrays by index, so the order of appending is
 * tested as well. ExpandDrawInserts copies the blocks placed by the drawing; ExpandDimensionBlocks
 * then lifts INSERTs held inside blocks into NestedInserts, copies their content and adds the
 * pictures of dimensions. Both can share a BlockIndex, built once the blocks are complete, which
 * may carry a byte budget.
 */
#include "dxf/expand.h"

#include "dxf/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace dxf;

TAcadPoint P(long double x, long double y, long double z = 0) { return AcadPoint(x, y, z); }

// Coordinates are long double and are narrowed to double for EXPECT_NEAR. The tolerance is needed
// because the sine and cosine of a quarter turn are not exact, so a point meant for X 10 may miss
// it by a rounding error.
void expectPoint(const TAcadPoint& got, const TAcadPoint& want, const char* what)
{
    EXPECT_NEAR(static_cast<double>(got.X), static_cast<double>(want.X), 1e-12) << what;
    EXPECT_NEAR(static_cast<double>(got.Y), static_cast<double>(want.Y), 1e-12) << what;
    EXPECT_NEAR(static_cast<double>(got.Z), static_cast<double>(want.Z), 1e-12) << what;
}

// A small drawing built the way the reader leaves it.
struct Drawing {
    DxfStore s;

    // The tests finish with the returned reference, nested INSERTs included, before they append
    // another block, because growth of the array could move its records.
    TBlockBlk& block(const QString& name, TAcadPoint base = {})
    {
        TBlockBlk& b = appendRecord(s.Blocks);
        b.name = name;
        b.layer = "0";
        b.base = base;
        return b;
    }
    // The defaults, layer "L" and colour 2, keep a line out of the layer rule: only layer "0" or
    // colour 0 makes a copy take its look from the INSERT. Tests of that rule override one or the
    // other.
    TAcadLineBlk& line(const QString& block, TAcadPoint st, TAcadPoint ed, const QString& layer = "L")
    {
        TAcadLineBlk& l = appendRecord(s.BlockLines);
        l.bname = block;
        l.layer = layer;
        l.color = 2;
        l.st = st;
        l.ed = ed;
        return l;
    }
    TInsertBlk& insert(const QString& name, TAcadPoint at, double rotate = 0, TAcadPoint scale = P(1, 1, 1))
    {
        TInsertBlk& i = appendRecord(s.DrawInserts);
        setInsert(i, name, at, rotate, scale);
        return i;
    }
    // Stores the INSERT inside its owner instead of in DrawInserts, so it reaches the drawing only
    // when ExpandDimensionBlocks lifts it. The owner's name goes into dimBlkName, which the lifted
    // record still carries.
    TInsertBlk& nested(TBlockBlk& owner, const QString& name, TAcadPoint at, double rotate = 0,
                       TAcadPoint scale = P(1, 1, 1))
    {
        TInsertBlk& i = owner.InsertAry.emplace_back();
        setInsert(i, name, at, rotate, scale);
        i.dimBlkName = owner.name;
        return i;
    }
    static void setInsert(TInsertBlk& i, const QString& name, TAcadPoint at, double rotate, TAcadPoint scale)
    {
        i.name = name;
        // Every INSERT made here sits on layer "INS". A test that adds a layer of that name to the
        // table thereby decides the colour that copies inherit.
        i.layer = "INS";
        i.base = at;
        i.rotate = rotate;
        i.scale = scale;
    }
    // Runs both steps on one index, drawing INSERTs first. Tests rely on that order: copies made
    // directly from drawing INSERTs come before those of nested ones in DrawLines. A step is
    // skipped when it has no INSERTs or no blocks to work on.
    void expandAll()
    {
        const BlockIndex index(s);
        if (!s.DrawInserts.empty())
            ExpandDrawInserts(s, index);
        if (!s.Blocks.empty())
            ExpandDimensionBlocks(s, index);
    }
};

TEST(ExpandDrawInserts, PlacesPointsScaledAndTurned)
{
    Drawing d;
    d.block("B", P(1, 1));
    d.line("B", P(1, 1), P(2, 1));
    // A point is taken relative to the block base, scaled, turned and then moved. The end (2, 1)
    // less the base (1, 1) is (1, 0), doubled (2, 0), turned by 90 degrees (0, 2), and lands on
    // (10, 22).
    d.insert("B", P(10, 20), 90, P(2, 2, 1));
    ExpandDrawInserts(d.s);
    ASSERT_EQ(d.s.DrawLines.size(), 1u);
    expectPoint(d.s.DrawLines[0].st, P(10, 20), "start");
    expectPoint(d.s.DrawLines[0].ed, P(10, 22), "end");
    EXPECT_EQ(d.s.DrawLines[0].bname, "B") << "a copy keeps its block name";
}

TEST(ExpandDrawInserts, CirclesArcsAndTexts)
{
    Drawing d;
    d.block("B");
    TCircleBlk& circle = appendRecord(d.s.BlockCircles);
    circle.bname = "B";
    circle.center = P(1, 1);
    circle.hankei = 1;
    TArcBlk& arc = appendRecord(d.s.BlockArcs);
    arc.bname = "B";
    arc.hankei = 1;
    arc.ed = 90;
    TTextBlk& text = appendRecord(d.s.BlockTexts);
    text.bname = "B";
    text.pt10 = P(1, 0);
    text.pt11 = P(2, 0);
    text.code40 = 2;
    TTextBlk& mtext = appendRecord(d.s.BlockTexts);
    mtext.bname = "B";
    mtext.mtflag = true;
    mtext.pt11 = P(1, 0);
    // Three INSERTs of the same block follow: one mirrored in X with unequal scales, one turned by
    // 30 and one by 45 degrees. Each appends one circle, one arc and two texts, so the texts of
    // INSERT n start at index 2n.
    d.insert("B", P(0, 0), 0, P(-2, 3, 1));
    d.insert("B", P(0, 0), 30);
    d.insert("B", P(0, 0), 45);
    ExpandDrawInserts(d.s);
    ASSERT_EQ(d.s.DrawCircles.size(), 3u);
    EXPECT_EQ(d.s.DrawCircles[0].hankei, 2) << "abs of the X scale";
    expectPoint(d.s.DrawCircles[0].center, P(-2, 3), "mirrored centre");
    ASSERT_EQ(d.s.DrawArcs.size(), 3u);
    // Index 1 is the copy turned by 30 degrees: the arc from 0 to 90 becomes 30 to 120, both
    // angles moved by the rotation.
    EXPECT_EQ(d.s.DrawArcs[1].st, 30);
    EXPECT_EQ(d.s.DrawArcs[1].ed, 120);
    ASSERT_EQ(d.s.DrawTexts.size(), 6u);
    // Height 2 under an X scale of -2 gives 4: the size of the scale counts and its sign is
    // dropped, as for the circle's radius.
    EXPECT_EQ(d.s.DrawTexts[0].code40, 4);
    const TTextBlk& turned = d.s.DrawTexts[4];
    EXPECT_EQ(turned.code50, 0) << "text rotation is not changed";
    expectPoint(turned.pt10, P(std::sqrt(0.5), std::sqrt(0.5)), "insertion point turned by 45");
    expectPoint(turned.pt11, P(2 * std::sqrt(0.5), 2 * std::sqrt(0.5)), "alignment point too");
    expectPoint(d.s.DrawTexts[5].pt11, P(1, 0), "MTEXT direction left as it was");
}

TEST(ExpandDrawInserts, LayerRuleAndSkippedInserts)
{
    Drawing d;
    TLayer& green = appendRecord(d.s.Layers);
    green.Name = "INS";
    green.color = 3;
    d.block("B");
    // The three lines separate the two triggers of the layer rule: layer "0" alone, colour 0
    // alone, and neither. The first two must take the INSERT's look and the third must keep its
    // own.
    d.line("B", P(0, 0), P(1, 0), "0");
    d.line("B", P(0, 0), P(1, 0), "OWN").color = 0;
    d.line("B", P(0, 0), P(1, 0), "OWN");
    TInsertBlk& i = d.insert("B", P(0, 0));
    i.color = 1;
    i.ltype = "DASHED";
    d.insert("B", P(5, 5)).code60 = 1; // invisible
    d.insert("MISSING", P(5, 5));      // no such block
    ExpandDrawInserts(d.s);
    // Three copies, all from the first INSERT. The invisible one and the one naming an absent
    // block add nothing and do not stop the run.
    ASSERT_EQ(d.s.DrawLines.size(), 3u);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(d.s.DrawLines[k].layer, "INS") << k;
        EXPECT_EQ(d.s.DrawLines[k].color, 3) << k << ": the layer's colour, not the INSERT's";
        EXPECT_EQ(d.s.DrawLines[k].ltype, "DASHED") << k;
    }
    EXPECT_EQ(d.s.DrawLines[2].layer, "OWN");
    EXPECT_EQ(d.s.DrawLines[2].color, 2);
}

TEST(ExpandDrawInserts, CopiesTakeTheInsertsSpaceAndExtrusion)
{
    Drawing d;
    d.block("B");
    // The line says code67 0 and the INSERT says 1, so the check below can tell which of the two
    // the copy follows.
    d.line("B", P(0, 0), P(1, 0)).code67 = 0;
    TInsertBlk& i = d.insert("B", P(0, 0));
    i.code67 = 1;
    i.code210 = P(0, 0, -1);
    ExpandDrawInserts(d.s);
    ASSERT_EQ(d.s.DrawLines.size(), 1u);
    EXPECT_EQ(d.s.DrawLines[0].code67, 1);
    EXPECT_EQ(d.s.DrawLines[0].code210.point().Z, -1) << "copied, not applied";
    expectPoint(d.s.DrawLines[0].ed, P(1, 0), "points not mirrored");
}

TEST(ExpandNesting, TwoLevelsAndNoThird)
{
    Drawing d;
    TBlockBlk& a = d.block("A");
    // The nested point (5, 0) is turned by A's 90 degrees to (0, 5) and moved to (100, 5); the
    // rotations add up to 180. B's end (1, 0) doubles to (2, 0), turns to (-2, 0) and lands on
    // (98, 5).
    d.nested(a, "B", P(5, 0), 90, P(2, 2, 1));
    TBlockBlk& b = d.block("B");
    d.line("B", P(0, 0), P(1, 0));
    d.nested(b, "C", P(0, 0));
    d.block("C");
    d.line("C", P(0, 0), P(0, 7));
    d.insert("A", P(100, 0), 90);
    d.expandAll();
    // A has no lines of its own; B's line placed by the nested INSERT then by the drawing INSERT
    ASSERT_EQ(d.s.DrawLines.size(), 1u) << "C, two levels below the drawing, is not drawn";
    expectPoint(d.s.DrawLines[0].st, P(100, 5), "nested insertion point turned by A's insert");
    expectPoint(d.s.DrawLines[0].ed, P(98, 5), "turned by 180 in all, scaled by 2");
    ASSERT_EQ(d.s.NestedInserts.size(), 1u);
    EXPECT_EQ(d.s.NestedInserts[0].rotate, 180);
    EXPECT_EQ(d.s.NestedInserts[0].dimBlkName, "A");
}

TEST(ExpandNesting, NestedPointsAreRelativeToTheContainingBlocksBase)
{
    Drawing d;
    TBlockBlk& a = d.block("A", P(5, 0));
    d.line("A", P(5, 0), P(6, 0));
    // The nested INSERT stands on A's base point. Less the base (5, 0) it falls on the origin,
    // just like the start of A's own line; if the base were not taken off, B's line would land 5
    // units to the right.
    d.nested(a, "B", P(5, 0));
    d.block("B");
    d.line("B", P(0, 0), P(1, 0));
    d.insert("A", P(0, 0));
    d.expandAll();
    ASSERT_EQ(d.s.DrawLines.size(), 2u);
    expectPoint(d.s.DrawLines[1].st, d.s.DrawLines[0].st, "nested block where its sibling line is");
    expectPoint(d.s.DrawLines[1].ed, d.s.DrawLines[0].ed, "end");
}

TEST(ExpandNesting, LayerRuleAgainstTheDrawingInsert)
{
    Drawing d;
    TLayer& red = appendRecord(d.s.Layers);
    red.Name = "INS";
    red.color = 1;
    TBlockBlk& a = d.block("A");
    // Layer "0" on the nested INSERT passes the drawing INSERT's layer down two steps: first to
    // the lifted record, then to B's line, which is on layer "0" too. The colour comes from the
    // "INS" entry of the layer table and the line type from the drawing INSERT.
    d.nested(a, "B", P(0, 0)).layer = "0";
    d.block("B");
    d.line("B", P(0, 0), P(1, 0), "0");
    TInsertBlk& i = d.insert("A", P(0, 0));
    i.ltype = "HIDDEN";
    d.expandAll();
    ASSERT_EQ(d.s.NestedInserts.size(), 1u);
    EXPECT_EQ(d.s.NestedInserts[0].layer, "INS");
    EXPECT_EQ(d.s.NestedInserts[0].ltype, "HIDDEN");
    EXPECT_EQ(d.s.NestedInserts[0].color, 1);
    ASSERT_EQ(d.s.DrawLines.size(), 1u);
    EXPECT_EQ(d.s.DrawLines[0].layer, "INS") << "layer 0 content of B takes the lifted INSERT's layer";
}

TEST(ExpandNesting, UnreferencedNamedBlockContributesNothing)
{
    Drawing d;
    TBlockBlk& unused = d.block("UNUSED"); // first in block order, no drawing INSERT of it
    // The far point (1000, 1000) would show up at once in the start checked below if the unused
    // block's INSERT were lifted.
    d.nested(unused, "B", P(1000, 1000));
    d.block("B");
    d.line("B", P(0, 0), P(1, 0));
    TBlockBlk& used = d.block("USED");
    d.nested(used, "B", P(0, 0));
    d.insert("USED", P(0, 0));
    d.expandAll();
    ASSERT_EQ(d.s.NestedInserts.size(), 1u) << "only the nested INSERT placed by a drawing INSERT";
    ASSERT_EQ(d.s.DrawLines.size(), 1u);
    expectPoint(d.s.DrawLines[0].st, P(0, 0), "never at block coordinates");
}

TEST(ExpandDimensionBlocks, PicturesCopiedUnchanged)
{
    Drawing d;
    TBlockBlk& dim = d.block("*D1");
    d.line("*D1", P(3, 4, 1), P(5, 6, 1));
    TCircleBlk& circle = appendRecord(d.s.BlockCircles);
    circle.bname = "*D1";
    circle.hankei = 1;
    TSolidBlk& solid = appendRecord(d.s.BlockSolids);
    solid.bname = "*D1";
    solid.layer = "DIMS";
    solid.color = 4;
    solid.p1 = P(0, 0);
    solid.p2 = P(1, 0);
    solid.p3 = P(0, 1);
    solid.p4 = P(9, 9);
    TArcBlk& arc = appendRecord(d.s.BlockArcs);
    arc.bname = "*D1";
    arc.hankei = 2;
    TTextBlk& text = appendRecord(d.s.BlockTexts);
    text.bname = "*D1";
    text.str = "12.5";
    text.pt10 = P(7, 7);
    d.nested(dim, "ARROW", P(10, 10), 180); // arrowhead, already where it belongs
    d.block("ARROW");
    d.line("ARROW", P(0, 0), P(-1, 0));
    d.block("*D2"); // no DIMENSION names it
    d.line("*D2", P(50, 50), P(60, 60));
    // The link from a dimension to its picture is the block name alone. There is no drawing INSERT
    // here, so expandAll goes straight to ExpandDimensionBlocks.
    appendRecord(d.s.DrawDimensions).dimblkName = "*D1";
    d.expandAll();

    EXPECT_TRUE(d.s.DrawCircles.empty()) << "circles of dimension pictures are not copied";
    // One picture line, three edges of the solid and one arrowhead line make five. The picture's
    // own records come first and the copies of its nested INSERT last.
    ASSERT_EQ(d.s.DrawLines.size(), 5u);
    expectPoint(d.s.DrawLines[0].st, P(3, 4, 1), "picture line unchanged");
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(d.s.DrawLines[k].layer, "DIMS");
        EXPECT_EQ(d.s.DrawLines[k].color, 4);
        EXPECT_EQ(d.s.DrawLines[k].code210.point().Z, 0) << "solid edges carry no extrusion";
    }
    expectPoint(d.s.DrawLines[3].ed, P(0, 0), "triangle closed at p1, p4 unused");
    expectPoint(d.s.DrawLines[4].st, P(10, 10), "arrowhead at its own point");
    // The arrow's end (-1, 0) turned by 180 degrees is (1, 0), which at (10, 10) gives (11, 10).
    expectPoint(d.s.DrawLines[4].ed, P(11, 10), "turned by its own rotation only");
    ASSERT_EQ(d.s.DrawArcs.size(), 1u);
    ASSERT_EQ(d.s.DrawTexts.size(), 1u);
    expectPoint(d.s.DrawTexts[0].pt10, P(7, 7), "picture text unchanged");
}

TEST(ExpandNestedInserts, AnonymousOwnersNeedADimensionWhenThereAreAny)
{
    Drawing d;
    TBlockBlk& u = d.block("*U7");
    d.nested(u, "ARROW", P(1, 1));
    d.block("ARROW");
    d.line("ARROW", P(0, 0), P(1, 0));
    appendRecord(d.s.DrawDimensions).dimblkName = "*D1";
    d.expandAll();
    // Lifting and copying are decided separately: the INSERT inside *U7 is lifted either way, but
    // its content is withheld because the only dimension names another block.
    EXPECT_EQ(d.s.NestedInserts.size(), 1u);
    EXPECT_TRUE(d.s.DrawLines.empty()) << "a dimension exists but does not name *U7";

    Drawing without;
    TBlockBlk& u2 = without.block("*U7");
    u2.layer = "OWNER";
    without.nested(u2, "ARROW", P(1, 1)).layer = "0";
    without.block("ARROW");
    without.line("ARROW", P(0, 0), P(1, 0));
    without.expandAll();
    ASSERT_EQ(without.s.DrawLines.size(), 1u) << "no dimensions at all: expanded";
    // With no drawing INSERT above it, a nested INSERT on layer "0" takes the layer of the block
    // that holds it.
    EXPECT_EQ(without.s.NestedInserts[0].layer, "OWNER") << "layer rule against the block";
}

TEST(ExpandNestedInserts, PlacesMTextDirection)
{
    Drawing d;
    d.block("M");
    TTextBlk& mtext = appendRecord(d.s.BlockTexts);
    mtext.bname = "M";
    mtext.mtflag = true;
    mtext.pt11 = P(1, 0);
    // The lifted record is written by hand to run the last step alone. Rotation and scale keep
    // their defaults, so the direction (1, 0) only moves by the base to (11, 0).
    // ExpandDrawInserts, in contrast, leaves an MTEXT direction untouched.
    TInsertBlk& n = appendRecord(d.s.NestedInserts);
    n.name = "M";
    n.base = P(10, 0);
    ExpandNestedInserts(d.s);
    ASSERT_EQ(d.s.DrawTexts.size(), 1u);
    expectPoint(d.s.DrawTexts[0].pt11, P(11, 0), "placed like a point");
}

TEST(ExpandDrawInserts, KeepsInsertAndKindOrder)
{
    Drawing d;
    d.block("A");
    d.block("B");
    d.line("A", P(1, 0), P(1, 1));
    d.line("B", P(2, 0), P(2, 1));
    d.line("A", P(3, 0), P(3, 1));
    // B is inserted before A although A is defined first. The expected X values 2, 1, 3 show that
    // INSERT order leads, and that within one INSERT the lines keep their order in BlockLines.
    d.insert("B", P(0, 0));
    d.insert("A", P(0, 0));
    ExpandDrawInserts(d.s);
    ASSERT_EQ(d.s.DrawLines.size(), 3u);
    EXPECT_EQ(d.s.DrawLines[0].st.X, 2);
    EXPECT_EQ(d.s.DrawLines[1].st.X, 1);
    EXPECT_EQ(d.s.DrawLines[2].st.X, 3);
}

TEST(ExpandNesting, MultiplyingInsertsStopAtTheSharedBudget)
{
    Drawing d;
    TBlockBlk& a = d.block("A");
    for (int k = 0; k < 30; ++k)
        d.nested(a, "B", P(k, 0));
    d.block("B");
    d.line("B", P(0, 0), P(1, 0));
    d.line("B", P(0, 1), P(1, 1));
    for (int k = 0; k < 30; ++k)
        d.insert("A", P(0, k));
    for (int k = 0; k < 60; ++k)
        d.insert("B", P(k, 0));

    // Drawing INSERTs: whole blocks of two lines until the budget of 101
    // lines is reached; the array is enlarged once, to what it holds.
    const BlockIndex lines(d.s, 101 * sizeof(TAcadLineBlk));
    ExpandDrawInserts(d.s, lines);
    EXPECT_EQ(d.s.DrawLines.size(), 102u) << "120 copies asked for";
    EXPECT_EQ(d.s.DrawLines.capacity(), 102u);

    // Lifted INSERTs share the budget with the lines already there.
    const std::size_t budget = ExpansionBytes(d.s) + 100 * sizeof(TInsertBlk);
    const BlockIndex lifts(d.s, budget);
    ExpandDimensionBlocks(d.s, lifts);
    EXPECT_EQ(d.s.NestedInserts.size(), 100u) << "900 lifts asked for";
    EXPECT_EQ(d.s.DrawLines.size(), 102u) << "nothing left for their copies";
    EXPECT_LE(d.s.NestedInserts.capacity(), 101u);
}

// The counts taken before each expansion step match what it appends, below,
// at and past the budget.
TEST(ExpandNesting, CountsMatchWhatExpansionAppends)
{
    for (const std::size_t budgetLines : {0, 7, 101, 700, 100000}) {
        Drawing d;
        TBlockBlk& a = d.block("A");
        for (int k = 0; k < 30; ++k)
            d.nested(a, "B", P(k, 0));
        d.block("B");
        d.line("B", P(0, 0), P(1, 0));
        d.line("B", P(0, 1), P(1, 1));
        appendRecord(d.s.BlockArcs).bname = "B";
        appendRecord(d.s.BlockTexts).bname = "A";
        for (int k = 0; k < 30; ++k)
            d.insert("A", P(0, k));
        for (int k = 0; k < 60; ++k)
            d.insert("B", P(k, 0));
        // The dimension names B, so B serves both as a picture and as the target of INSERTs, and
        // one store exercises both kinds of copy.
        TDimensionBlk& dim = appendRecord(d.s.DrawDimensions);
        dim.dimblkName = "B";

        const BlockIndex index(d.s, budgetLines * sizeof(TAcadLineBlk));
        // The count must be taken before its expansion step, because it starts from the bytes in
        // use at that moment. The second count below therefore follows the first expansion and
        // covers only what the second step adds.
        const ExpansionRoom copies = CountDrawInsertCopies(d.s, index, ExpansionBytes(d.s));
        ExpandDrawInserts(d.s, index);
        EXPECT_EQ(d.s.DrawLines.size(), copies.lines) << budgetLines;
        EXPECT_EQ(d.s.DrawArcs.size(), copies.arcs) << budgetLines;
        EXPECT_EQ(d.s.DrawTexts.size(), copies.texts) << budgetLines;

        const ExpansionRoom nested = CountDimensionBlockCopies(d.s, index, ExpansionBytes(d.s));
        ExpandDimensionBlocks(d.s, index);
        EXPECT_EQ(d.s.DrawLines.size(), copies.lines + nested.lines) << budgetLines;
        EXPECT_EQ(d.s.DrawArcs.size(), copies.arcs + nested.arcs) << budgetLines;
        EXPECT_EQ(d.s.DrawTexts.size(), copies.texts + nested.texts) << budgetLines;
        if (budgetLines == 100000) {
            // B's picture gives 2 lines, and 30 INSERTs of A with 30 nested INSERTs of B each give
            // 900 copies of 2 lines, 1802 in all.
            EXPECT_EQ(nested.lines, 2u + 30 * 30 * 2) << "picture, then every nested copy";
        }
    }
}

} // namespace
