/*
 * Point arithmetic in the plane and in space: polar offsets, distances, directions, turns,
 * crossings, arcs from bulges, and the step from an object coordinate system to the world.
 * BulgeToArc is built on PointDist, PointAngle and PolarPoint, and OcsToWcs on CrossProduct and
 * NormalizeVector, so a change to one of those helpers also moves the arcs or world points. Sums
 * run in long double, with some intermediate results narrowed to double, so removing a cast can
 * change the last bits.
 */
#include "dxf/geometry.h"

#include <cmath>

namespace dxf {

namespace {

constexpr long double kHalfPi = kPiExt / 2;
constexpr long double kTwoPi = kPiExt * 2;

} // namespace

TAcadPoint PolarPoint(const TAcadPoint& B, double A, double D)
{
    const long double a = A;
    return AcadPoint(B.X + D * std::cos(a), B.Y + D * std::sin(a), B.Z);
}

long double PointDist(const TAcadPoint& A, const TAcadPoint& B)
{
    const long double dx = A.X - B.X;
    const long double dy = A.Y - B.Y;
    return std::sqrt(dx * dx + dy * dy);
}

long double PointAngle(const TAcadPoint& A, const TAcadPoint& B)
{
    const long double dx = B.X - A.X;
    const long double dy = B.Y - A.Y;
    // Tested before the quotient dy / dx is formed, which keeps near-zero divisors out of it.
    if (std::fabs(dx) < kAxisSnap)
        return B.Y > A.Y ? kHalfPi : 3 * kHalfPi;
    if (std::fabs(dy) < kAxisSnap)
        return B.X > A.X ? 0.0L : kPiExt;
    // r is the acute angle to the X axis; the signs then choose the quadrant: from (0, 0) to (-1,
    // 1), r is pi/4 and the result 3 pi/4.
    const long double r = std::fabs(std::atan(dy / dx));
    if (dx < 0 && dy >= 0)
        return kPiExt - r;
    if (dx >= 0 && dy < 0)
        return kTwoPi - r;
    if (dx < 0 && dy < 0)
        return kPiExt + r;
    return r;
}

TAcadPoint RotatePoint(const TAcadPoint& P, double T)
{
    TAcadPoint result = P;
    if (T == 0)
        return result;
    const double x = static_cast<double>(P.X);
    const double y = static_cast<double>(P.Y);
    const double r = static_cast<double>(std::sqrt(static_cast<long double>(x) * x
                                                   + static_cast<long double>(y) * y));
    // x == 0 avoids the division; with a negative y, the fourth-quadrant case below turns pi/2
    // into 3 pi/2.
    double phi = x == 0 ? static_cast<double>(kHalfPi)
                        : static_cast<double>(std::atan(std::fabs(static_cast<long double>(y) / x)));
    if (x < 0 && y >= 0)
        phi = static_cast<double>(kPiExt - phi);
    else if (x >= 0 && y < 0)
        phi = static_cast<double>(kTwoPi - phi);
    else if (x < 0 && y < 0)
        phi = static_cast<double>(kPiExt + phi);
    const long double a = static_cast<long double>(phi) + T;
    result.X = r * std::cos(a);
    result.Y = r * std::sin(a);
    return result;
}

bool SegIntersect(const TAcadPoint& P1, const TAcadPoint& P2, const TAcadPoint& P3,
                  const TAcadPoint& P4, bool SegOnly, TAcadPoint& H)
{
    const long double a = P2.X - P1.X;
    const long double b = P2.Y - P1.Y;
    const long double c = P4.X - P3.X;
    const long double d = P4.Y - P3.Y;
    const long double den = c * b - a * d;
    // Collinear segments end here too, even when they overlap.
    if (std::fabs(den) <= kParallelLimit)
        return false;
    const long double e = P3.Y - P1.Y;
    const long double f = P3.X - P1.X;
    const long double t = (e * c - f * d) / den;
    const long double u = (e * a - f * b) / den;
    // Written as a negated range test so that a NaN parameter is rejected as well.
    if (SegOnly && !(t >= kParallelLimit && t <= 1 && u >= kParallelLimit && u <= 1))
        return false;
    H = AcadPoint(P1.X + t * a, P1.Y + t * b, P1.Z);
    return true;
}

void BulgeToArc(const TAcadPoint& P1, const TAcadPoint& P2, double g, TAcadPoint& C, double& R,
                double& S, double& E)
{
    const double theta = static_cast<double>(4 * std::atan(static_cast<long double>(g)));
    const double h = static_cast<double>(PointDist(P1, P2) / 2);
    // Negative for a negative bulge, which puts the centre on the other side. For (0, 0) to (2, 0)
    // with g = 1, theta is pi, rs 1 and dir 0, so C is (1, 0), S pi and E 0.
    const double rs = static_cast<double>(h / std::sin(static_cast<long double>(theta) / 2));
    R = std::fabs(rs);
    const long double dir = PointAngle(P1, P2) + (kHalfPi - static_cast<long double>(theta) / 2);
    C = PolarPoint(P1, static_cast<double>(dir), rs);
    if (g >= 0) {
        S = static_cast<double>(PointAngle(C, P1));
        E = static_cast<double>(PointAngle(C, P2));
    } else {
        // A negative bulge runs clockwise from P1 to P2, so the ends are swapped.
        S = static_cast<double>(PointAngle(C, P2));
        E = static_cast<double>(PointAngle(C, P1));
    }
}

TAcadPoint CrossProduct(const TAcadPoint& U, const TAcadPoint& V)
{
    return AcadPoint(U.Y * V.Z - U.Z * V.Y, U.Z * V.X - U.X * V.Z, U.X * V.Y - U.Y * V.X);
}

TAcadPoint NormalizeVector(const TAcadPoint& V)
{
    TAcadPoint result = V;
    const double L = static_cast<double>(std::sqrt(V.X * V.X + V.Y * V.Y + V.Z * V.Z));
    if (L > 0) {
        result.X /= L;
        result.Y /= L;
        result.Z /= L;
    }
    return result;
}

TAcadPoint OcsToWcs(const TAcadPoint& P, const TAcadPoint& N)
{
    // Near the Z axis, a cross product with Z would vanish, so Y is used. N = (0, 0, -1) gives Ax
    // = (-1, 0, 0) and Ay = (0, 1, 0), taking (2, 3, 4) to (-2, 3, -4).
    const TAcadPoint Wy = (std::fabs(N.X) < kArbitraryAxis && std::fabs(N.Y) < kArbitraryAxis)
                              ? AcadPoint(0, 1, 0)
                              : AcadPoint(0, 0, 1);
    const TAcadPoint Ax = NormalizeVector(CrossProduct(Wy, N));
    const TAcadPoint Ay = NormalizeVector(CrossProduct(N, Ax));
    return AcadPoint(P.X * Ax.X + P.Y * Ay.X + P.Z * N.X, P.X * Ax.Y + P.Y * Ay.Y + P.Z * N.Y,
                     P.X * Ax.Z + P.Y * Ay.Z + P.Z * N.Z);
}

TAcadPoint RotateZ(const TAcadPoint& P, double T)
{
    const long double t = T;
    return RotateZ(P, std::cos(t), std::sin(t));
}

} // namespace dxf
