/*
 * Checks the steps that turn polylines, arcs, circles, ellipses and outline entities into plain
 * lines in a drawing store. Each test fills a fresh DxfStore by hand, runs one or more flatten
 * steps and compares the appended lines or arcs with worked coordinates, with a plain scan of the
 * same rule, or with a second way of getting there. Vertices live in one array per family and
 * belong to a polyline through ihand, so the order in which records are appended is part of each
 * test's input. The counting tests call the counters before any flattening, because the steps
 * append to the arrays that were counted. Random tests use fixed seeds, so a failure repeats when
 * the test is run again.
 */
#include "dxf/flatten.h"

#include "dxf/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>

namespace {

using namespace dxf;

constexpr double kPi = 3.14159265358979323846;

// Builds a point from long doubles so that test values keep extended precision where the platform
// has it; Z may be left out for plane figures.
TAcadPoint P(long double x, long double y, long double z = 0) { return AcadPoint(x, y, z); }

// Compares the axes after narrowing them to double. A tolerance of 0 asks for equal doubles,
// though 0 and -0 still pass; the bitwise helper further down tells those two apart.
void expectPoint(const TAcadPoint& got, const TAcadPoint& want, double tol, const char* what)
{
    EXPECT_NEAR(static_cast<double>(got.X), static_cast<double>(want.X), tol) << what;
    EXPECT_NEAR(static_cast<double>(got.Y), static_cast<double>(want.Y), tol) << what;
    EXPECT_NEAR(static_cast<double>(got.Z), static_cast<double>(want.Z), tol) << what;
}

// One corner for addPolyline. The bulge belongs to the segment that leaves this vertex, and is the
// tangent of a quarter of the swept angle: 1 is a half circle, 0 a straight line, and a negative
// value runs clockwise.
struct Vertex {
    TAcadPoint at;
    double bulge = 0;
};

// Adds a polyline with its vertices to a family, numbered as the reader does.
TLwpBlk& addPolyline(std::vector<TLwpBlk>& polys, std::vector<TLwpVer>& verts,
                     std::initializer_list<Vertex> vertices, SmallInt flags = 0)
{
    // The returned reference points into the vector, so it holds only until the next record is
    // appended to the same family. Callers set their extra fields before adding another polyline.
    TLwpBlk& poly = appendRecord(polys);
    // The number is the zero-based place in the family: the first polyline gets 0, the second 1.
    // Its vertices get the same number below, which is the link by which the flatten steps find
    // them.
    poly.ihand = static_cast<Integer>(polys.size() - 1);
    poly.code70 = flags;
    // Fixed, recognisable values, so that the field test can tell a copied layer, line type,
    // colour or block name from one left at its default.
    poly.layer = "L1";
    poly.ltype = "DASHED";
    poly.color = 5;
    poly.bname = "B";
    for (const Vertex& v : vertices) {
        TLwpVer& ver = appendRecord(verts);
        ver.ihand = poly.ihand;
        ver.code10 = v.at;
        ver.code42 = v.bulge;
    }
    return poly;
}

// Flag 1 closes the polyline, so four vertices give four lines rather than three. The last runs
// from (0,1) back to (0,0), and its ends are copied without rounding, hence the tolerance of 0.
TEST(FlattenPolylines, ClosedSquareGivesFourLinesBackToTheStart)
{
    DxfStore s;
    addPolyline(s.DrawLwPolys, s.DrawLwVerts, {{P(0, 0)}, {P(1, 0)}, {P(1, 1)}, {P(0, 1)}}, 1);
    FlattenDrawPolylines(s);
    ASSERT_EQ(s.DrawLines.size(), 4u);
    expectPoint(s.DrawLines[3].st, P(0, 1), 0, "last start");
    expectPoint(s.DrawLines[3].ed, P(0, 0), 0, "closing end");
}

// A bulge of 0.004 sweeps 4 * atan(0.004), about 0.917 degrees. That is under the one degree at
// which the drawing step changes from line to arc, while the block step makes an arc of the same
// segment.
TEST(FlattenPolylines, SmallBulgeIsALineInTheDrawingButAnArcInABlock)
{
    DxfStore s;
    addPolyline(s.DrawLwPolys, s.DrawLwVerts, {{P(0, 0), 0.004}, {P(10, 0)}});
    addPolyline(s.BlockLwPolys, s.BlockLwVerts, {{P(0, 0), 0.004}, {P(10, 0)}});
    FlattenDrawPolylines(s);
    FlattenBlockPolylines(s);
    ASSERT_EQ(s.DrawLines.size(), 1u);
    EXPECT_TRUE(s.DrawArcs.empty());
    expectPoint(s.DrawLines[0].st, P(0, 0), 1e-9, "line start on the arc");
    expectPoint(s.DrawLines[0].ed, P(10, 0), 1e-9, "line end on the arc");
    EXPECT_TRUE(s.BlockLines.empty());
    ASSERT_EQ(s.BlockArcs.size(), 1u);
    // The sweep is end minus start, with 360 added when the arc passes through angle zero and its
    // end is therefore the smaller number.
    EXPECT_NEAR(s.BlockArcs[0].ed - s.BlockArcs[0].st + (s.BlockArcs[0].st > s.BlockArcs[0].ed ? 360 : 0),
                4 * std::atan(0.004) * 180 / kPi, 1e-9);
}

// Arcs are stored counter-clockwise, so a clockwise segment has its ends swapped. Bulge -1 from
// (0,0) to (2,0) is a half circle about (1,0) that starts at (2,0), angle 0, and ends at (0,0),
// angle 180.
TEST(FlattenPolylines, NegativeBulgeStartsAtTheEndVertex)
{
    DxfStore s;
    addPolyline(s.DrawLwPolys, s.DrawLwVerts, {{P(0, 0), -1}, {P(2, 0)}});
    FlattenDrawPolylines(s);
    ASSERT_EQ(s.DrawArcs.size(), 1u);
    const TArcBlk& arc = s.DrawArcs[0];
    expectPoint(arc.center, P(1, 0), 1e-12, "centre");
    EXPECT_NEAR(arc.hankei, 1, 1e-12);
    EXPECT_NEAR(arc.st, 0, 1e-9) << "angle of the end vertex";
    EXPECT_NEAR(arc.ed, 180, 1e-9);
}

// The bulge of the last vertex shapes the segment back to the first. Here the way out to (2,0) is
// straight and the way back is a half circle about (1,0), giving one line and one arc.
TEST(FlattenPolylines, ClosingSegmentUsesTheLastBulge)
{
    DxfStore s;
    addPolyline(s.DrawLwPolys, s.DrawLwVerts, {{P(0, 0)}, {P(2, 0), 1}}, 1);
    FlattenDrawPolylines(s);
    ASSERT_EQ(s.DrawLines.size(), 1u);
    ASSERT_EQ(s.DrawArcs.size(), 1u);
    expectPoint(s.DrawArcs[0].center, P(1, 0), 1e-12, "arc of the closing segment");
}

TEST(FlattenPolylines, VerticesAreGatheredByRunsFromTheRunningStart)
{
    DxfStore s;
    addPolyline(s.DrawLwPolys, s.DrawLwVerts, {{P(0, 0)}, {P(1, 0)}});
    // The number is changed after the vertex was added, so polyline 7 finds no run, and the vertex
    // numbered 1 has no polyline. The search of the later polylines has to pass over that vertex.
    addPolyline(s.DrawLwPolys, s.DrawLwVerts, {{P(5, 5)}}).ihand = 7; // no vertices of its own
    s.DrawLwVerts.back().ihand = 1;                                     // an orphan vertex
    // The three vertices of the invisible polyline stay in the array although it draws nothing, so
    // the polyline numbered 3 must skip them too and still find its own run at Y = 3.
    addPolyline(s.DrawLwPolys, s.DrawLwVerts, {{P(0, 2)}, {P(1, 2)}, {P(2, 2)}}).code60 = 1;
    addPolyline(s.DrawLwPolys, s.DrawLwVerts, {{P(0, 3)}, {P(1, 3)}});
    FlattenDrawPolylines(s);
    ASSERT_EQ(s.DrawLines.size(), 2u) << "the invisible polyline and the one without vertices draw nothing";
    EXPECT_EQ(s.DrawLines[1].st.Y, 3);
}

// The run rule against a plain scan of the vertices, on families whose runs
// come in and out of order, repeat numbers, end the array or are missing:
// each polyline's lines join the vertices of the run the rule gives it.
TEST(FlattenPolylines, RunsTakenAsAPlainScanTakesThem)
{
    std::mt19937 random(3);
    for (int family = 0; family < 40; ++family) {
        DxfStore s;
        // One to nine polylines share the numbers 0 to 3, so repeated numbers are common and some
        // polylines look for a run that an earlier one has already taken.
        const int polys = 1 + family % 9;
        for (int i = 0; i < polys; ++i) {
            TLwpBlk& poly = appendRecord(s.DrawLwPolys);
            poly.ihand = Integer(random() % 4);
            poly.code60 = SmallInt(random() % 6 == 0 ? 1 : 0);
        }
        const int runs = int(random() % 10);
        for (int r = 0; r < runs; ++r) {
            // Every third family has its runs in the order 0, 1, 2, 3, 0 and so on; the others
            // take random numbers, so runs may come before or after the place where a polyline
            // starts looking.
            const Integer number = Integer(family % 3 == 0 ? r % 4 : random() % 4);
            if (!s.DrawLwVerts.empty() && s.DrawLwVerts.back().ihand == number)
                continue; // two runs of one number in a row are one run
            const int length = 1 + int(random() % 3);
            for (int k = 0; k < length; ++k) {
                TLwpVer& v = appendRecord(s.DrawLwVerts);
                v.ihand = number;
                // X is the one-based place of the vertex in the array and so unique within the
                // family. Comparing the X of both line ends is then enough to show which vertices
                // were joined.
                v.code10 = P(static_cast<long double>(s.DrawLwVerts.size()), number);
            }
        }
        // The rule by a plain scan: the runs in array order, and for each
        // polyline the first of its number that begins at or after the start.
        const std::vector<TLwpVer>& verts = s.DrawLwVerts;
        struct Run {
            std::size_t begin, end;
        };
        // Splits the array into half-open runs. Numbers 2, 2, 0 give the runs [0,2) and [2,3).
        std::vector<Run> found;
        for (std::size_t k = 0; k < verts.size(); ++k)
            if (k == 0 || verts[k].ihand != verts[k - 1].ihand)
                found.push_back({k, k + 1});
            else
                found.back().end = k + 1;
        std::vector<std::pair<long double, long double>> want;
        std::size_t start = 0;
        for (const TLwpBlk& poly : s.DrawLwPolys) {
            // An invisible polyline is skipped before the search, so it leaves the start where it
            // was and takes no run away from a later polyline with its number.
            if (poly.code60 != 0)
                continue;
            for (const Run& run : found) {
                if (verts[run.begin].ihand != poly.ihand || run.begin < start)
                    continue;
                // The start moves on only when vertices remain after the run. With the numbers 0,
                // 0, 1, 1 and two polylines numbered 1, the first takes the run that ends the
                // array without moving the start, so the second takes it again.
                if (run.end < verts.size())
                    start = run.end;
                // These polylines are open, so a run of n vertices gives n - 1 lines and a run of
                // one vertex gives none, although it still moves the start.
                for (std::size_t k = run.begin; k + 1 < run.end; ++k)
                    want.emplace_back(verts[k].code10.X, verts[k + 1].code10.X);
                break;
            }
        }
        FlattenDrawPolylines(s);
        ASSERT_EQ(s.DrawLines.size(), want.size()) << family;
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(s.DrawLines[i].st.X, want[i].first) << family << " line " << i;
            EXPECT_EQ(s.DrawLines[i].ed.X, want[i].second) << family << " line " << i;
        }
    }
}

// Flag 16 marks a polygon mesh and 64 a polyface. Mesh vertices are stored row by row, so with
// code71 = 3 and code72 = 2 the first chain joins vertices 0, 2 and 4 and the second joins 1, 3
// and 5. Bit 1 closes each chain, which adds its third line.
TEST(FlattenPolylines, PolygonMeshDrawsTheMChainsOnly)
{
    DxfStore s;
    // 3 x 2 mesh, rows (0,0)-(1,0), (0,1)-(1,1), (0,2)-(1,2)
    TLwpBlk& mesh = addPolyline(s.DrawLwPolys, s.DrawLwVerts,
                                {{P(0, 0)}, {P(1, 0)}, {P(0, 1)}, {P(1, 1)}, {P(0, 2)}, {P(1, 2)}},
                                16 | 1);
    // Both counts are set before the next addPolyline, which may move the array and leave this
    // reference dangling.
    mesh.code71 = 3;
    mesh.code72 = 2;
    addPolyline(s.DrawLwPolys, s.DrawLwVerts, {{P(0, 0)}, {P(1, 0)}, {P(1, 1)}}, 64);
    addPolyline(s.BlockLwPolys, s.BlockLwVerts, {{P(0, 0)}, {P(1, 0)}}, 16).code71 = 2;
    FlattenDrawPolylines(s);
    FlattenBlockPolylines(s);
    // two chains of two lines, each closed: six lines; the polyface draws nothing
    ASSERT_EQ(s.DrawLines.size(), 6u);
    expectPoint(s.DrawLines[0].st, P(0, 0), 0, "chain 0");
    expectPoint(s.DrawLines[1].ed, P(0, 2), 0, "chain 0 end");
    expectPoint(s.DrawLines[2].ed, P(0, 0), 0, "chain 0 closed");
    expectPoint(s.DrawLines[3].st, P(1, 0), 0, "chain 1");
    EXPECT_TRUE(s.BlockLines.empty()) << "meshes of blocks draw nothing";
}

// The mesh claims 32767 rows but has three vertices. The chain must stop at the vertices that
// exist, giving two lines, instead of reading on for the claimed count.
TEST(FlattenPolylines, HugeMeshCountsStayBounded)
{
    DxfStore s;
    TLwpBlk& mesh = addPolyline(s.DrawLwPolys, s.DrawLwVerts, {{P(0, 0)}, {P(1, 0)}, {P(2, 0)}}, 16);
    mesh.code71 = 32767;
    mesh.code72 = 1;
    FlattenDrawPolylines(s);
    EXPECT_EQ(s.DrawLines.size(), 2u);
}

TEST(FlattenCircles, NegativeExtrusionGives37MirroredLines)
{
    DxfStore s;
    TCircleBlk& mirrored = appendRecord(s.DrawCircles);
    mirrored.center = P(10, 0);
    mirrored.hankei = 2;
    mirrored.code210 = P(0, 0, -1);
    appendRecord(s.DrawCircles).hankei = 1; // default extrusion: stays a circle
    // With false, only circles under an extrusion other than the default are flattened. A
    // flattened circle is marked by code67 = -1, and the untouched one keeps 0.
    FlattenCircles(s, false, 10);
    ASSERT_EQ(s.DrawLines.size(), 37u);
    EXPECT_EQ(s.DrawCircles[0].code67, -1);
    EXPECT_EQ(s.DrawCircles[1].code67, 0);
    EXPECT_LT(PointDist(s.DrawLines[36].st, s.DrawLines[36].ed), 1e-9) << "last line of zero length";
    LinesToWorld(s);
    // Lines are made in the plane of the entity first. The start at angle 0 is 10 + 2 = 12 along
    // X, and the extrusion (0,0,-1) then turns it to -12.
    expectPoint(s.DrawLines[0].st, P(-12, 0), 1e-12, "mirrored in X");
    expectPoint(s.DrawLines[8].ed, P(-10, 2, 0), 1e-12, "quarter point");
    for (const TAcadLineBlk& line : s.DrawLines)
        EXPECT_EQ(line.code210.point().Z, -1) << "extrusion kept";
}

// An end angle below the start means the arc passes through zero: 350 to 25 sweeps 35 degrees.
// Full steps end at 0, 10 and 20, and a shorter last line reaches 25 exactly.
TEST(FlattenArcs, ArcOverZeroInFourLines)
{
    DxfStore s;
    TArcBlk& arc = appendRecord(s.DrawArcs);
    arc.hankei = 1;
    arc.st = 350;
    arc.ed = 25;
    arc.code210 = P(0, 0, -1);
    FlattenArcs(s, false, 10);
    ASSERT_EQ(s.DrawLines.size(), 4u);
    EXPECT_EQ(s.DrawArcs[0].code67, -1);
    const double ends[] = {0, 10, 20, 25};
    // Points are compared rather than angles, so it makes no difference whether the step counts
    // the zero crossing as 0 or as 360.
    for (int k = 0; k < 4; ++k)
        expectPoint(s.DrawLines[k].ed, PolarPoint(P(0, 0), ends[k] * kDegToRad, 1), 1e-12, "step end");
    expectPoint(s.DrawLines[0].st, PolarPoint(P(0, 0), 350 * kDegToRad, 1), 1e-12, "start");
}

// The true argument flattens arcs under the default extrusion as well. The 95 degree sweep gives
// nine full steps to 90 and one last line to 95.
TEST(FlattenArcs, AllArcsAndInvisibleOnes)
{
    DxfStore s;
    TArcBlk& plain = appendRecord(s.DrawArcs);
    plain.hankei = 1;
    plain.ed = 95;
    TArcBlk& hidden = appendRecord(s.DrawArcs);
    hidden.ed = 90;
    hidden.code60 = 1;
    FlattenArcs(s, true, 10);
    EXPECT_EQ(s.DrawLines.size(), 10u) << "Round(9.5 - 0.5) = 9 steps, then the end";
    EXPECT_EQ(s.DrawArcs[1].code67, 0) << "an invisible arc is left alone";
}

// An end angle of 1e300 and a start that is not a number must neither loop without end nor fill
// the array. An upper bound for both arcs together is checked, not an exact count.
TEST(FlattenArcs, OutOfRangeAnglesStayBounded)
{
    DxfStore s;
    TArcBlk& arc = appendRecord(s.DrawArcs);
    arc.hankei = 1;
    arc.ed = 1e300;
    TArcBlk& nan = appendRecord(s.DrawArcs);
    nan.st = std::nan("");
    FlattenArcs(s, true, 10);
    EXPECT_LE(s.DrawLines.size(), 38u);
}

// The endpoint is the major axis measured from the centre: (5,5) plus (2,0) starts the curve at
// (7,5). The ratio 0.5 makes the minor axis 1 long, so parameter pi/2 lies at (5,6). Unlike the
// circle, the full ellipse has no closing line of zero length, hence 36 lines.
TEST(FlattenEllipses, FullEllipseAndOneThroughParameterZero)
{
    DxfStore s;
    TEllipseBlk& full = appendRecord(s.DrawEllipses);
    full.center = P(5, 5);
    full.endpoint = P(2, 0);
    full.henpei = 0.5;
    full.owari = 2 * kPi;
    full.code210 = P(0, 0, 1);
    FlattenEllipses(s, 10);
    ASSERT_EQ(s.DrawLines.size(), 36u);
    expectPoint(s.DrawLines[0].st, P(7, 5), 1e-15, "parameter 0 on the major axis");
    expectPoint(s.DrawLines[8].ed, P(5, 6), 1e-12, "parameter pi/2 on the minor axis");
    EXPECT_EQ(s.DrawLines[0].code210.point().Z, 1);
    EXPECT_EQ(s.DrawLines[0].code67, 0);

    DxfStore t;
    TEllipseBlk& arc = appendRecord(t.DrawEllipses);
    arc.endpoint = P(1, 0);
    arc.henpei = 1;
    // The start parameter exceeds the end, so the curve runs on past 2 * pi to reach 1.0. It
    // begins below the X axis, at a sine of about -0.71, and ends above it at about 0.84.
    arc.kaisi = 5.5;
    arc.owari = 1.0;
    FlattenEllipses(t, 10);
    ASSERT_FALSE(t.DrawLines.empty());
    bool passesZero = false;
    for (const TAcadLineBlk& line : t.DrawLines)
        passesZero |= line.st.Y < 0 && line.ed.Y >= 0;
    EXPECT_TRUE(passesZero);
    expectPoint(t.DrawLines.back().ed, P(std::cos(1.0), std::sin(1.0)), 1e-12, "ends at 1.0");
}

TEST(FlattenEllipses, DegenerateEllipsesDrawNothing)
{
    DxfStore s;
    appendRecord(s.DrawEllipses).owari = 2 * kPi; // no major axis
    TEllipseBlk& huge = appendRecord(s.DrawEllipses);
    huge.endpoint = P(1, 0);
    // In double, neighbouring values near 1e30 lie far more than a whole turn apart, so adding a
    // step of 10 degrees would not change the parameter. Such an ellipse has to give no lines.
    huge.kaisi = 1e30;
    huge.owari = 2e30;
    FlattenEllipses(s, 10);
    EXPECT_TRUE(s.DrawLines.empty());
}

// Under (0,0,-1) the local X axis points along world -X while Y is kept, so X and Z change sign:
// (3,4,1) becomes (-3,4,-1). The text angle goes from 10 to 190 by adding half a turn.
TEST(TextsToWorld, NegativeExtrusionTurnsByHalfATurn)
{
    DxfStore s;
    TTextBlk& text = appendRecord(s.DrawTexts);
    text.pt10 = P(3, 4, 1);
    text.pt11 = P(1, 0);
    text.code50 = 10;
    text.code210 = P(0, 0, -1);
    TTextBlk& plain = appendRecord(s.DrawTexts);
    plain.pt10 = P(3, 4, 1);
    TextsToWorld(s);
    expectPoint(s.DrawTexts[0].pt10, P(-3, 4, -1), 0, "mirrored");
    expectPoint(s.DrawTexts[0].pt11, P(-1, 0), 0, "second point mirrored too");
    EXPECT_NEAR(s.DrawTexts[0].code50, 190, 1e-12);
    expectPoint(s.DrawTexts[1].pt10, P(3, 4, 1), 0, "default extrusion untouched");
}

TEST(FlattenOutlines, FacesLeadersSolidsSplines)
{
    // One entity for each case: fill appends it, flatten is the step under test, and lines is the
    // number of lines expected in the drawing.
    struct Case {
        const char* name;
        std::function<void(DxfStore&)> fill;
        std::function<void(DxfStore&)> flatten;
        std::size_t lines;
    };
    // The counts follow the vertex counts and flags, not the geometry: faces and solids are left
    // without coordinates here and still give all their lines. A leader draws at most the two
    // lines between p1, p2 and p3, whatever code76 says, and a text width adds one more.
    const Case cases[] = {
        {"3DFACE with three corners",
         [](DxfStore& s) { appendRecord(s.DrawFaces).count = 3; }, FlattenFaces, 3},
        {"3DFACE with four corners",
         [](DxfStore& s) { appendRecord(s.DrawFaces).count = 4; }, FlattenFaces, 4},
        {"invisible 3DFACE",
         [](DxfStore& s) { appendRecord(s.DrawFaces).code60 = 1; }, FlattenFaces, 0},
        {"LEADER of two vertices", [](DxfStore& s) { appendRecord(s.DrawLeaders).code76 = 2; },
         FlattenLeaders, 1},
        {"LEADER of five vertices keeps three",
         [](DxfStore& s) { appendRecord(s.DrawLeaders).code76 = 5; }, FlattenLeaders, 2},
        {"LEADER with a text width",
         [](DxfStore& s) {
             TLeaderBlk& l = appendRecord(s.DrawLeaders);
             l.code76 = 2;
             l.code41 = -3;
         },
         FlattenLeaders, 2},
        {"LEADER of one vertex", [](DxfStore& s) { appendRecord(s.DrawLeaders).code76 = 1; },
         FlattenLeaders, 0},
        {"SOLID as its first triangle", [](DxfStore& s) { appendRecord(s.DrawSolids); },
         FlattenSolids, 3},
        {"SPLINE without the planar bit",
         [](DxfStore& s) { appendRecord(s.DrawSplines).code10Ary = {P(0, 0), P(1, 1)}; },
         FlattenSplines, 0},
        {"planar SPLINE of two control points",
         [](DxfStore& s) {
             TSplineBlk& sp = appendRecord(s.DrawSplines);
             sp.code70 = 8;
             sp.code10Ary = {P(0, 0), P(1, 1)};
         },
         FlattenSplines, 1},
        {"planar SPLINE of one control point",
         [](DxfStore& s) {
             TSplineBlk& sp = appendRecord(s.DrawSplines);
             // Bit 8 is the planar bit that the spline step needs and bit 1 closes the curve. Even
             // closed, a single control point must not be joined to itself.
             sp.code70 = 8 | 1;
             sp.code10Ary = {P(0, 0)};
         },
         FlattenSplines, 0},
    };
    for (const Case& c : cases) {
        DxfStore s;
        c.fill(s);
        c.flatten(s);
        EXPECT_EQ(s.DrawLines.size(), c.lines) << c.name;
    }
}

// The width line starts at the last vertex and runs by the signed width along X alone: 2 - 3 = -1,
// with Y and Z unchanged.
TEST(FlattenOutlines, LeaderTextWidthRunsAlongX)
{
    DxfStore s;
    TLeaderBlk& l = appendRecord(s.DrawLeaders);
    l.code76 = 3;
    l.p1 = P(0, 0);
    l.p2 = P(1, 1);
    l.p3 = P(2, 1, 4);
    l.code41 = -3;
    FlattenLeaders(s);
    ASSERT_EQ(s.DrawLines.size(), 3u);
    expectPoint(s.DrawLines[2].st, P(2, 1, 4), 0, "from the last vertex");
    expectPoint(s.DrawLines[2].ed, P(-1, 1, 4), 1e-15, "-X for a negative width");
}

// Which fields of its source each step carries into the records it makes.
TEST(FlattenFields, EachStepCopiesItsOwnFields)
{
    const TAcadPoint extrusion = P(0, 0, -1);
    // The three flags tell whether the made line carries the field of its source. Where a flag is
    // false, the line must hold the empty or zero value instead.
    struct Case {
        const char* name;
        std::function<void(DxfStore&)> run; // fills a source with bname "B", code67 1 and the extrusion
        std::function<const TAcadLineBlk&(DxfStore&)> produced;
        bool bname, code67, code210;
    };
    // Generic because the record types differ while the field names agree. It sets the same values
    // as addPolyline, so one set of checks serves every case.
    auto look = [&](auto& r) {
        r.layer = "L1";
        r.ltype = "DASHED";
        r.color = 5;
        r.bname = "B";
    };
    const Case cases[] = {
        {"block polylines",
         [&](DxfStore& s) {
             TLwpBlk& p = addPolyline(s.BlockLwPolys, s.BlockLwVerts, {{P(0, 0)}, {P(1, 0)}});
             p.code67 = 1;
             p.code210 = extrusion;
             FlattenBlockPolylines(s);
         },
         [](DxfStore& s) -> const TAcadLineBlk& { return s.BlockLines.at(0); }, true, true, false},
        {"drawing polylines",
         [&](DxfStore& s) {
             TLwpBlk& p = addPolyline(s.DrawLwPolys, s.DrawLwVerts, {{P(0, 0)}, {P(1, 0)}});
             p.code67 = 1;
             p.code210 = extrusion;
             FlattenDrawPolylines(s);
         },
         [](DxfStore& s) -> const TAcadLineBlk& { return s.DrawLines.at(0); }, true, true, true},
        {"arcs",
         [&](DxfStore& s) {
             TArcBlk& a = appendRecord(s.DrawArcs);
             look(a);
             a.code67 = 1;
             a.code210 = extrusion;
             // The arc needs a sweep to give a line; the extrusion set above is what makes the
             // step flatten it although the flag for all arcs is false.
             a.ed = 90;
             FlattenArcs(s, false, 10);
         },
         [](DxfStore& s) -> const TAcadLineBlk& { return s.DrawLines.at(0); }, false, false, true},
        {"faces",
         [&](DxfStore& s) {
             TFaceBlk& f = appendRecord(s.DrawFaces);
             look(f);
             f.code67 = 1;
             FlattenFaces(s);
         },
         [](DxfStore& s) -> const TAcadLineBlk& { return s.DrawLines.at(0); }, false, true, false},
        {"solids",
         [&](DxfStore& s) {
             look(appendRecord(s.DrawSolids));
             FlattenSolids(s);
         },
         [](DxfStore& s) -> const TAcadLineBlk& { return s.DrawLines.at(0); }, true, false, false},
    };
    for (const Case& c : cases) {
        DxfStore s;
        c.run(s);
        const TAcadLineBlk& line = c.produced(s);
        EXPECT_EQ(line.layer, "L1") << c.name;
        EXPECT_EQ(line.ltype, "DASHED") << c.name;
        EXPECT_EQ(line.color, 5) << c.name;
        EXPECT_EQ(line.bname, c.bname ? "B" : "") << c.name;
        EXPECT_EQ(line.code67, c.code67 ? 1 : 0) << c.name;
        // A line without a copied extrusion has the zero vector, not the default (0,0,1), so its Z
        // is 0.
        EXPECT_EQ(line.code210.point().Z, c.code210 ? -1 : 0) << c.name << ": extrusion copied or zero";
        EXPECT_EQ(line.code60, 0) << c.name;
        EXPECT_EQ(line.PenColor, 0u) << c.name;
    }
}

// The counts match what the curve and outline steps append: straight and
// bulged segments (an arc under an extrusion is counted with its own chain),
// ellipses whose points coincide, arcs, circles, faces and splines.
TEST(FlattenCounts, MatchWhatTheStepsAppend)
{
    DxfStore s;
    // The segments are a line, an arc, a line because the sweep for 0.001 is only about 0.23
    // degrees, and a straight closing line.
    addPolyline(s.DrawLwPolys, s.DrawLwVerts, {{P(0, 0), 0}, {P(1, 0), 0.5}, {P(2, 0), 0.001}, {P(3, 0)}}, 1);
    addPolyline(s.DrawLwPolys, s.DrawLwVerts, {{P(0, 0), -1}, {P(0, 4)}}).code210 = P(0, 0, -1);
    TEllipseBlk& e = appendRecord(s.DrawEllipses);
    e.endpoint = P(1, 0);
    e.henpei = 0.5;
    e.owari = 2 * kPi;
    appendRecord(s.DrawEllipses).endpoint = P(1e-9, 0); // every point the same
    TArcBlk& arc = appendRecord(s.DrawArcs);
    arc.ed = 95;
    arc.code210 = P(0, 0, -1);
    appendRecord(s.DrawCircles).code210 = P(0, 0, -1);
    appendRecord(s.DrawCircles);
    appendRecord(s.DrawFaces).count = 4;
    TSplineBlk& spline = appendRecord(s.DrawSplines);
    spline.code70 = 8;
    spline.code10Ary = {P(0, 0), P(1, 0), P(2, 1)};
    appendRecord(s.DrawSolids);

    // Both counts are taken before any step runs, since the polyline step appends arcs and the arc
    // and circle steps mark their sources through code67.
    const PreparedCounts curves = CountCurveRecords(s, 10);
    const std::size_t outlines = CountOutlineLines(s);
    // Polylines go before arcs: the arc made from the polyline under (0,0,-1) has to stand in
    // DrawArcs when FlattenArcs runs, or the lines counted for its chain would be absent.
    FlattenDrawPolylines(s);
    FlattenEllipses(s, 10);
    FlattenArcs(s, false, 10);
    FlattenCircles(s, false, 10);
    // One arc was in the drawing from the start, and the two bulged segments add theirs.
    EXPECT_EQ(s.DrawArcs.size(), 1 + curves.arcs);
    EXPECT_EQ(curves.arcs, 2u);
    EXPECT_EQ(s.DrawLines.size(), curves.lines);
    FlattenFaces(s);
    FlattenSplines(s);
    FlattenSolids(s);
    // Four lines for the face, two for the open spline of three control points and three for the
    // solid.
    EXPECT_EQ(outlines, 4u + 2 + 3);
    EXPECT_EQ(s.DrawLines.size(), curves.lines + outlines);
}

// The counts stay exact for bulges, chords and ellipses of every size and
// place, also near the sweep of one degree where a bulge turns from a line
// into an arc, for points far out and for extrusions of any length.
TEST(FlattenCounts, MatchWhatTheStepsAppendForRandomCurves)
{
    std::mt19937 random(21);
    std::uniform_real_distribution<double> unit(0, 1);
    // Picks one value with equal chance. The whole list is evaluated first, so random entries draw
    // from the generator even when another entry is chosen.
    const auto pick = [&](std::initializer_list<double> values) {
        return *(values.begin() + std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random));
    };
    // Spreads values evenly over their powers of ten, so that tiny sizes turn up as often as large
    // ones: -7 to 5 covers 1e-7 to 1e5.
    const auto logUniform = [&](double lowExp, double highExp) {
        return std::pow(10.0, lowExp + unit(random) * (highExp - lowExp));
    };
    const auto sign = [&] { return unit(random) < 0.5 ? -1.0 : 1.0; };
    // With coordinates up to 1e13 few digits are left for a short chord, so rounding can change
    // its length or direction. Count and flatten step must still reach the same decision.
    const auto place = [&] {
        const double reach = pick({0, 1, 1e3, 1e6, 1e13});
        return P(sign() * unit(random) * reach, sign() * unit(random) * reach);
    };
    for (const double stepDeg : {10.0, 1.0, 45.0, 200.0}) {
        for (int i = 0; i < 4000; ++i) {
            DxfStore s;
            const TAcadPoint from = place();
            const double length = logUniform(-7, 5);
            const double angle = pick({0, 90, 180, 270, unit(random) * 360}) * kPi / 180;
            TAcadPoint to = P(from.X + length * std::cos(angle), from.Y + length * std::sin(angle));
            if (unit(random) < 0.1)
                to.X = from.X + sign() * logUniform(-8, -4); // nearly upright
            // The listed values crowd around the limit: a sweep of one degree is a bulge of
            // tan(0.25 degrees), about 0.00436335, which lies between 0.0043633 and 0.0043634.
            // Zero, very small and very large bulges cover the ends of the range.
            const double bulge = sign() * (unit(random) < 0.5 ? pick({0, 1e-7, 1e-6, 0.0039, 0.004, 0.00401,
                                                                     0.0043633, 0.0043634, 0.0047, 0.0048,
                                                                     0.5, 1, 99, 100, 101, 1e6})
                                                              : logUniform(-8, 3));
            TLwpBlk& poly = addPolyline(s.DrawLwPolys, s.DrawLwVerts, {{from, bulge}, {to, 0}},
                                        unit(random) < 0.2 ? 1 : 0);
            if (unit(random) < 0.1)
                poly.code210 = P(0, 0, -1);
            const PreparedCounts curves = CountCurveRecords(s, stepDeg);
            FlattenDrawPolylines(s);
            // Arcs are compared before FlattenArcs, but lines only after it, because the line
            // count includes the chains of arcs made under the mirrored extrusion.
            ASSERT_EQ(s.DrawArcs.size(), curves.arcs) << stepDeg << " " << i << " bulge " << bulge;
            FlattenArcs(s, false, stepDeg);
            ASSERT_EQ(s.DrawLines.size(), curves.lines) << stepDeg << " " << i << " bulge " << bulge;
        }
        for (int i = 0; i < 2000; ++i) {
            DxfStore s;
            TEllipseBlk& e = appendRecord(s.DrawEllipses);
            e.center = place();
            const double axis = logUniform(-8, 5);
            const double angle = unit(random) * 2 * kPi;
            e.endpoint = P(axis * std::cos(angle), axis * std::sin(angle),
                           unit(random) < 0.2 ? axis * (unit(random) - 0.5) : 0);
            // Covers an ellipse collapsed onto its major axis at 0, a minor axis longer than the
            // major one at 3, and negative ratios.
            e.henpei = sign() * pick({0, 1e-9, 1e-4, unit(random), 1, 3});
            e.kaisi = pick({0, unit(random) * 7, -1e5, 1e7});
            // Besides a full turn this gives an end equal to the start, one a hair after it, and
            // one just before it, where the curve has to go nearly all the way round.
            e.owari = pick({2 * kPi, e.kaisi, e.kaisi + 1e-9, unit(random) * 7, e.kaisi - 0.1});
            const double w = logUniform(-6, 3);
            // Half the ellipses keep the default. The rest are split between a tilted vector that
            // is not of unit length and the major axis itself, which leaves no direction square to
            // both.
            e.code210 = unit(random) < 0.5 ? kDefaultExtrusion
                                           : pick({1.0, 2.0}) < 1.5
                                                 ? P(w * (unit(random) - 0.5), w * (unit(random) - 0.5), w)
                                                 : e.endpoint;
            const PreparedCounts curves = CountCurveRecords(s, stepDeg);
            FlattenEllipses(s, stepDeg);
            ASSERT_EQ(s.DrawLines.size(), curves.lines) << stepDeg << " " << i << " axis " << axis
                                                        << " ratio " << e.henpei;
        }
    }
}

// Ellipses flattened together give exactly the lines each gives on its own:
// ellipses that start at the same parameter (or at 0 and -0), end apart,
// start elsewhere or step finer follow one another.
TEST(FlattenEllipses, TogetherAsEachOnItsOwn)
{
    struct Shape {
        double start, end, ratio;
    };
    const Shape shapes[] = {{0, 2 * kPi, 0.5},  {0, 2 * kPi, 0.25}, {-0.0, 2 * kPi, 0.5},
                            {0, 1, 0.5},        {0, 2 * kPi, 1},    {0.3, 2 * kPi, 0.5},
                            {0.3, 4, 0.7},      {0, 2 * kPi, 0.5},  {-0.0, 0.5, 0.9},
                            {6, 1, 0.5},        {0, 2 * kPi, 0.5}};
    const auto add = [](DxfStore& s, const Shape& shape, int i) {
        TEllipseBlk& e = appendRecord(s.DrawEllipses);
        // Centre and axis differ for each ellipse, so a point carried over from the one before
        // would show at once, even between shapes with equal parameters.
        e.center = P(i * 10, -i);
        e.endpoint = P(3 + i, 1);
        e.henpei = shape.ratio;
        e.kaisi = shape.start;
        e.owari = shape.end;
    };
    // The fine step of 0.01 degrees makes long chains, some 36000 lines for a full ellipse, where
    // a rounding difference that built up from step to step would come to light.
    for (const double stepDeg : {10.0, 0.01}) {
        DxfStore together;
        std::vector<TAcadLineBlk> apart;
        for (int i = 0; i < int(std::size(shapes)); ++i) {
            add(together, shapes[i], i);
            DxfStore alone;
            add(alone, shapes[i], i);
            FlattenEllipses(alone, stepDeg);
            apart.insert(apart.end(), alone.DrawLines.begin(), alone.DrawLines.end());
        }
        FlattenEllipses(together, stepDeg);
        ASSERT_EQ(together.DrawLines.size(), apart.size()) << stepDeg;
        for (std::size_t k = 0; k < apart.size(); ++k) {
            const TAcadLineBlk& got = together.DrawLines[k];
            const TAcadLineBlk& want = apart[k];
            for (const auto& [a, b] : {std::pair{got.st, want.st}, std::pair{got.ed, want.ed}}) {
                // Exact equality on purpose: flattening together must do the same arithmetic as
                // flattening alone, not merely come close.
                ASSERT_EQ(a.X, b.X) << stepDeg << " line " << k;
                ASSERT_EQ(a.Y, b.Y) << stepDeg << " line " << k;
                ASSERT_EQ(a.Z, b.Z) << stepDeg << " line " << k;
            }
        }
    }
}

} // namespace

namespace {

// Bits of a point, X, Y and Z: long doubles compared by value and sign, so
// that -0 and 0 differ.
void expectSameBits(const TAcadPoint& got, const TAcadPoint& want, const std::string& what)
{
    // Two values that are not numbers count as the same, since they never compare equal; for the
    // others both value and sign must agree.
    for (const auto& [g, w] : {std::pair{got.X, want.X}, {got.Y, want.Y}, {got.Z, want.Z}}) {
        EXPECT_TRUE((g == w && std::signbit(g) == std::signbit(w)) || (std::isnan(g) && std::isnan(w)))
            << what << ": " << double(g) << " against " << double(w);
    }
}

} // namespace

// Lines taken to the world as they are made are those that flattening and
// then LinesToWorld give, to the bit: polylines and polygon meshes, arcs and
// circles under the default, mirrored, tilted and zero extrusions, beside
// lines already in the world.
TEST(FlattenInWorld, SameLinesAsLinesToWorldAfterwards)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> coordinate(-50, 50), unit(-1, 1);
    // The vector (0.01,-0.005,1) has X and Y below 1/64, where the DXF axis rule builds the local
    // X axis from world Y instead of world Z. The last one equals the default in value but differs
    // from it in the sign of a zero.
    const TAcadPoint extrusions[] = {P(0, 0, 1), P(0, 0, -1), P(0.6, 0, 0.8), P(0, 0, 0),
                                     P(0.01, -0.005, 1), P(-0.0L, 0, 1)};
    for (int drawing = 0; drawing < 12; ++drawing) {
        DxfStore s;
        auto extrusion = [&] { return extrusions[random() % std::size(extrusions)]; };
        for (int i = 0; i < 10; ++i) {
            // Every third polyline is straight. Of the others, those with odd i get bulges under
            // 0.003, a sweep below 0.7 degrees that becomes a line, and those with even i get
            // bulges up to 1.5, which can become arcs.
            const double g = i % 3 == 0 ? 0 : unit(random) * (i % 2 ? 0.003 : 1.5);
            TLwpBlk& poly =
                addPolyline(s.DrawLwPolys, s.DrawLwVerts,
                            {{P(coordinate(random), coordinate(random), unit(random)), g},
                             {P(coordinate(random), coordinate(random)), 0},
                             {P(coordinate(random), coordinate(random)), -g},
                             {P(coordinate(random), coordinate(random)), 0}},
                            SmallInt(i % 4 == 3 ? 16 : i % 2));
            // Two by two matches the four vertices when the flag makes this a mesh, which happens
            // for i = 3 and 7.
            poly.code71 = 2;
            poly.code72 = 2;
            poly.code210 = extrusion();
            TArcBlk& arc = appendRecord(s.DrawArcs);
            arc.center = P(coordinate(random), coordinate(random), unit(random));
            // The radius may come out negative, and the angles below reach 350 degrees either way,
            // so both routes must also agree on unusual arcs.
            arc.hankei = coordinate(random);
            arc.st = coordinate(random) * 7;
            arc.ed = coordinate(random) * 7;
            arc.code210 = extrusion();
            TCircleBlk& circle = appendRecord(s.DrawCircles);
            circle.center = P(coordinate(random), coordinate(random));
            circle.hankei = coordinate(random);
            circle.code210 = extrusion();
        }
        // Copied before any step runs, so both routes start from the same records.
        DxfStore later = s;
        FlattenDrawPolylines(later);
        FlattenArcs(later, drawing % 2 == 1, 10);
        FlattenCircles(later, drawing % 3 == 1, 10);
        LinesToWorld(later);
        // The same steps in the same order and with the same flags, so lines can be compared index
        // by index. Lines made by one step are already in the world when the next step runs and
        // must be left as they are; mirroring X a second time would undo the first.
        FlattenDrawPolylines(s, MadeLines::InWorld);
        FlattenArcs(s, drawing % 2 == 1, 10, MadeLines::InWorld);
        FlattenCircles(s, drawing % 3 == 1, 10, MadeLines::InWorld);
        ASSERT_EQ(s.DrawLines.size(), later.DrawLines.size()) << drawing;
        ASSERT_EQ(s.DrawArcs.size(), later.DrawArcs.size()) << drawing;
        for (std::size_t k = 0; k < s.DrawLines.size(); ++k) {
            const std::string what = std::to_string(drawing) + " line " + std::to_string(k);
            expectSameBits(s.DrawLines[k].st, later.DrawLines[k].st, what + " start");
            expectSameBits(s.DrawLines[k].ed, later.DrawLines[k].ed, what + " end");
            expectSameBits(s.DrawLines[k].code210, later.DrawLines[k].code210, what + " extrusion");
        }
        for (std::size_t k = 0; k < s.DrawArcs.size(); ++k)
            expectSameBits(s.DrawArcs[k].center, later.DrawArcs[k].center, "arc");
    }
}
