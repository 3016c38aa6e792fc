#include "picking.h"

#include "dxf/geometry.h"
#include "dxf/layers.h"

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
    for (size_t i = 0; i < s.DrawLines.size(); ++i) {
        const auto& line = s.DrawLines[i];
        long double d = 0;
        if (dxf::LayerVisible(s, line.layer) && LineDistance(line, P, d))
            consider(d, &PickResult::line, int(i));
    }
    for (size_t i = 0; i < s.DrawCircles.size(); ++i) {
        const auto& circle = s.DrawCircles[i];
        if (dxf::LayerVisible(s, circle.layer))
            consider(CircleDistance(circle.center, circle.hankei, P), &PickResult::circle, int(i));
    }
    for (size_t i = 0; i < s.DrawArcs.size(); ++i) {
        const auto& arc = s.DrawArcs[i];
        if (dxf::LayerVisible(s, arc.layer))
            consider(CircleDistance(arc.center, arc.hankei, P), &PickResult::arc, int(i));
    }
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
