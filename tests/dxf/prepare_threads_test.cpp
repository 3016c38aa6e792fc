// Preparation shares some of its steps with a second thread once a drawing is
// large enough. A drawing past every threshold (4096 polyline vertices, 16384
// drawable records, a megabyte of new lines) prepared by PrepareDrawing must
// come out, field by field and bit by bit, as the steps give it run one after
// the other on one thread.
#include "dxf/expand.h"
#include "dxf/extents.h"
#include "dxf/flatten.h"
#include "dxf/loading.h"
#include "dxf/prefault.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace dxf;

TAcadPoint P(long double x, long double y, long double z = 0) { return TAcadPoint{x, y, z}; }

// A drawing of every kind the preparation turns into lines, arcs, circles and
// texts: read lines, polylines with bulges, closed ones and a mesh, ellipses,
// arcs, circles and texts, some under tilted or mirrored extrusions, on
// visible, hidden and missing layers, and INSERTs of three blocks.
DxfStore largeDrawing(unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> at(-500, 500), small(0, 20), unit(-1, 1);
    // Three in five records stay upright, one is mirrored and one tilted; 0.6 and 0.8 give a
    // vector of length 1.
    const TAcadPoint extrusions[] = {P(0, 0, 1), P(0, 0, 1), P(0, 0, 1), P(0, 0, -1),
                                     P(0.6, 0, 0.8)};
    // No layer record is made for "MISSING", so about a quarter of the records name a layer the
    // store lacks.
    const QString layers[] = {"0", "A", "OFF", "MISSING"};
    const QString ltypes[] = {"BYLAYER", "DASHED", "CENTER"};
    DxfStore s;
    for (const char* name : {"0", "A", "OFF"}) {
        TLayer& layer = appendRecord(s.Layers);
        layer.Name = name;
    }
    s.Layers[1].ltype = "DASHED";
    s.Layers[1].color = 3;
    s.Layers[2].visible = false;
    // Gives a record random attributes. The requires tests let one lambda serve record types that
    // have no ltype or code210. Colours run from 0 to 259, which takes in DXF's by-block 0 and
    // by-layer 256 and a few values past them.
    const auto look = [&](auto& r) {
        r.layer = layers[random() % 4];
        r.color = SmallInt(random() % 260);
        if constexpr (requires { r.ltype; })
            r.ltype = ltypes[random() % 3];
        if constexpr (requires { r.code210; })
            r.code210 = extrusions[random() % 5];
    };
    for (int i = 0; i < 3000; ++i) {
        TAcadLineBlk& line = appendRecord(s.DrawLines);
        look(line);
        line.st = P(at(random), at(random), unit(random));
        line.ed = P(at(random), at(random));
    }
    // 1200 polylines of 4 vertices make 4800, past the threshold of 4096. A change to either count
    // must keep the product above it.
    for (int i = 0; i < 1200; ++i) {
        TLwpBlk& poly = appendRecord(s.DrawLwPolys);
        look(poly);
        // The vertices lie in one array for all polylines; the shared ihand ties each to its own.
        poly.ihand = i;
        // Polyline 7 is the mesh, whose 2 by 2 size matches its four vertices; of the others,
        // those divisible by 3 are closed.
        poly.code70 = SmallInt(i == 7 ? 16 : i % 3 == 0 ? 1 : 0);
        poly.code71 = 2;
        poly.code72 = 2;
        poly.code60 = SmallInt(i % 50 == 1 ? 1 : 0);
        for (int k = 0; k < 4; ++k) {
            TLwpVer& v = appendRecord(s.DrawLwVerts);
            v.ihand = i;
            v.code10 = P(at(random), at(random));
            // Odd vertices start straight segments, even ones arcs. Each fourth polyline gets
            // bulges within 0.004, so nearly flat arcs occur beside strongly curved ones.
            v.code42 = k % 2 ? 0 : unit(random) * (i % 4 == 0 ? 0.004 : 1.2);
        }
    }
    for (int i = 0; i < 200; ++i) {
        TEllipseBlk& e = appendRecord(s.DrawEllipses);
        look(e);
        // Replaces the extrusion that look has just drawn, so ellipses are never tilted or
        // mirrored.
        e.code210 = Extrusion::unit();
        e.center = P(at(random), at(random));
        // The added 1 keeps the axis from having zero length.
        e.endpoint = P(small(random) + 1, small(random));
        e.henpei = 0.5;
        // Odd ellipses end at a full turn in radians, even ones are left open at 2.5.
        e.owari = i % 2 ? 6.283185307179586 : 2.5;
    }
    for (int i = 0; i < 1000; ++i) {
        TArcBlk& arc = appendRecord(s.DrawArcs);
        look(arc);
        arc.center = P(at(random), at(random));
        arc.hankei = small(random);
        // Angles between -500 and 500 bring in negative ones, ones beyond a full turn and starts
        // greater than ends.
        arc.st = at(random);
        arc.ed = at(random);
        TCircleBlk& circle = appendRecord(s.DrawCircles);
        look(circle);
        circle.center = P(at(random), at(random));
        circle.hankei = small(random);
        TTextBlk& text = appendRecord(s.DrawTexts);
        look(text);
        text.pt10 = P(at(random), at(random));
        text.pt11 = P(at(random), at(random));
        text.code40 = small(random);
        text.str = "TEXT";
    }
    for (const char* name : {"B1", "B2", "B3"}) {
        TBlockBlk& block = appendRecord(s.Blocks);
        block.name = name;
        block.base = P(unit(random), unit(random));
        for (int k = 0; k < 5; ++k) {
            TAcadLineBlk& line = appendRecord(s.BlockLines);
            look(line);
            line.bname = name;
            line.st = P(small(random), small(random));
            line.ed = P(small(random), small(random));
            TArcBlk& arc = appendRecord(s.BlockArcs);
            look(arc);
            arc.bname = name;
            arc.hankei = small(random);
            arc.ed = 90;
        }
        TTextBlk& text = appendRecord(s.BlockTexts);
        look(text);
        text.bname = name;
        text.str = "IN";
    }
    for (int i = 0; i < 300; ++i) {
        TInsertBlk& insert = appendRecord(s.DrawInserts);
        look(insert);
        // The inserts take the three blocks in turn: 0 is B1, 1 is B2, 2 is B3, 3 is B1 again.
        insert.name = s.Blocks[std::size_t(i) % 3].name;
        insert.base = P(at(random), at(random));
        insert.rotate = at(random);
        insert.scale = P(2, 2, 1);
    }
    for (int i = 0; i < 50; ++i) {
        TFaceBlk& face = appendRecord(s.DrawFaces);
        look(face);
        face.pt = {P(at(random), at(random)), P(at(random), at(random)),
                   P(at(random), at(random)), P(0, 0)};
    }
    return s;
}

// The steps of the preparation one after the other, on this thread alone.
void prepareStepByStep(DxfStore& s)
{
    // The order matters, as each step works on what the earlier ones left in the store. A source
    // array is emptied only once the steps that take it are done. The calls must follow the order
    // whose result PrepareDrawing promises, so a step added there belongs here too.
    FlattenBlockPolylines(s);
    emptyArray(s.BlockLwPolys);
    emptyArray(s.BlockLwVerts);
    // Built after the block polylines are flattened and used by both expansions below, so the
    // blocks are emptied only after those.
    const BlockIndex index(s);
    FlattenDrawPolylines(s);
    emptyArray(s.DrawLwPolys);
    emptyArray(s.DrawLwVerts);
    FlattenEllipses(s, 10);
    emptyArray(s.DrawEllipses);
    FlattenArcs(s, false, 10);
    FlattenCircles(s, false, 10);
    // Runs before the inserts are expanded, so these two steps see only the drawing's own lines
    // and texts, not those that come out of blocks.
    LinesToWorld(s);
    TextsToWorld(s);
    ExpandDrawInserts(s, index);
    ExpandDimensionBlocks(s, index);
    emptyArray(s.NestedInserts);
    emptyArray(s.DrawInserts);
    emptyArray(s.Blocks);
    FlattenFaces(s);
    emptyArray(s.DrawFaces);
    CalcExtentsAndApplyDrawAttributes(s, false);
    s.cutToCount();
}

// Compares by value and sign instead of by memory, because a long double may carry padding bytes
// with arbitrary content. The sign test tells 0 from -0, and two NaNs count as equal although NaN
// == NaN is false.
bool sameBits(long double a, long double b)
{
    return (a == b && std::signbit(a) == std::signbit(b)) || (std::isnan(a) && std::isnan(b));
}

bool samePoint(const TAcadPoint& a, const TAcadPoint& b)
{
    return sameBits(a.X, b.X) && sameBits(a.Y, b.Y) && sameBits(a.Z, b.Z);
}

// A double has no padding, so its bytes can be compared directly; NaNs must then match in every
// bit.
bool sameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The overloads of same name each field by hand. A field added to a record goes unchecked until it
// is added to its overload.
bool same(const TAcadLineBlk& a, const TAcadLineBlk& b)
{
    return a.bname == b.bname && a.layer == b.layer && a.ltype == b.ltype
        && a.PenColor == b.PenColor && a.color == b.color && a.code67 == b.code67
        && samePoint(a.st, b.st) && samePoint(a.ed, b.ed) && samePoint(a.code210, b.code210)
        && a.layindex == b.layindex && a.PenStyle == b.PenStyle && a.code60 == b.code60;
}

bool same(const TArcBlk& a, const TArcBlk& b)
{
    return a.bname == b.bname && a.layer == b.layer && a.ltype == b.ltype
        && samePoint(a.code210, b.code210) && samePoint(a.center, b.center)
        && sameDouble(a.hankei, b.hankei) && sameDouble(a.st, b.st) && sameDouble(a.ed, b.ed)
        && a.PenColor == b.PenColor && a.layindex == b.layindex && a.PenStyle == b.PenStyle
        && a.color == b.color && a.code67 == b.code67 && a.code60 == b.code60;
}

bool same(const TCircleBlk& a, const TCircleBlk& b)
{
    return a.bname == b.bname && a.layer == b.layer && a.ltype == b.ltype
        && samePoint(a.code210, b.code210) && samePoint(a.center, b.center)
        && sameDouble(a.hankei, b.hankei) && a.PenColor == b.PenColor
        && a.layindex == b.layindex && a.PenStyle == b.PenStyle && a.color == b.color
        && a.code67 == b.code67 && a.code60 == b.code60;
}

bool same(const TTextBlk& a, const TTextBlk& b)
{
    return a.bname == b.bname && a.layer == b.layer && a.str == b.str && a.PenColor == b.PenColor
        && a.color == b.color && a.code72 == b.code72 && samePoint(a.pt10, b.pt10)
        && samePoint(a.pt11, b.pt11) && samePoint(a.code210, b.code210)
        && sameDouble(a.code40, b.code40) && sameDouble(a.code41, b.code41)
        && sameDouble(a.code44, b.code44) && sameDouble(a.code50, b.code50)
        && a.layindex == b.layindex && a.code73 == b.code73 && a.code70 == b.code70
        && a.code71 == b.code71 && a.code67 == b.code67 && a.code60 == b.code60
        && a.mtflag == b.mtflag && a.atflag == b.atflag;
}

// Picks the overload of same by record type. Order counts: record i is compared with record i. The
// size check comes first because it ends the function before want could be indexed past its end.
template <class T>
void expectSameRecords(const std::vector<T>& got, const std::vector<T>& want, const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    // Counts all differences but prints the first five: with 7 differing records there are five
    // messages, and the final check shows 7.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
        if (!same(got[i], want[i]) && differing++ < 5)
            ADD_FAILURE() << what << " " << i << " differs";
    EXPECT_EQ(differing, 0u) << what;
}

// Makes one drawing per seed and prepares two copies of it, one step by step and one through
// PrepareDrawing, so both start from equal records. The assertions on size in between make the
// test fail, not pass idly, if the drawing becomes too small to reach the thresholds.
TEST(PrepareOnTwoThreads, SameStoreAsTheStepsInTurn)
{
    for (const unsigned seed : {1u, 2u}) {
        const DxfStore read = largeDrawing(seed);
        ASSERT_GE(read.DrawLwVerts.size(), 4096u);
        DxfStore steps = read;
        prepareStepByStep(steps);
        // The drawing starts with only 3000 lines and 1000 each of arcs, circles and texts, 6000
        // in all; the rest must come from flattening and expanding.
        ASSERT_GE(steps.DrawLines.size() + steps.DrawArcs.size() + steps.DrawCircles.size()
                      + steps.DrawTexts.size(),
                  16384u);
        // Only the lines added by the preparation count here, in bytes: 1 << 20 is one megabyte.
        ASSERT_GE((steps.DrawLines.size() - read.DrawLines.size()) * sizeof(TAcadLineBlk),
                  std::size_t(1) << 20);
        DxfStore prepared = read;
        PrepareDrawing(prepared);
        expectSameRecords(prepared.DrawLines, steps.DrawLines, "line");
        expectSameRecords(prepared.DrawArcs, steps.DrawArcs, "arc");
        expectSameRecords(prepared.DrawCircles, steps.DrawCircles, "circle");
        expectSameRecords(prepared.DrawTexts, steps.DrawTexts, "text");
        EXPECT_TRUE(samePoint(prepared.ExtMin, steps.ExtMin));
        EXPECT_TRUE(samePoint(prepared.ExtMax, steps.ExtMax));
        EXPECT_EQ(prepared.Layers.size(), steps.Layers.size());
    }
}

// Asking for the pages of an array's spare room changes none of its records
// and leaves the room to be filled.
TEST(Prefault, SpareRoomKeepsTheRecordsAndTakesMore)
{
    // Each record carries its own index in st.X, so one that was overwritten or moved shows up
    // below.
    std::vector<TAcadLineBlk> lines(1000);
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i].st.X = static_cast<long double>(i);
    lines.reserve(20000);
    // Taken after reserve, which may move the array; from here on the address must stay.
    const TAcadLineBlk* data = lines.data();
    SpareRoom::of(lines).prefault();
    SpareRoom::of(lines, 10).prefault();
    EXPECT_EQ(SpareRoom::of(lines, 10).bytes(), 10 * sizeof(TAcadLineBlk));
    // Of the room for 20000 records 1000 are in use, so a request for 1 << 30 is cut to 19000.
    EXPECT_EQ(SpareRoom::of(lines, 1 << 30).bytes(), 19000 * sizeof(TAcadLineBlk))
        << "never past the capacity";
    for (std::size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i].st.X, static_cast<long double>(i));
    // Fills the reserved room exactly, so the array need not move. The last record's default layer
    // shows that new records are properly constructed in the prefaulted pages.
    lines.resize(20000);
    EXPECT_EQ(lines.data(), data);
    EXPECT_EQ(lines.back().layer, "0");
}

} // namespace
