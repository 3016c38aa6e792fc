#pragma once
// Geometry primitives of the DXF engine. Points are TAcadPoint (three x87
// extended floats) and every computation runs in extended precision; angles,
// distances and scale factors passed on their own are doubles, angles in
// radians. "Plane" routines use X and Y only. None of these routines keeps
// state or allocates.
#include "dxf/store.h"

#include <cmath>

namespace dxf {

// Tolerances in drawing units.
inline constexpr double kAxisSnap = 0.00001;          // PointAngle: smaller differences count as zero
inline constexpr long double kParallelLimit = 1e-12L; // SegIntersect: parallel test and lower parameter bound
inline constexpr long double kArbitraryAxis = 1.0L / 64.0L; // OcsToWcs
inline constexpr double kSameExtrusion = 0.00001;     // code210 compared with (0, 0, 1)

inline constexpr long double kPiExt = 3.14159265358979323846264338327950288L;
inline constexpr double kDegToRad = 0.017453292519943295; // pi / 180
inline constexpr double kRadToDeg = 57.29577951308232;    // 180 / pi

// P = (X, Y, Z).
inline void SetAcadPoint(TAcadPoint& P, long double X, long double Y, long double Z)
{
    P.X = X;
    P.Y = Y;
    P.Z = Z;
}
inline TAcadPoint AcadPoint(long double X, long double Y, long double Z = 0)
{
    return TAcadPoint{X, Y, Z};
}

// (B.X + D cos A, B.Y + D sin A, B.Z); a negative D gives the opposite side.
TAcadPoint PolarPoint(const TAcadPoint& B, double A, double D);
// Plane distance.
long double PointDist(const TAcadPoint& A, const TAcadPoint& B);
// Direction of B seen from A in [0, 2 pi), with differences below 1e-5 snapped
// to the axes; coincident points give 3 pi / 2.
long double PointAngle(const TAcadPoint& A, const TAcadPoint& B);
// P turned about the origin by T through doubles (radius and polar angle are
// rounded to doubles); T exactly 0 returns P unchanged. Z is kept.
TAcadPoint RotatePoint(const TAcadPoint& P, double T);
// Crossing of P1-P2 with P3-P4. With SegOnly the parameters along both
// segments must lie in [1e-12, 1]: a crossing exactly at P1 or P3 does not
// count, one at P2 or P4 does. H is written only when the result is true.
bool SegIntersect(const TAcadPoint& P1, const TAcadPoint& P2, const TAcadPoint& P3,
                  const TAcadPoint& P4, bool SegOnly, TAcadPoint& H);
// The arc of a polyline segment P1->P2 with bulge g (g != 0). The arc always
// runs counter-clockwise from S to E (radians in [0, 2 pi)); E may be smaller
// than S when the arc passes angle 0.
void BulgeToArc(const TAcadPoint& P1, const TAcadPoint& P2, double g, TAcadPoint& C, double& R,
                double& S, double& E);
TAcadPoint CrossProduct(const TAcadPoint& U, const TAcadPoint& V);
// V divided by its length; the zero vector is returned unchanged.
TAcadPoint NormalizeVector(const TAcadPoint& V);
// World point of P given in the object coordinate system of extrusion N (the
// arbitrary axis algorithm; N is used as stored, not normalised).
TAcadPoint OcsToWcs(const TAcadPoint& P, const TAcadPoint& N);
// |A - B| < T in each of X, Y and Z. Inline: preparation asks it of every line.
inline bool SamePoint(const TAcadPoint& A, const TAcadPoint& B, double T)
{
    return std::fabs(A.X - B.X) < T && std::fabs(A.Y - B.Y) < T && std::fabs(A.Z - B.Z) < T;
}
// True unless N equals (0, 0, 1) within kSameExtrusion.
inline bool IsOcsExtrusion(const TAcadPoint& N)
{
    return !SamePoint(N, kDefaultExtrusion, kSameExtrusion);
}

// Point arithmetic of block placement.
inline TAcadPoint PointAdd(const TAcadPoint& A, const TAcadPoint& B)
{
    return TAcadPoint{A.X + B.X, A.Y + B.Y, A.Z + B.Z};
}
inline TAcadPoint PointSub(const TAcadPoint& A, const TAcadPoint& B)
{
    return TAcadPoint{A.X - B.X, A.Y - B.Y, A.Z - B.Z};
}
// Component-wise product of a point and a scale vector.
inline TAcadPoint PointScale(const TAcadPoint& P, const TAcadPoint& S)
{
    return TAcadPoint{P.X * S.X, P.Y * S.Y, P.Z * S.Z};
}
// P turned counter-clockwise about the Z axis by T radians; Z kept.
TAcadPoint RotateZ(const TAcadPoint& P, double T);
// The same turn given by its cosine and sine, for callers that turn many points.
inline TAcadPoint RotateZ(const TAcadPoint& P, long double CosT, long double SinT)
{
    return TAcadPoint{P.X * CosT - P.Y * SinT, P.X * SinT + P.Y * CosT, P.Z};
}

} // namespace dxf
