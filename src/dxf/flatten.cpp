#include "dxf/flatten.h"

#include "dxf/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <tuple>

namespace dxf {

namespace {

constexpr double kTwoPi = 2 * 3.14159265358979323846;

// The vertex runs of a polyline family. Vertices of one polyline stand
// together; a polyline takes the first run of its number at or after a running
// start position, which moves to the end of the run unless the run ends the
// array. The runs are indexed once so that a polyline whose vertices are
// missing does not rescan the whole array.
class VertexRuns {
public:
    explicit VertexRuns(const std::vector<TLwpVer>& verts) : verts_(verts)
    {
        for (std::size_t k = 0; k < verts.size();) {
            std::size_t end = k + 1;
            while (end < verts.size() && verts[end].ihand == verts[k].ihand)
                ++end;
            runs_.emplace_back(verts[k].ihand, k, end);
            k = end;
        }
        if (!std::is_sorted(runs_.begin(), runs_.end()))
            std::sort(runs_.begin(), runs_.end());
        next_ = runs_.begin();
    }

    std::span<const TLwpVer> take(Integer ihand)
    {
        const Run key{ihand, start_, 0};
        // Polylines mostly take their runs in turn: the run after the last one
        // taken, when it is the first at or past the key, is the answer.
        auto it = next_;
        if (!(it != runs_.end() && !(*it < key) && (it == runs_.begin() || *(it - 1) < key)))
            it = std::lower_bound(runs_.begin(), runs_.end(), key);
        if (it == runs_.end() || std::get<0>(*it) != ihand)
            return {};
        next_ = it + 1;
        const auto [number, begin, end] = *it;
        if (end < verts_.size())
            start_ = end;
        return std::span<const TLwpVer>(verts_).subspan(begin, end - begin);
    }

private:
    using Run = std::tuple<Integer, std::size_t, std::size_t>; // number, begin, end
    const std::vector<TLwpVer>& verts_;
    std::vector<Run> runs_;
    std::vector<Run>::const_iterator next_; // after the run taken last
    std::size_t start_ = 0;
};

// A line with a non-default extrusion taken to world coordinates.
void lineToWorld(TAcadLineBlk& line)
{
    if (!IsOcsExtrusion(line.code210))
        return;
    line.st = OcsToWcs(line.st, line.code210);
    line.ed = OcsToWcs(line.ed, line.code210);
}

// Where a step puts the records it makes: AppendTo adds them to arrays of the
// store, CountOnly counts them without keeping them. A sink hands out a
// record for the step to fill; arcDone is told each arc once it is filled.
class AppendTo {
public:
    explicit AppendTo(std::vector<TAcadLineBlk>& lines, std::vector<TArcBlk>* arcs = nullptr,
                      std::size_t chunk = kGrowthChunk, MadeLines made = MadeLines::AsMade)
        : lines_(lines), arcs_(arcs), chunk_(chunk), inWorld_(made == MadeLines::InWorld)
    {
    }
    static constexpr bool kCounts = false;
    TAcadLineBlk& line() { return appendInChunks(lines_, chunk_); }
    TArcBlk& arc() { return appendInChunks(*arcs_, kGrowthChunk); }
    void arcDone(const TArcBlk&) {}
    // A line of a polyline or curve chain, filled: taken to the world here
    // when the lines are made in the world, as LinesToWorld would take it.
    void lineDone(TAcadLineBlk& line)
    {
        if (inWorld_)
            lineToWorld(line);
    }

private:
    std::vector<TAcadLineBlk>& lines_;
    std::vector<TArcBlk>* arcs_;
    std::size_t chunk_;
    bool inWorld_;
};

class CountOnly {
public:
    void lineDone(TAcadLineBlk&) {}
    // step: radians of the arc step that will follow (0: none), whose lines
    // are counted for every arc made.
    static constexpr bool kCounts = true;
    explicit CountOnly(double arcStep = 0) : arcStep_(arcStep) {}
    TAcadLineBlk& line()
    {
        ++counts.lines;
        return line_;
    }
    TArcBlk& arc()
    {
        ++counts.arcs;
        return arc_;
    }
    void arcDone(const TArcBlk& arc);

    PreparedCounts counts;

private:
    double arcStep_;
    TAcadLineBlk line_;
    TArcBlk arc_;
};

// A line with every field zero but the look it takes from its source.
template <class Sink, class Source>
TAcadLineBlk& appendLine(Sink& out, const Source& src, const TAcadPoint& st, const TAcadPoint& ed)
{
    TAcadLineBlk& line = out.line();
    if constexpr (Sink::kCounts)
        return line; // counted only: nothing of it is kept
    line.layer = src.layer;
    line.ltype = src.ltype;
    line.color = src.color;
    line.code210 = Extrusion();
    line.st = st;
    line.ed = ed;
    return line;
}

// Where one polyline family's segments go and which fields they carry.
template <class Sink>
struct PolylineTarget {
    Sink& out;
    bool inBlock; // block polylines: every bulge an arc, no extrusion copied
};

template <class Sink>
void appendPolylineLine(const PolylineTarget<Sink>& target, const TLwpBlk& poly,
                        const TAcadPoint& st, const TAcadPoint& ed)
{
    TAcadLineBlk& line = appendLine(target.out, poly, st, ed);
    if constexpr (Sink::kCounts)
        return;
    line.bname = poly.bname;
    line.code67 = poly.code67;
    if (!target.inBlock)
        line.code210 = poly.code210;
    target.out.lineDone(line);
}

// What a bulge segment of a polyline outside blocks becomes, when its bulge
// and chord alone settle it. The segment is a line when its arc sweeps at most
// 1 degree; the sweep is 4 atan|g| radians (g the bulge), measured by
// BulgeToArc from the angles of the ends seen from the centre. Those angles
// are off by less than 1e-4 radians when the chord is at least 2 units long
// (the radius at least 1: the axis snap of PointAngle moves an angle by less
// than 1e-5 / radius) and the points are not far out, while bulges up to 0.004
// sweep less than 0.92 degrees, bulges from 0.0048 more than 1.1 degrees and
// bulges up to 100 less than 357.8 degrees, so that the sweep cannot come out
// the other side of 1 degree or pass a whole turn. Bulges below 1e-6 are left
// to BulgeToArc, whose centre is then too far off for these bounds.
enum class BulgeShape { Line, Arc, Unsure };

BulgeShape plainBulgeShape(const TAcadPoint& from, const TAcadPoint& to, double bulge)
{
    constexpr long double kFar = 1e12;
    for (const long double c : {from.X, from.Y, to.X, to.Y})
        if (!(std::fabs(c) <= kFar))
            return BulgeShape::Unsure;
    const long double dx = to.X - from.X;
    const long double dy = to.Y - from.Y;
    if (!(dx * dx + dy * dy >= 4))
        return BulgeShape::Unsure;
    const double g = std::fabs(bulge);
    if (g >= 1e-6 && g <= 0.004)
        return BulgeShape::Line;
    if (g >= 0.0048 && g <= 100)
        return BulgeShape::Arc;
    return BulgeShape::Unsure;
}

template <class Sink>
void appendBulgeSegment(const PolylineTarget<Sink>& target, const TLwpBlk& poly,
                        const TLwpVer& from, const TLwpVer& to)
{
    if constexpr (Sink::kCounts) {
        // An arc without an extrusion is not flattened: it counts as one arc.
        if (!target.inBlock && !IsOcsExtrusion(poly.code210)) {
            switch (plainBulgeShape(from.code10, to.code10, from.code42)) {
            case BulgeShape::Line: target.out.line(); return;
            case BulgeShape::Arc: target.out.arc(); return;
            case BulgeShape::Unsure: break;
            }
        }
    }
    TAcadPoint c;
    double r = 0, start = 0, end = 0;
    BulgeToArc(from.code10, to.code10, from.code42, c, r, start, end);
    const double startDeg = start * kRadToDeg;
    const double endDeg = end * kRadToDeg;
    if (!target.inBlock) {
        const double sweepEnd = startDeg > endDeg ? endDeg + 360 : endDeg;
        if (std::fabs(sweepEnd - startDeg) <= 1) {
            appendPolylineLine(target, poly, PolarPoint(c, start, r), PolarPoint(c, end, r));
            return;
        }
    }
    TArcBlk& arc = target.out.arc();
    if constexpr (!Sink::kCounts) { // counting needs only what says whether it is flattened
        arc.bname = poly.bname;
        arc.layer = poly.layer;
        arc.ltype = poly.ltype;
        arc.color = poly.color;
        arc.code67 = poly.code67;
    }
    arc.code210 = target.inBlock ? Extrusion() : poly.code210;
    arc.center = c;
    arc.hankei = r;
    arc.st = startDeg;
    arc.ed = endDeg;
    target.out.arcDone(arc);
}

template <class Sink>
void appendPolylineSegment(const PolylineTarget<Sink>& target, const TLwpBlk& poly,
                           const TLwpVer& from, const TLwpVer& to)
{
    if (from.code42 == 0)
        appendPolylineLine(target, poly, from.code10, to.code10);
    else
        appendBulgeSegment(target, poly, from, to);
}

// Straight segments and bulges; a closed polyline returns to its first vertex
// with the last vertex's bulge.
template <class Sink>
void flattenOrdinaryPolyline(const PolylineTarget<Sink>& target, const TLwpBlk& poly,
                             std::span<const TLwpVer> verts)
{
    for (std::size_t k = 0; k + 1 < verts.size(); ++k)
        appendPolylineSegment(target, poly, verts[k], verts[k + 1]);
    if (poly.code70 & 1)
        appendPolylineSegment(target, poly, verts.back(), verts.front());
}

// A polygon mesh of M x N vertices stored row after row: the chains through
// vertex n, n + N, n + 2N, ... for each n; the rows themselves are not drawn.
template <class Sink>
void flattenPolygonMesh(const PolylineTarget<Sink>& target, const TLwpBlk& poly,
                        std::span<const TLwpVer> verts)
{
    const long long m = poly.code71;
    const long long n = poly.code72;
    if (m < 2 || n < 1)
        return;
    const long long count = static_cast<long long>(verts.size());
    for (long long first = 0; first < n && first < count; ++first) {
        long long last = first;
        // Indices grow with the row, so the first one past the vertices ends the chain.
        for (long long row = 1; row < m; ++row) {
            const long long index = first + row * n;
            if (index >= count)
                break;
            appendPolylineLine(target, poly, verts[last].code10, verts[index].code10);
            last = index;
        }
        if ((poly.code70 & 1) && last != first)
            appendPolylineLine(target, poly, verts[last].code10, verts[first].code10);
    }
}

template <class Sink>
void flattenPolylines(const std::vector<TLwpBlk>& polys, const std::vector<TLwpVer>& vertices,
                      const PolylineTarget<Sink>& target)
{
    VertexRuns runs(vertices);
    for (const TLwpBlk& poly : polys) {
        if (poly.code60 != 0)
            continue;
        const std::span<const TLwpVer> run = runs.take(poly.ihand);
        if (run.size() < 2)
            continue;
        const bool polygonMesh = poly.code70 & 16;
        const bool polyfaceMesh = poly.code70 & 64;
        if (!polygonMesh && !polyfaceMesh)
            flattenOrdinaryPolyline(target, poly, run);
        else if (polygonMesh && !target.inBlock)
            flattenPolygonMesh(target, poly, run);
    }
}

// Lines of a chain over `sweep` radians at `step` radians: the sweep divided
// by the step, rounded down at the half. A sweep beyond a full turn (only
// out-of-range angles give one) is drawn with a full turn's count.
long long chainSteps(double sweep, double step)
{
    const double fullTurn = std::nearbyint(kTwoPi / step - 0.5);
    const double steps = std::nearbyint(sweep / step - 0.5);
    if (!(steps >= 0))
        return 0;
    return static_cast<long long>(std::min(steps, fullTurn));
}

// The step in radians; false for a step that is not positive or so small
// that a turn would not have a countable number of steps.
bool curveStep(double stepDeg, double& step)
{
    step = stepDeg * kDegToRad;
    return step > 0 && kTwoPi / step < 1e9;
}

// The step applies to circles and arcs that are selected and visible.
template <class Curve>
bool selectedForFlattening(const Curve& curve, bool all)
{
    return curve.code60 == 0 && (all || IsOcsExtrusion(curve.code210));
}

template <class Curve>
void appendCurveLine(AppendTo& out, const Curve& curve, const TAcadPoint& st, const TAcadPoint& ed)
{
    TAcadLineBlk& line = appendLine(out, curve, st, ed);
    line.code210 = curve.code210;
    out.lineDone(line);
}

// The chain of a circle or arc in its own coordinate system: from the point
// at startDeg through the points n whole steps further on to the point at
// endDeg, n + 1 lines in all.
template <class Curve>
void appendCurveChain(AppendTo& out, const Curve& curve, double startDeg, double stepDeg,
                      long long n, double endDeg)
{
    auto at = [&curve](double deg) { return PolarPoint(curve.center, deg * kDegToRad, curve.hankei); };
    TAcadPoint prev = at(startDeg);
    for (long long k = 1; k <= n; ++k) {
        const TAcadPoint cur = at(startDeg + k * stepDeg);
        appendCurveLine(out, curve, prev, cur);
        prev = cur;
    }
    appendCurveLine(out, curve, prev, at(endDeg));
}

// The whole steps of an arc's chain.
long long arcChainSteps(const TArcBlk& arc, double step)
{
    const double start = arc.st * kDegToRad;
    double end = arc.ed * kDegToRad;
    if (end < start)
        end += kTwoPi;
    return chainSteps(end - start, step);
}

// The cosines and sines of the parameters an ellipse steps through, kept
// from one ellipse to the next by step number: ellipses that start at the
// same parameter (whole ellipses all start at 0) step through the same
// values, so their cosines and sines are those computed before. An entry
// answers only for the very parameter it was computed for.
class StepTurns {
public:
    struct Turn {
        long double cos = 1, sin = 0;
    };

    Turn at(std::size_t k, long double t)
    {
        if (k < turns_.size()) {
            const Entry& e = turns_[k];
            if (e.t == t && std::signbit(e.t) == std::signbit(t))
                return e.turn;
        }
        const Entry fresh{t, Turn{std::cos(t), std::sin(t)}};
        if (k < turns_.size())
            turns_[k] = fresh;
        else if (k == turns_.size() && k < kKept)
            turns_.push_back(fresh);
        return fresh.turn;
    }

private:
    static constexpr std::size_t kKept = 4096; // steps kept; a finer step computes the rest afresh

    struct Entry {
        long double t = 0;
        Turn turn;
    };
    std::vector<Entry> turns_;
};

TAcadPoint pointOfEllipse(const TEllipseBlk& e, const TAcadPoint& u, const TAcadPoint& v,
                          long double length, StepTurns::Turn turn)
{
    const long double x = length * turn.cos;
    const long double y = -e.henpei * length * turn.sin;
    return AcadPoint(e.center.X + x * u.X + y * v.X, e.center.Y + x * u.Y + y * v.Y,
                     e.center.Z + x * u.Z + y * v.Z);
}

constexpr double kSameEllipsePoint = 0.00001;

// The least parameter step after which two points of an ellipse surely differ
// by kSameEllipsePoint or more in some coordinate, as computed; infinity when
// there is none to rely on. Between parameters t and t + d (0 < d <= pi) the
// point x u + y v moves by at least length * min(1, |henpei| |v|) * 2 sin(d / 2)
// >= length * min(1, |henpei| |v|) * 2 d / pi when u is a unit vector across
// v; some coordinate by at least that over sqrt 3. The bound is taken four
// times over, beside a roundings allowance far above the few units in the
// last place of extended precision that the points carry.
long double surelyDistinctStep(const TEllipseBlk& e, const TAcadPoint& u, const TAcadPoint& v,
                               long double length)
{
    constexpr long double kNone = std::numeric_limits<long double>::infinity();
    const long double uu = u.X * u.X + u.Y * u.Y + u.Z * u.Z;
    const long double vv = v.X * v.X + v.Y * v.Y + v.Z * v.Z;
    const long double uv = std::fabs(u.X * v.X + u.Y * v.Y + u.Z * v.Z);
    const long double h = std::fabs(static_cast<long double>(e.henpei));
    const long double far = std::max({std::fabs(e.center.X), std::fabs(e.center.Y),
                                      std::fabs(e.center.Z), length, h * length});
    if (!(std::fabs(uu - 1) <= 1e-9L) || !(uv * uv <= 1e-18L * vv) || !(far <= 1e12L)
        || !(std::fabs(e.kaisi) <= 1e6) || !(std::fabs(e.owari) <= 1e6))
        return kNone;
    const long double scale = length * std::min(1.0L, h * std::sqrt(vv));
    if (!(scale > 0))
        return kNone;
    const long double allowance = 1e-12L * far * (1 + std::sqrt(vv));
    const long double step = 4 * (kSameEllipsePoint + allowance) * (kPiExt / 2) / scale;
    return std::max(step, 1e-9L);
}

template <class Sink>
void flattenEllipse(Sink& out, const TEllipseBlk& e, double step, StepTurns& turns)
{
    const TAcadPoint& m = e.endpoint;
    const long double length = std::sqrt(m.X * m.X + m.Y * m.Y + m.Z * m.Z);
    if (!(length > 0) || !std::isfinite(e.kaisi) || !std::isfinite(e.owari))
        return; // no axis, no curve
    const TAcadPoint u = AcadPoint(m.X / length, m.Y / length, m.Z / length);
    const TAcadPoint v = CrossProduct(u, e.code210);
    const long double t0 = e.kaisi;
    long double t1 = e.owari;
    if (t1 < t0)
        t1 += kTwoPi;
    // Parameters more than a turn apart only retrace the curve.
    t1 = std::min(t1, t0 + static_cast<long double>(kTwoPi));
    // Counting needs the points only where a step is too short to be sure
    // that its ends differ.
    long double sureStep = std::numeric_limits<long double>::infinity();
    if constexpr (Sink::kCounts)
        sureStep = surelyDistinctStep(e, u, v, length);
    TAcadPoint prev;
    bool prevKnown = false;
    long double t = t0;
    const long long maxSteps = static_cast<long long>(std::ceil((t1 - t0) / step)) + 1;
    for (long long k = 0; t < t1 && k < maxSteps; ++k) {
        const long double from = t;
        t = std::min(t + step, t1);
        const long double moved = t - from;
        if (Sink::kCounts && moved >= sureStep && moved <= kPiExt) {
            out.line();
            prevKnown = false;
            continue;
        }
        const std::size_t at = static_cast<std::size_t>(k);
        if (!prevKnown)
            prev = pointOfEllipse(e, u, v, length, turns.at(at, from));
        const TAcadPoint cur = pointOfEllipse(e, u, v, length, turns.at(at + 1, t));
        if (!SamePoint(prev, cur, kSameEllipsePoint))
            appendLine(out, e, prev, cur).code210 = Extrusion::unit();
        prev = cur;
        prevKnown = true;
    }
}

template <class Sink>
void flattenEllipses(const DxfStore& s, Sink& out, double step)
{
    StepTurns turns;
    for (const TEllipseBlk& e : s.DrawEllipses)
        if (e.code60 == 0)
            flattenEllipse(out, e, step, turns);
}

template <class Sink>
void flattenFaces(const DxfStore& s, Sink& out)
{
    for (const TFaceBlk& face : s.DrawFaces) {
        if (face.code60 != 0 || face.count <= 0)
            continue;
        const int count = std::min<int>(face.count, static_cast<int>(face.pt.size()));
        for (int k = 0; k < count; ++k)
            appendLine(out, face, face.pt[k], face.pt[(k + 1) % count]).code67 = face.code67;
    }
}

template <class Sink>
void flattenLeaders(const DxfStore& s, Sink& out)
{
    for (const TLeaderBlk& leader : s.DrawLeaders) {
        if (leader.code60 != 0 || leader.code76 <= 1)
            continue;
        appendLine(out, leader, leader.p1, leader.p2).bname = leader.bname;
        TAcadPoint last = leader.p2;
        if (leader.code76 >= 3) {
            appendLine(out, leader, leader.p2, leader.p3).bname = leader.bname;
            last = leader.p3;
        }
        if (leader.code41 != 0)
            appendLine(out, leader, last, PolarPoint(last, 0, leader.code41)).bname = leader.bname;
    }
}

template <class Sink>
void flattenSolids(const DxfStore& s, Sink& out)
{
    for (const TSolidBlk& solid : s.DrawSolids) {
        if (solid.code60 != 0)
            continue;
        const TAcadPoint* corners[] = {&solid.p1, &solid.p2, &solid.p3};
        for (int k = 0; k < 3; ++k)
            appendLine(out, solid, *corners[k], *corners[(k + 1) % 3]).bname = solid.bname;
    }
}

template <class Sink>
void flattenSplines(const DxfStore& s, Sink& out)
{
    for (const TSplineBlk& spline : s.DrawSplines) {
        if (spline.code60 != 0 || !(spline.code70 & 8) || spline.code10Ary.size() < 2)
            continue;
        for (std::size_t k = 0; k + 1 < spline.code10Ary.size(); ++k)
            appendLine(out, spline, spline.code10Ary[k], spline.code10Ary[k + 1]).bname =
                spline.bname;
    }
}

void CountOnly::arcDone(const TArcBlk& arc)
{
    if (arcStep_ > 0 && selectedForFlattening(arc, false))
        counts.lines += static_cast<std::size_t>(arcChainSteps(arc, arcStep_)) + 1;
}

} // namespace

void FlattenBlockPolylines(DxfStore& s)
{
    AppendTo out(s.BlockLines, &s.BlockArcs);
    flattenPolylines(s.BlockLwPolys, s.BlockLwVerts, PolylineTarget<AppendTo>{out, true});
}

void FlattenDrawPolylines(DxfStore& s, MadeLines made)
{
    AppendTo out(s.DrawLines, &s.DrawArcs, kGrowthChunk, made);
    flattenPolylines(s.DrawLwPolys, s.DrawLwVerts, PolylineTarget<AppendTo>{out, false});
}

void FlattenEllipses(DxfStore& s, double StepDeg)
{
    double step = 0;
    if (!curveStep(StepDeg, step))
        return;
    AppendTo out(s.DrawLines);
    flattenEllipses(s, out, step);
}

void FlattenArcs(DxfStore& s, bool AllArcs, double StepDeg, MadeLines made)
{
    double step = 0;
    if (!curveStep(StepDeg, step))
        return;
    AppendTo out(s.DrawLines, nullptr, kGrowthChunk, made);
    for (TArcBlk& arc : s.DrawArcs) {
        if (!selectedForFlattening(arc, AllArcs))
            continue;
        arc.code67 = -1;
        appendCurveChain(out, arc, arc.st, StepDeg, arcChainSteps(arc, step), arc.ed);
    }
}

void FlattenCircles(DxfStore& s, bool AllCircles, double StepDeg, MadeLines made)
{
    double step = 0;
    if (!curveStep(StepDeg, step))
        return;
    const long long n = chainSteps(kTwoPi, step);
    AppendTo out(s.DrawLines, nullptr, kGrowthChunk, made);
    for (TCircleBlk& circle : s.DrawCircles) {
        if (!selectedForFlattening(circle, AllCircles))
            continue;
        circle.code67 = -1;
        appendCurveChain(out, circle, 0, StepDeg, n, 0);
    }
}

PreparedCounts CountCurveRecords(const DxfStore& s, double StepDeg)
{
    PreparedCounts counts = CountPolylineRecords(s, StepDeg);
    const PreparedCounts curves = CountReadCurveRecords(s, StepDeg);
    counts.lines += curves.lines;
    counts.arcs += curves.arcs;
    return counts;
}

PreparedCounts CountPolylineRecords(const DxfStore& s, double StepDeg)
{
    double step = 0;
    const bool curves = curveStep(StepDeg, step);
    CountOnly out(curves ? step : 0);
    flattenPolylines(s.DrawLwPolys, s.DrawLwVerts, PolylineTarget<CountOnly>{out, false});
    return out.counts;
}

PreparedCounts CountReadCurveRecords(const DxfStore& s, double StepDeg)
{
    double step = 0;
    if (!curveStep(StepDeg, step))
        return {};
    CountOnly out(step);
    flattenEllipses(s, out, step);
    for (const TArcBlk& arc : s.DrawArcs)
        out.arcDone(arc);
    const long long n = chainSteps(kTwoPi, step);
    for (const TCircleBlk& circle : s.DrawCircles)
        if (selectedForFlattening(circle, false))
            out.counts.lines += static_cast<std::size_t>(n) + 1;
    return out.counts;
}

std::size_t CountOutlineLines(const DxfStore& s)
{
    CountOnly out;
    flattenFaces(s, out);
    flattenLeaders(s, out);
    flattenSolids(s, out);
    flattenSplines(s, out);
    return out.counts.lines;
}

void LinesToWorld(DxfStore& s)
{
    for (TAcadLineBlk& line : s.DrawLines)
        lineToWorld(line);
}

void TextsToWorld(DxfStore& s)
{
    for (TTextBlk& text : s.DrawTexts) {
        if (!IsOcsExtrusion(text.code210))
            continue;
        text.pt10 = OcsToWcs(text.pt10, text.code210);
        text.pt11 = OcsToWcs(text.pt11, text.code210);
        const TAcadPoint origin = OcsToWcs(AcadPoint(0, 0, 0), text.code210);
        const TAcadPoint xAxis = OcsToWcs(AcadPoint(100, 0, 0), text.code210);
        text.code50 += static_cast<double>(PointAngle(origin, xAxis) * kRadToDeg);
    }
}

void FlattenFaces(DxfStore& s)
{
    AppendTo out(s.DrawLines);
    flattenFaces(s, out);
}

void FlattenLeaders(DxfStore& s)
{
    AppendTo out(s.DrawLines);
    flattenLeaders(s, out);
}

void FlattenSolids(DxfStore& s)
{
    AppendTo out(s.DrawLines, nullptr, kSmallGrowthChunk);
    flattenSolids(s, out);
}

void FlattenSplines(DxfStore& s)
{
    AppendTo out(s.DrawLines, nullptr, kSmallGrowthChunk);
    flattenSplines(s, out);
}

} // namespace dxf
