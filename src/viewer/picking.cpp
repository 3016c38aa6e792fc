#include "picking.h"

#include "dxf/geometry.h"
#include "dxf/layers.h"

#include <algorithm>
#include <cmath>

namespace viewer {

namespace {

// Half-length of the perpendicular through the pick point that finds a
// line's foot.
constexpr double kPerpendicularReach = 1000000;
// Length of the normal at a line's start that measures the mutual distance.
constexpr double kNormalLength = 1000;
constexpr long double kFarAway = 1e12L;
constexpr long double kHalfPi = dxf::kPiExt / 2;

// Distance from P to the foot of its perpendicular on the line, when the foot
// lies on the segment.
bool LineDistance(const dxf::TAcadLineBlk& line, const dxf::TAcadPoint& P, long double& d)
{
    const double A = double(dxf::PointAngle(line.st, line.ed) + kHalfPi);
    const dxf::TAcadPoint from = dxf::PolarPoint(P, A, -kPerpendicularReach);
    const dxf::TAcadPoint to = dxf::PolarPoint(P, A, kPerpendicularReach);
    dxf::TAcadPoint foot;
    if (!dxf::SegIntersect(from, to, line.st, line.ed, true, foot))
        return false;
    d = dxf::PointDist(P, foot);
    return true;
}

// Distance from P to the circle of centre C and radius R.
long double CircleDistance(const dxf::TAcadPoint& C, double R, const dxf::TAcadPoint& P)
{
    const double A = double(dxf::PointAngle(C, P));
    return dxf::PointDist(P, dxf::PolarPoint(C, A, R));
}

// What rounding may take off a distance measured below: far above the
// error of the measures (extended precision, with every magnitude they
// involve), far below any gap between two records worth telling apart.
long double RoundingMargin(const dxf::TAcadPoint& P, long double best, long double magnitude)
{
    return 1e-9L * (1 + std::fabs(P.X) + std::fabs(P.Y) + kPerpendicularReach + best + magnitude);
}

// Whether a record at least lowerBound from P (up to rounding) could still
// come nearer than the nearest so far.
bool MayBeNearer(bool found, long double lowerBound, long double best, long double margin)
{
    return !found || !(lowerBound > best + margin);
}

// Distance from P to the box of a line: no point of the line is nearer.
long double LineBoxDistance(const dxf::TAcadLineBlk& line, const dxf::TAcadPoint& P)
{
    const long double dx = std::max({std::min(line.st.X, line.ed.X) - P.X,
                                     P.X - std::max(line.st.X, line.ed.X), 0.0L});
    const long double dy = std::max({std::min(line.st.Y, line.ed.Y) - P.Y,
                                     P.Y - std::max(line.st.Y, line.ed.Y), 0.0L});
    return std::sqrt(dx * dx + dy * dy);
}

long double Magnitude(const dxf::TAcadLineBlk& line)
{
    return std::fabs(line.st.X) + std::fabs(line.st.Y) + std::fabs(line.ed.X) + std::fabs(line.ed.Y);
}

long double Magnitude(const dxf::TAcadPoint& C, double R)
{
    return std::fabs(C.X) + std::fabs(C.Y) + std::fabs(R);
}

QString Number(long double value) { return QString::asprintf("%.3f", double(value)); }

QString LayerTag(const QString& layer) { return QStringLiteral("[") + layer + QStringLiteral("] "); }

} // namespace

dxf::TAcadPoint TextReferencePoint(const dxf::TTextBlk& text)
{
    return text.code72 != 0 || text.code73 != 0 ? text.pt11 : text.pt10;
}

PickResult PickNearest(const dxf::DxfStore& s, const dxf::TAcadPoint& P)
{
    PickResult best;
    bool found = false;
    long double bestDistance = 0;
    const auto consider = [&](long double d, int PickResult::*kind, int index) {
        if (found && !(d < bestDistance))
            return;
        found = true;
        bestDistance = d;
        best = PickResult{};
        best.*kind = index;
    };
    // Records that cannot come nearer than the nearest so far, by a bound
    // that needs no trigonometry, are passed over: the pick is the same.
    for (size_t i = 0; i < s.DrawLines.size(); ++i) {
        const auto& line = s.DrawLines[i];
        if (!MayBeNearer(found, LineBoxDistance(line, P), bestDistance,
                         RoundingMargin(P, bestDistance, Magnitude(line))))
            continue;
        long double d = 0;
        if (dxf::LayerVisible(s, line.layer) && LineDistance(line, P, d))
            consider(d, &PickResult::line, int(i));
    }
    const auto considerCircle = [&](const auto& record, int PickResult::*kind, int index) {
        const long double bound = std::fabs(dxf::PointDist(P, record.center) - record.hankei);
        if (MayBeNearer(found, bound, bestDistance,
                        RoundingMargin(P, bestDistance, Magnitude(record.center, record.hankei)))
            && dxf::LayerVisible(s, record.layer))
            consider(CircleDistance(record.center, record.hankei, P), kind, index);
    };
    for (size_t i = 0; i < s.DrawCircles.size(); ++i)
        considerCircle(s.DrawCircles[i], &PickResult::circle, int(i));
    for (size_t i = 0; i < s.DrawArcs.size(); ++i)
        considerCircle(s.DrawArcs[i], &PickResult::arc, int(i));
    for (size_t i = 0; i < s.DrawTexts.size(); ++i) {
        const auto& text = s.DrawTexts[i];
        if (dxf::LayerVisible(s, text.layer))
            consider(dxf::PointDist(P, TextReferencePoint(text)), &PickResult::text, int(i));
    }
    return best;
}

bool MutualDistance(const dxf::TAcadLineBlk& line, const dxf::TAcadLineBlk& old, double& distance)
{
    const double normal = double(dxf::PointAngle(line.st, line.ed) + kHalfPi);
    const dxf::TAcadPoint N = dxf::PolarPoint(line.st, normal, kNormalLength);
    dxf::TAcadPoint meet;
    if (!dxf::SegIntersect(line.st, N, old.st, old.ed, false, meet))
        return false;
    const long double D = dxf::PointDist(line.st, meet);
    if (!(D < kFarAway))
        return false;
    distance = double(D);
    return true;
}

QString CircleReport(const dxf::TCircleBlk& circle)
{
    return LayerTag(circle.layer) + QStringLiteral("円半径 = ") + Number(circle.hankei);
}

QString ArcReport(const dxf::TArcBlk& arc)
{
    return LayerTag(arc.layer) + QStringLiteral("円弧半径 = ") + Number(arc.hankei);
}

QString TextReport(const dxf::TTextBlk& text)
{
    return LayerTag(text.layer) + QStringLiteral("文字高さ = ") + Number(text.code40)
        + QStringLiteral(" \"") + text.str + QStringLiteral("\"");
}

QString LineReport(const dxf::TAcadLineBlk& line, const dxf::TAcadLineBlk& old)
{
    QString report = LayerTag(line.layer) + QStringLiteral("長さ = ")
        + Number(dxf::PointDist(line.st, line.ed));
    double distance = 0;
    if (MutualDistance(line, old, distance))
        report += QStringLiteral(" 相互距離 = ") + Number(distance);
    return report;
}

} // namespace viewer
