/*
 * Holds the geometry helpers to results worked out by hand. The larger tests walk a table of named
 * cases, and the name is printed on failure, so a new edge case is one more row. Coordinates are
 * built with P as long double and cast to double only for the comparison. The tests share no state
 * and can run in any order. Tolerances differ on purpose: some checks want equal bits, others
 * allow for rounding in the trigonometry.
 */
#include "dxf/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace dxf;

constexpr double kPi = 3.14159265358979323846;

TAcadPoint P(long double x, long double y, long double z = 0) { return AcadPoint(x, y, z); }

struct AngleCase {
    const char* name;
    TAcadPoint a, b;
    double expected;
};

// The X snap is tried before the Y snap. Coincident points show it: both differences are 0, X
// snaps, and since Y does not rise the answer is 3 pi / 2 instead of 0. In the last case the Y
// difference is exactly 0.00001 and the angle is still atan(0.5), so a difference at the limit is
// not snapped.
TEST(PointAngle, SnapsAndQuadrants)
{
    const AngleCase cases[] = {
        {"coincident points", P(3, 4), P(3, 4), 3 * kPi / 2},
        {"x difference under 1e-5 snaps up", P(0, 0), P(0.000009, 5), kPi / 2},
        {"x difference under 1e-5 snaps down", P(0, 0), P(-0.000009, -5), 3 * kPi / 2},
        {"y difference under 1e-5 snaps right", P(0, 0), P(5, 0.000009), 0},
        {"y difference under 1e-5 snaps left", P(0, 0), P(-5, 0.000009), kPi},
        {"first quadrant", P(0, 0), P(1, 1), kPi / 4},
        {"second quadrant", P(0, 0), P(-1, 1), 3 * kPi / 4},
        {"third quadrant", P(0, 0), P(-1, -1), 5 * kPi / 4},
        {"fourth quadrant", P(0, 0), P(1, -1), 7 * kPi / 4},
        {"snap is absolute, not relative", P(0, 0), P(0.00002, 0.00001), std::atan(0.5)},
    };
    for (const AngleCase& c : cases)
        EXPECT_NEAR(static_cast<double>(PointAngle(c.a, c.b)), c.expected, 1e-15) << c.name;
}

// With segOnly false the four points stand for two endless lines. Rows without a crossing leave h
// empty, because it is compared only when found is true.
struct IntersectCase {
    const char* name;
    TAcadPoint p1, p2, p3, p4;
    bool segOnly;
    bool found;
    TAcadPoint h;
};

// Each segment is open at its start and closed at its end, so in a chain of segments a crossing at
// a shared corner is counted once. On (0,0)-(2,0) a touch at X 0 is refused and one at X 2 is
// found. Parallel and zero-length input has no crossing, even where the segments overlap.
TEST(SegIntersect, BoundsAndParallels)
{
    const IntersectCase cases[] = {
        {"plain crossing", P(0, 0), P(2, 0), P(1, -1), P(1, 1), true, true, P(1, 0)},
        {"touch at the first start point", P(0, 0), P(2, 0), P(0, -1), P(0, 1), true, false, {}},
        {"touch at the second start point", P(0, 0), P(2, 0), P(1, 0), P(1, 1), true, false, {}},
        {"touch at the first end point", P(0, 0), P(2, 0), P(2, -1), P(2, 1), true, true, P(2, 0)},
        {"touch at the second end point", P(0, 0), P(2, 0), P(1, 1), P(1, 0), true, true, P(1, 0)},
        {"collinear overlap is parallel", P(0, 0), P(2, 0), P(1, 0), P(3, 0), true, false, {}},
        {"degenerate segment", P(0, 0), P(0, 0), P(1, -1), P(1, 1), true, false, {}},
        {"lines far outside the segments", P(0, 0), P(1, 0), P(100, 5), P(100, 6), false, true,
         P(100, 0)},
        {"same lines, segments only", P(0, 0), P(1, 0), P(100, 5), P(100, 6), true, false, {}},
    };
    for (const IntersectCase& c : cases) {
        // No case crosses at -7, so finding it afterwards proves that a miss leaves the caller's
        // point alone.
        TAcadPoint h = P(-7, -7, -7);
        EXPECT_EQ(SegIntersect(c.p1, c.p2, c.p3, c.p4, c.segOnly, h), c.found) << c.name;
        if (c.found) {
            EXPECT_NEAR(static_cast<double>(h.X), static_cast<double>(c.h.X), 1e-15) << c.name;
            EXPECT_NEAR(static_cast<double>(h.Y), static_cast<double>(c.h.Y), 1e-15) << c.name;
        } else {
            EXPECT_EQ(h.X, -7) << c.name << ": H written without a crossing";
        }
    }
}

// A bulge is the tangent of a quarter of the arc's included angle: 1 is a half circle and tan(pi /
// 8) a quarter circle. Angles are in radians.
struct BulgeCase {
    const char* name;
    TAcadPoint p1, p2;
    double bulge;
    TAcadPoint centre;
    double radius, start, end;
};

// The result has no direction flag, so a negative bulge is expressed by swapping the ends. From
// (0,0) to (2,0), bulge 1 runs from pi to 0 through the bottom, and bulge -1 runs from 0 to pi
// over the top.
TEST(BulgeToArc, BothSignsRunCounterClockwise)
{
    const BulgeCase cases[] = {
        {"bulge 1: below the chord", P(0, 0), P(2, 0), 1, P(1, 0), 1, kPi, 0},
        {"bulge -1: above the chord", P(0, 0), P(2, 0), -1, P(1, 0), 1, 0, kPi},
        {"quarter arc, positive", P(1, 0), P(0, 1), std::tan(kPi / 8), P(0, 0), 1, 0, kPi / 2},
        {"quarter arc, negative", P(0, 1), P(1, 0), -std::tan(kPi / 8), P(0, 0), 1, 0, kPi / 2},
    };
    for (const BulgeCase& c : cases) {
        TAcadPoint centre;
        double r = 0, s = 0, e = 0;
        BulgeToArc(c.p1, c.p2, c.bulge, centre, r, s, e);
        EXPECT_NEAR(static_cast<double>(centre.X), static_cast<double>(c.centre.X), 1e-12) << c.name;
        EXPECT_NEAR(static_cast<double>(centre.Y), static_cast<double>(c.centre.Y), 1e-12) << c.name;
        EXPECT_NEAR(r, c.radius, 1e-12) << c.name;
        EXPECT_NEAR(s, c.start, 1e-12) << c.name;
        EXPECT_NEAR(e, c.end, 1e-12) << c.name;
    }
}

struct OcsCase {
    const char* name;
    TAcadPoint point, extrusion, expected;
};

// The X extrusion worked through: Z cross (1,0,0) gives the local X axis (0,1,0), and the local Y
// axis becomes (0,0,1). The point (1,2,3) is then 1*(0,1,0) + 2*(0,0,1) + 3*(1,0,0) = (3,1,2).
TEST(OcsToWcs, ArbitraryAxis)
{
    const double s = std::sqrt(0.5);
    const OcsCase cases[] = {
        {"default extrusion is the identity", P(3, 4, 5), P(0, 0, 1), P(3, 4, 5)},
        {"negative Z mirrors X and Z", P(3, 4, 5), P(0, 0, -1), P(-3, 4, -5)},
        {"X extrusion", P(1, 2, 3), P(1, 0, 0), P(3, 1, 2)},
        // below 1/64 in X and Y the world Y axis is the helper axis
        {"tilt under the threshold", P(1, 0, 0), P(0.015, 0, 1), P(1 / std::hypot(1.0, 0.015), 0, -0.015 / std::hypot(1.0, 0.015))},
        // at 1/64 the world Z axis is the helper axis
        {"tilt at the threshold", P(1, 0, 0), P(0.015625, 0, 1), P(0, 1, 0)},
        {"unnormalised extrusion scales Z only", P(1, 1, 1), P(0, 0, 2), P(1, 1, 2)},
        {"diagonal extrusion", P(1, 0, 0), P(s, 0, s), P(0, 1, 0)},
    };
    for (const OcsCase& c : cases) {
        const TAcadPoint w = OcsToWcs(c.point, c.extrusion);
        EXPECT_NEAR(static_cast<double>(w.X), static_cast<double>(c.expected.X), 1e-15) << c.name;
        EXPECT_NEAR(static_cast<double>(w.Y), static_cast<double>(c.expected.Y), 1e-15) << c.name;
        EXPECT_NEAR(static_cast<double>(w.Z), static_cast<double>(c.expected.Z), 1e-15) << c.name;
    }
}

TEST(RotatePoint, GoesThroughDoubles)
{
    const TAcadPoint turned = RotatePoint(P(1, 0, 7), kPi / 2);
    EXPECT_NEAR(static_cast<double>(turned.Y), 1, 1e-18);
    EXPECT_NE(turned.X, 0) << "cos of the double pi/2 is not zero";
    EXPECT_LT(std::fabs(static_cast<double>(turned.X)), 1e-16);
    EXPECT_EQ(turned.Z, 7);

    // These values have more bits than a double can hold, so a helper that rounded the coordinates
    // themselves would fail the exact comparison. Only the sine and cosine may be doubles.
    const TAcadPoint exact = P(0.1L, 1.0L / 3, 2);
    const TAcadPoint same = RotatePoint(exact, 0);
    EXPECT_EQ(same.X, exact.X) << "a zero turn keeps every bit";
    EXPECT_EQ(same.Y, exact.Y);

    const TAcadPoint down = RotatePoint(P(0, -2), kPi);
    EXPECT_NEAR(static_cast<double>(down.X), 0, 1e-15);
    EXPECT_NEAR(static_cast<double>(down.Y), 2, 1e-15);
}

// A zero vector has no direction, and dividing by its length would give NaN. The other case has
// length 5, hence 0.6 and 0.8.
TEST(NormalizeVector, ZeroStaysZero)
{
    const TAcadPoint zero = NormalizeVector(P(0, 0, 0));
    EXPECT_EQ(zero.X, 0);
    EXPECT_EQ(zero.Y, 0);
    EXPECT_EQ(zero.Z, 0);
    const TAcadPoint unit = NormalizeVector(P(3, 0, 4));
    EXPECT_NEAR(static_cast<double>(unit.X), 0.6, 1e-16);
    EXPECT_NEAR(static_cast<double>(unit.Z), 0.8, 1e-16);
}

TEST(SamePoint, StrictTolerance)
{
    EXPECT_TRUE(SamePoint(P(0, 0, 1), P(0.000009, 0, 1), 0.00001));
    EXPECT_FALSE(SamePoint(P(0, 0, 1), P(0, 0, 1.00002), 0.00001));
    // With tolerance 0 even a point and itself differ, since 0 < 0 is false. Callers need a
    // positive tolerance.
    EXPECT_FALSE(SamePoint(P(0, 0, 0), P(0, 0, 0), 0)) << "comparisons are strict";
}

// The order matters: take off the base, scale, turn, then move. Here (2,1) becomes (1,0), (2,0),
// (0,2) and finally (10,22); moving before turning would swing the insertion point around the
// origin too.
TEST(Placement, InsertArithmetic)
{
    // base (1, 1, 0), insert at (10, 20, 0) scaled (2, 2, 1) turned 90 degrees
    const TAcadPoint q = PointAdd(RotateZ(PointScale(PointSub(P(2, 1), P(1, 1)), P(2, 2, 1)),
                                          90 * kDegToRad),
                                  P(10, 20));
    EXPECT_NEAR(static_cast<double>(q.X), 10, 1e-15);
    EXPECT_NEAR(static_cast<double>(q.Y), 22, 1e-15);
}

} // namespace
