#include "render.h"
#include "recordpass.h"

#include "dxf/extents.h"
#include "dxf/geometry.h"
#include "dxf/layers.h"
#include "dxf/textdecode.h"
#include "dxf/textdraw.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cmath>
#include <limits>
#include <numbers>

namespace dxf {

namespace {

// One hundredth of a degree in radians: a longer arc whose ends fall on one
// pixel is a dot, a shorter one a full circle. An arc of more than half a
// turn whose ends fall on one pixel is nearly a full circle and is drawn as
// one (its ends share a radial), never as a dot.
constexpr double kDotSweep = 0.00017453292519943296;

bool Inside(const TAcadPoint& P, const TAcadPoint& Min, const TAcadPoint& Max)
{
    return P.X >= Min.X && P.X <= Max.X && P.Y >= Min.Y && P.Y <= Max.Y;
}

// The gap that ClearlyApart asks for, as a fraction of the largest coordinate
// involved. The crossing tests compute their parameters with a few roundings
// of extended precision (relative error 2^-64 each), so a record and a window
// side further apart than some 2^-58 of that coordinate never cross; this gap
// is wider by far.
constexpr long double kApartGap = 1.0L / (1LL << 32);

// Whether the rectangle spanned by corners A and B (in any order) lies beside
// the window Min-Max with a gap of kApartGap. Every point, segment and box
// within such a rectangle fails the exact cull tests: no point is inside the
// window, no side crosses one of the window's, no box encloses it. Cheap, so
// the cull tests ask it before their exact steps; a non-finite coordinate
// gives false and leaves the decision to them.
bool ClearlyApart(const TAcadPoint& A, const TAcadPoint& B, const TAcadPoint& Min,
                  const TAcadPoint& Max)
{
    long double scale = 0;
    for (const long double v : {A.X, A.Y, B.X, B.Y, Min.X, Min.Y, Max.X, Max.Y}) {
        const long double size = std::fabs(v);
        if (!(size <= std::numeric_limits<long double>::max()))
            return false;
        scale = std::max(scale, size);
    }
    const long double gap = scale * kApartGap;
    return std::max(A.X, B.X) < Min.X - gap || std::min(A.X, B.X) > Max.X + gap
        || std::max(A.Y, B.Y) < Min.Y - gap || std::min(A.Y, B.Y) > Max.Y + gap;
}

// Corners of the square about C that holds every point within |R| of it,
// each coordinate rounded as C.X + R cos a and the like round.
void RoundBox(const TAcadPoint& C, double R, TAcadPoint& A, TAcadPoint& B)
{
    const long double r = std::fabs(static_cast<long double>(R));
    A = AcadPoint(C.X - r, C.Y - r);
    B = AcadPoint(C.X + r, C.Y + r);
}

// Corners in outline order: lower-left, upper-left, upper-right, lower-right.
std::array<TAcadPoint, 4> Outline(const TAcadPoint& Min, const TAcadPoint& Max)
{
    return {AcadPoint(Min.X, Min.Y), AcadPoint(Min.X, Max.Y), AcadPoint(Max.X, Max.Y),
            AcadPoint(Max.X, Min.Y)};
}

bool SidesCross(const TAcadPoint& A, const TAcadPoint& B, const std::array<TAcadPoint, 4>& sides)
{
    TAcadPoint hit;
    for (int k = 0; k < 4; ++k) {
        if (SegIntersect(A, B, sides[k], sides[(k + 1) % 4], true, hit))
            return true;
    }
    return false;
}

// The window lies wholly inside the circle: no part of its outline shows.
bool WindowInsideCircle(const TAcadPoint& C, double R, const TAcadPoint& Min, const TAcadPoint& Max)
{
    for (const TAcadPoint& corner : Outline(Min, Max)) {
        if (PointDist(C, corner) > R)
            return false;
    }
    return true;
}

// An angle above 2 pi brought down by whole turns into (0, 2 pi].
double ReducedAngle(double a)
{
    constexpr double turn = 2 * std::numbers::pi;
    if (!(a > turn))
        return a;
    const double reduced = std::fmod(a, turn);
    return reduced == 0 ? turn : reduced;
}

// The turn and scale of an item routine applied to a view-relative point.
TAcadPoint Placed(const TAcadPoint& P, double XScale, double YScale, double Rotation)
{
    TAcadPoint Q = Rotation != 0 ? RotatePoint(P, Rotation) : P;
    if (XScale != 1)
        Q.X *= XScale;
    if (YScale != 1)
        Q.Y *= YScale;
    return Q;
}

// The cosine and sine of a, within 2^-40 of the exact ones for |a| <= 64:
// a is brought into [-pi/4, pi/4] by a multiple k of pi/2 (the remainder r
// off by less than 2^-46: k * kPio2Hi rounds by at most 2^-47 for |k| <= 41,
// the subtraction by 2^-53) and the Taylor polynomials of degree 13 and 12
// taken at r; for |r| <= 0.786 they leave out at most r^15 / 15! < 2^-45
// and r^14 / 14! < 2^-41, and their sums round by some 2^-50. Beyond 64 the
// library's (within an ulp).
void NearCosSin(double a, double& c, double& s)
{
    if (!(std::fabs(a) <= 64)) {
        c = std::cos(a);
        s = std::sin(a);
        return;
    }
    constexpr double kTwoOverPi = 0.63661977236758134;
    constexpr double kPio2Hi = 1.5707963267948966;    // pi / 2 rounded
    constexpr double kPio2Lo = 6.123233995736766e-17; // pi / 2 - kPio2Hi
    constexpr double kShift = 0x1.8p52;                // rounds to an integer
    const double k = (a * kTwoOverPi + kShift) - kShift;
    const double r = (a - k * kPio2Hi) - k * kPio2Lo;
    const double r2 = r * r;
    const double sinR = r
        + r * r2
            * (-1 / 6.0
               + r2
                   * (1 / 120.0
                      + r2
                          * (-1 / 5040.0
                             + r2 * (1 / 362880.0 + r2 * (-1 / 39916800.0 + r2 / 6227020800.0)))));
    const double cosR = 1
        + r2
            * (-0.5
               + r2
                   * (1 / 24.0
                      + r2
                          * (-1 / 720.0
                             + r2 * (1 / 40320.0 + r2 * (-1 / 3628800.0 + r2 / 479001600.0)))));
    switch (static_cast<int>(k) & 3) {
    case 0: c = cosR; s = sinR; break;
    case 1: c = -sinR; s = cosR; break;
    case 2: c = -cosR; s = -sinR; break;
    default: c = sinR; s = -cosR; break;
    }
}

// The pixel offset rint(q) when every value within slack of q rounds to
// it, |q| < 2^30; false when in doubt (NaN included).
bool SurePixel(double q, double slack, long long& n)
{
    if (!(std::fabs(q) < 0x1p30))
        return false;
    constexpr double kShift = 0x1.8p52; // q + kShift - kShift is rint(q), halves to even
    const double rounded = (q + kShift) - kShift;
    if (!(std::fabs(q - rounded) < 0.5 - slack))
        return false;
    n = static_cast<long long>(rounded);
    return true;
}

int PixelAt(int centre, long long offset)
{
    return static_cast<int>(std::clamp<long long>(centre + offset, INT_MIN, INT_MAX));
}

} // namespace

// Worked out in double with a near cosine and sine (NearCosSin) where that
// maps to the same pixel, else as defined. The offsets q = (C + D cos A) / U
// (and the like for y) computed so differ from the extended ones of the
// definition by less than the slack: C rounded to double, the product, the
// sum and the quotient add at most 2^-53 of |C|, |D|, |C| + |D| and |q|
// each, the extended steps 2^-63 of the same, and the two cosines differ by
// less than 2^-40 (2^-52 beyond 64 radians); the slack takes 2^-50 of |C| and
// |q| and 2^-38 of |D|, which covers them with room for its own rounding.
// An offset that close to a half pixel is mapped through the definition.
QPoint PolarPixel(const TAcadPoint& C, double A, double D, QPoint PixCenter, double U)
{
    double cosA = 1;
    double sinA = 0;
    if (A != 0)
        NearCosSin(A, cosA, sinA);
    const double cx = static_cast<double>(C.X);
    const double cy = static_cast<double>(C.Y);
    const double qx = (cx + D * cosA) / U;
    const double qy = -(cy + D * sinA) / U;
    const double d = std::fabs(D) * 0x1p-38;
    const double slackX = (std::fabs(cx) * 0x1p-50 + d) / U + std::fabs(qx) * 0x1p-50;
    const double slackY = (std::fabs(cy) * 0x1p-50 + d) / U + std::fabs(qy) * 0x1p-50;
    long long nx = 0;
    long long ny = 0;
    if (U > 0 && std::isfinite(U) && SurePixel(qx, slackX, nx) && SurePixel(qy, slackY, ny))
        return QPoint(PixelAt(PixCenter.x(), nx), PixelAt(PixCenter.y(), ny));
    return ViewToPixel(PolarPoint(C, A, D), PixCenter, U);
}

namespace {

void SetPen(platform::Canvas& Canvas, TColor Color, int PenWidth, TPenStyle PenStyle)
{
    Canvas.setPenWidth(PenWidth);
    Canvas.setPenColor(Color);
    Canvas.setPenStyle(static_cast<platform::PenStyle>(PenStyle));
}

// Everything a record needs to be drawn in the current view.
struct View {
    platform::Canvas& canvas;
    const TAcadPoint& center;
    QPoint pixCenter;
    double unit;
    int penWidth;
};

// A line from pixel p1 to pixel p2 with the pen given.
void DrawPixelLine(platform::Canvas& Canvas, QPoint p1, QPoint p2, TColor Color, int PenWidth,
                   TPenStyle PenStyle)
{
    SetPen(Canvas, Color, PenWidth, PenStyle);
    Canvas.Line(p1.x(), p1.y(), p2.x(), p2.y());
}

// DrawLineItem without its turn and scale, which leave the points as they are.
void DrawLineRecord(const View& v, const TAcadLineBlk& r, TColor color)
{
    DrawPixelLine(v.canvas, ViewToPixel(ViewRelative(r.st, v.center), v.pixCenter, v.unit),
                  ViewToPixel(ViewRelative(r.ed, v.center), v.pixCenter, v.unit), color,
                  v.penWidth, r.PenStyle);
}

void DrawCircleRecord(const View& v, const TCircleBlk& r, TColor color)
{
    DrawArcItem(v.canvas, v.pixCenter, ViewRelative(r.center, v.center), v.unit, r.hankei, 0, 0, 1,
                1, 0, color, v.penWidth, r.PenStyle);
}

void DrawArcRecord(const View& v, const TArcBlk& r, TColor color)
{
    const TAcadPoint rc = ViewRelative(r.center, v.center);
    const double startRad = r.st * kDegToRad;
    const double endRad = r.ed * kDegToRad;
    if (std::abs(r.ed - r.st) <= 1) {
        DrawLineItem(v.canvas, v.pixCenter, PolarPoint(rc, startRad, r.hankei), v.unit,
                     PolarPoint(rc, endRad, r.hankei), 1, 1, 0, color, v.penWidth, r.PenStyle);
    } else {
        DrawArcItem(v.canvas, v.pixCenter, rc, v.unit, r.hankei, startRad, endRad, 1, 1, 0, color,
                    v.penWidth, r.PenStyle);
    }
}

void DrawTextRecord(const View& v, const TTextBlk& r, TColor color)
{
    if (TextCellHeight(r.code40, v.unit) == 0)
        return; // too small to show: not worth decoding
    DrawTextItem(v.canvas, v.pixCenter, DecodePercentCodes(r.str), v.unit,
                 ViewRelative(r.pt10, v.center), ViewRelative(r.pt11, v.center), r.code72, r.code73,
                 r.code40, r.code41, r.code50, r.code44, 1, 1, 0, color, r.code71, r.mtflag, r.pt11);
}

void RaiseArcEnd(TArcBlk& r)
{
    if (r.st > r.ed)
        r.ed += 360;
}

bool Hidden(const TAcadLineBlk& r) { return r.code60 != 0 || r.code67 != 0; }
bool Hidden(const TCircleBlk& r) { return r.code60 != 0 || r.code67 != 0; }
bool Hidden(const TArcBlk& r) { return r.code60 != 0 || r.code67 != 0; }
bool Hidden(const TTextBlk& r) { return r.code60 != 0 || (r.code70 & 1) != 0 || r.code67 != 0; }

bool InView(const TAcadLineBlk& r, const TAcadPoint& Min, const TAcadPoint& Max) { return LineInView(r, Min, Max); }
bool InView(const TCircleBlk& r, const TAcadPoint& Min, const TAcadPoint& Max) { return CircleInView(r, Min, Max); }
bool InView(const TArcBlk& r, const TAcadPoint& Min, const TAcadPoint& Max) { return ArcInView(r, Min, Max); }
bool InView(const TTextBlk& r, const TAcadPoint& Min, const TAcadPoint& Max) { return TextInView(r, Min, Max); }

// Asks for the cache lines of a record that is visited soon.
template <typename Record> void Prefetch(const Record& r)
{
    const char* const bytes = reinterpret_cast<const char*>(&r);
    for (std::size_t at = 0; at < sizeof(Record); at += 64)
        __builtin_prefetch(bytes + at);
    __builtin_prefetch(bytes + sizeof(Record) - 1);
}

// How many candidates ahead of the visited one their records are fetched.
constexpr int kAhead = 8;

// Drawings smaller than this are drawn by visiting every record.
constexpr std::size_t kIndexedRecords = 4096;

// Whether the window is small enough beside the drawing's extents for the
// index to pay; builds the index when it is missing or stale, if it may.
bool UseDrawIndex(DxfStore& s, const TAcadPoint& Min, const TAcadPoint& Max, bool mayBuild)
{
    if (!UsesDrawIndex(s))
        return false;
    const long double width = s.ExtMax.X - s.ExtMin.X;
    const long double height = s.ExtMax.Y - s.ExtMin.Y;
    const long double seenWidth = std::min(Max.X, s.ExtMax.X) - std::max(Min.X, s.ExtMin.X);
    const long double seenHeight = std::min(Max.Y, s.ExtMax.Y) - std::max(Min.Y, s.ExtMin.Y);
    if (width > 0 && height > 0 && seenWidth > 0 && seenHeight > 0
        && seenWidth * seenHeight > width * height / 2)
        return false;
    if (!s.drawIndex.matches(s)) {
        if (!mayBuild)
            return false;
        s.drawIndex.build(s);
    }
    return true;
}

} // namespace

std::size_t DrawableRecords(const DxfStore& s)
{
    return s.DrawLines.size() + s.DrawCircles.size() + s.DrawArcs.size() + s.DrawTexts.size();
}

bool UsesDrawIndex(const DxfStore& s)
{
    return DrawableRecords(s) >= kIndexedRecords;
}

TColor InvertColor(TColor C) { return 0xFFFFFF - (C & 0xFFFFFF); }

TColor ItemColor(int ColorMode, TColor P, TColor B)
{
    if (ColorMode == 1 || P == B)
        return InvertColor(B);
    return ColorMode == 2 ? InvertColor(P) : P;
}

RecordPass::RecordPass(DxfStore& s, const QString& LayerName, const TAcadPoint& Center,
                       TColor BackColor, double DrawWidth, double DrawHeight, int PenWidth,
                       QPoint PixCenter, int WidthPx, int HeightPx, double DispScale, int ColorMode,
                       bool NoCull, bool Coarse, Index index)
    : m_s(s), m_center(Center), m_backColor(BackColor), m_penWidth(PenWidth),
      m_pixCenter(PixCenter), m_colorMode(ColorMode), m_noCull(NoCull), m_coarse(Coarse)
{
    const std::size_t sizes[4] = {s.DrawLines.size(), s.DrawCircles.size(), s.DrawArcs.size(),
                                  Coarse ? 0 : s.DrawTexts.size()};
    for (int kind = 0; kind < 4; ++kind)
        m_bases[kind + 1] = m_bases[kind] + sizes[kind];
    m_onlyLayer = LayerName.isEmpty() ? -1 : LayerIndex(s, LayerName);
    if ((DrawWidth == 0 && DrawHeight == 0) || DispScale == 0 || WidthPx <= 0 || HeightPx <= 0)
        return;
    m_unit = ViewUnit(DrawWidth, DrawHeight, WidthPx, HeightPx, DispScale);
    if (!(std::isfinite(m_unit) && m_unit > 0))
        return;
    m_empty = false;
    m_windowMin = AcadPoint(Center.X - WidthPx * m_unit / 2, Center.Y - HeightPx * m_unit / 2);
    m_windowMax = AcadPoint(Center.X + WidthPx * m_unit / 2, Center.Y + HeightPx * m_unit / 2);
    // A zoomed view visits only the records the index places near it; the
    // others would fail their cull test. Records are visited in array order
    // either way.
    if (m_onlyLayer < 0 && !NoCull
        && UseDrawIndex(s, m_windowMin, m_windowMax, index == Index::MakeIfMissing)) {
        s.drawIndex.query(m_windowMin, m_windowMax, m_near);
        m_indexed = true;
    }
}

int RecordPass::draw(platform::Canvas& Canvas, std::size_t begin, std::size_t end,
                     const std::atomic<bool>* stop) const
{
    // Looked at every few thousand places: a relaxed load is all it costs.
    constexpr std::size_t kStopEvery = 4096;
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    if (m_empty)
        return 0;
    int count = 0;
    const View view{Canvas, m_center, m_pixCenter, m_unit, m_penWidth};
    auto drawAll = [&](auto& records, int kind, auto&& drawOne) {
        const std::size_t from = std::clamp(begin, m_bases[kind], m_bases[kind + 1]) - m_bases[kind];
        const std::size_t to = std::clamp(end, m_bases[kind], m_bases[kind + 1]) - m_bases[kind];
        const auto visit = [&](std::size_t i) {
            if (m_coarse && i % 2 == 1)
                return;
            auto& r = records[i];
            if (Hidden(r))
                return;
            if (m_onlyLayer >= 0) {
                if (r.layindex != m_onlyLayer)
                    return;
            } else if (!LayerVisibleAt(m_s, r.layindex)
                       || (!m_noCull && !InView(r, m_windowMin, m_windowMax))) {
                return;
            }
            ++count;
            drawOne(view, r, ItemColor(m_colorMode, r.PenColor, m_backColor));
        };
        if (!m_indexed) {
            for (std::size_t i = from; i < to; ++i) {
                if (i % kStopEvery == 0 && stopped())
                    return;
                if (i + kAhead < to)
                    Prefetch(records[i + kAhead]);
                visit(i);
            }
            return;
        }
        const std::uint64_t* bits = m_near.bits[kind].data();
        // The candidates of a word of the index between from and to.
        const auto wordAt = [&](std::size_t word) {
            std::uint64_t w = bits[word];
            if (word * 64 < from)
                w &= ~std::uint64_t(0) << (from % 64);
            if (to - word * 64 < 64)
                w &= (std::uint64_t(1) << (to - word * 64)) - 1;
            return w;
        };
        // The candidates lie scattered through the array: a second cursor
        // runs kAhead candidates before the one visited and has its record
        // fetched into the cache meanwhile.
        const std::size_t endWord = (to + 63) / 64;
        std::size_t aheadWord = from / 64;
        std::uint64_t aheadBits = aheadWord < endWord ? wordAt(aheadWord) : 0;
        const auto fetchAhead = [&] {
            while (aheadBits == 0) {
                if (aheadWord + 1 >= endWord)
                    return;
                aheadBits = wordAt(++aheadWord);
            }
            Prefetch(records[aheadWord * 64 + std::size_t(std::countr_zero(aheadBits))]);
            aheadBits &= aheadBits - 1;
        };
        for (int k = 0; k < kAhead; ++k)
            fetchAhead();
        for (std::size_t word = from / 64; word < endWord; ++word) {
            if (word % (kStopEvery / 64) == 0 && stopped())
                return;
            for (std::uint64_t w = wordAt(word); w != 0; w &= w - 1) {
                fetchAhead();
                visit(word * 64 + std::size_t(std::countr_zero(w)));
            }
        }
    };

    drawAll(m_s.DrawLines, 0, DrawLineRecord);
    drawAll(m_s.DrawCircles, 1, DrawCircleRecord);
    drawAll(m_s.DrawArcs, 2, [](const View& v, TArcBlk& r, TColor color) {
        RaiseArcEnd(r);
        DrawArcRecord(v, r, color);
    });
    drawAll(m_s.DrawTexts, 3, DrawTextRecord);
    return count;
}

// The work of the places of one kind before end (kind-relative): their
// number, or with the index the number of candidates, times the kind's
// weight.
std::size_t RecordPass::workBefore(int kind, std::size_t end) const
{
    if (!m_indexed)
        return end * kWeights[kind];
    const std::vector<std::uint64_t>& bits = m_near.bits[kind];
    std::size_t candidates = 0;
    for (std::size_t word = 0; word < end / 64; ++word)
        candidates += std::size_t(std::popcount(bits[word]));
    if (end % 64 != 0)
        candidates += std::size_t(std::popcount(bits[end / 64] & ((std::uint64_t(1) << (end % 64)) - 1)));
    return candidates * kWeights[kind];
}

std::vector<std::size_t> RecordPass::cuts(int parts, std::size_t end) const
{
    end = std::min(end, size());
    if (m_empty || parts < 1)
        return {0, end};
    std::vector<std::size_t> cuts{0};
    // The work up to the start of each kind, then the places where each
    // share of the whole is reached: by place, or by index word.
    std::array<std::size_t, 5> workAt{};
    for (int kind = 0; kind < 4; ++kind) {
        const std::size_t kindEnd = std::clamp(end, m_bases[kind], m_bases[kind + 1]);
        workAt[kind + 1] = workAt[kind] + workBefore(kind, kindEnd - m_bases[kind]);
    }
    const std::size_t total = workAt[4];
    for (int part = 1; part < parts && total > 0; ++part) {
        const std::size_t target = total * std::size_t(part) / std::size_t(parts);
        int kind = 0;
        while (kind < 3 && workAt[kind + 1] <= target)
            ++kind;
        const std::size_t count = std::clamp(end, m_bases[kind], m_bases[kind + 1]) - m_bases[kind];
        const std::size_t weight = kWeights[kind];
        std::size_t place = 0;
        if (!m_indexed) {
            place = std::min(count, (target - workAt[kind] + weight - 1) / weight);
        } else {
            const std::vector<std::uint64_t>& bits = m_near.bits[kind];
            std::size_t work = workAt[kind];
            while (place < count && work < target) {
                work += std::size_t(std::popcount(bits[place / 64])) * weight;
                place += 64;
            }
            place = std::min(place, count);
        }
        const std::size_t cut = m_bases[kind] + place;
        if (cut > cuts.back() && cut < end)
            cuts.push_back(cut);
    }
    cuts.push_back(end);
    return cuts;
}

void RaiseArcEnds(DxfStore& s)
{
    for (TArcBlk& r : s.DrawArcs)
        RaiseArcEnd(r);
}

int DrawDxf(DxfStore& s, const QString& LayerName, const TAcadPoint& Center, TColor BackColor,
            double DrawWidth, double DrawHeight, int PenWidth, platform::Canvas& Canvas,
            QPoint PixCenter, int WidthPx, int HeightPx, double DispScale, int ColorMode,
            bool NoCull, bool Coarse)
{
    return DrawDxf(s, LayerName, Center, BackColor, DrawWidth, DrawHeight, PenWidth, Canvas,
                   PixCenter, WidthPx, HeightPx, DispScale, ColorMode, NoCull, Coarse,
                   DrawThreads::Calling);
}

void DrawLineItem(platform::Canvas& Canvas, QPoint PixCenter, const TAcadPoint& RelStart,
                  double Unit, const TAcadPoint& RelEnd, double XScale, double YScale,
                  double Rotation, TColor Color, int PenWidth, TPenStyle PenStyle)
{
    const QPoint p1 = ViewToPixel(Placed(RelStart, XScale, YScale, Rotation), PixCenter, Unit);
    const QPoint p2 = ViewToPixel(Placed(RelEnd, XScale, YScale, Rotation), PixCenter, Unit);
    DrawPixelLine(Canvas, p1, p2, Color, PenWidth, PenStyle);
}

void DrawArcItem(platform::Canvas& Canvas, QPoint PixCenter, const TAcadPoint& RelCenter,
                 double Unit, double Radius, double StartRad, double EndRad, double XScale,
                 double YScale, double Rotation, TColor Color, int PenWidth, TPenStyle PenStyle)
{
    const TAcadPoint rc = Placed(RelCenter, XScale, YScale, Rotation);
    const double rp = std::rint(Radius / Unit);
    if (!(rp > 0)) {
        const QPoint c = ViewToPixel(rc, PixCenter, Unit);
        Canvas.SetPixel(c.x(), c.y(), Color);
        return;
    }
    double S = StartRad;
    double E = EndRad;
    if (Rotation != 0) {
        S += Rotation;
        E += Rotation;
    }
    if (XScale < 0) {
        const double mirroredS = 3 * std::numbers::pi - E;
        const double mirroredE = 3 * std::numbers::pi - S;
        S = mirroredS;
        E = mirroredE;
        S = ReducedAngle(S);
        E = ReducedAngle(E);
    }
    if (YScale < 0) {
        const double mirroredS = 2 * std::numbers::pi - E;
        const double mirroredE = 2 * std::numbers::pi - S;
        S = mirroredS;
        E = mirroredE;
    }
    const QPoint ps = PolarPixel(rc, S, Radius, PixCenter, Unit);
    // A full circle's ends are one point, worked out once.
    const QPoint pe = std::bit_cast<std::uint64_t>(E) == std::bit_cast<std::uint64_t>(S)
        ? ps
        : PolarPixel(rc, E, Radius, PixCenter, Unit);
    if (E < S)
        E += 2 * std::numbers::pi;
    if (ps == pe && std::abs(E - S) > kDotSweep && std::abs(E - S) <= std::numbers::pi) {
        const QPoint c = ViewToPixel(rc, PixCenter, Unit);
        Canvas.SetPixel(c.x(), c.y(), Color);
        return;
    }
    const QPoint topLeft = ViewToPixel(AcadPoint(rc.X - Radius, rc.Y + Radius), PixCenter, Unit);
    const QPoint bottomRight = ViewToPixel(AcadPoint(rc.X + Radius, rc.Y - Radius), PixCenter, Unit);
    SetPen(Canvas, Color, PenWidth, PenStyle);
    Canvas.Arc(topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y(), ps.x(), ps.y(), pe.x(),
               pe.y());
}

bool BoxInView(const TAcadPoint& BoxMin, const TAcadPoint& BoxMax, const TAcadPoint& Min,
               const TAcadPoint& Max)
{
    const auto box = Outline(BoxMin, BoxMax);
    const auto window = Outline(Min, Max);
    for (int k = 0; k < 4; ++k) {
        if (SidesCross(box[k], box[(k + 1) % 4], window))
            return true;
    }
    return BoxMin.X <= Min.X && BoxMin.Y <= Min.Y && BoxMax.X >= Max.X && BoxMax.Y >= Max.Y;
}

bool LineInView(const TAcadLineBlk& line, const TAcadPoint& Min, const TAcadPoint& Max)
{
    if (Inside(line.st, Min, Max) && Inside(line.ed, Min, Max))
        return true;
    if (ClearlyApart(line.st, line.ed, Min, Max))
        return false;
    const std::array<TAcadPoint, 4> sides{AcadPoint(Min.X, Min.Y), AcadPoint(Min.X, Max.Y),
                                          AcadPoint(Max.X, Max.Y), AcadPoint(Max.X, Min.Y)};
    TAcadPoint hit;
    return SegIntersect(line.st, line.ed, sides[0], sides[1], true, hit)
        || SegIntersect(line.st, line.ed, sides[0], sides[3], true, hit)
        || SegIntersect(line.st, line.ed, sides[2], sides[1], true, hit)
        || SegIntersect(line.st, line.ed, sides[2], sides[3], true, hit);
}

bool CircleInView(const TCircleBlk& circle, const TAcadPoint& Min, const TAcadPoint& Max)
{
    if (Inside(circle.center, Min, Max))
        return true;
    TAcadPoint roundMin, roundMax;
    RoundBox(circle.center, circle.hankei, roundMin, roundMax);
    if (ClearlyApart(roundMin, roundMax, Min, Max))
        return false;
    if (WindowInsideCircle(circle.center, circle.hankei, Min, Max))
        return false;
    TAcadPoint boxMin, boxMax;
    CircleBox(circle.center, circle.hankei, boxMin, boxMax);
    return BoxInView(boxMin, boxMax, Min, Max);
}

bool ArcInView(const TArcBlk& arc, const TAcadPoint& Min, const TAcadPoint& Max)
{
    if (Inside(arc.center, Min, Max))
        return true;
    TAcadPoint roundMin, roundMax;
    RoundBox(arc.center, arc.hankei, roundMin, roundMax);
    if (ClearlyApart(roundMin, roundMax, Min, Max))
        return false;
    const double startRad = arc.st * kDegToRad;
    double endRad = arc.ed * kDegToRad;
    // An end raised by 360 degrees (drawing raises an end below the start) is
    // measured as it was, below the start: the arc's box spans 0 degrees.
    constexpr double kTurn = 2 * std::numbers::pi;
    if (endRad > kTurn && endRad - kTurn < startRad)
        endRad -= kTurn;
    if (Inside(PolarPoint(arc.center, startRad, arc.hankei), Min, Max)
        || Inside(PolarPoint(arc.center, endRad, arc.hankei), Min, Max))
        return true;
    if (WindowInsideCircle(arc.center, arc.hankei, Min, Max))
        return false;
    TAcadPoint boxMin, boxMax;
    ArcBox(arc.center, arc.hankei, startRad, endRad, boxMin, boxMax);
    return BoxInView(boxMin, boxMax, Min, Max);
}

bool TextInView(const TTextBlk& text, const TAcadPoint& Min, const TAcadPoint& Max)
{
    if (Inside(text.pt10, Min, Max))
        return true;
    TAcadPoint lo, hi;
    TextBoxBound(text, lo, hi);
    if (ClearlyApart(lo, hi, Min, Max))
        return false;
    TAcadPoint boxMin, boxMax;
    TextBox(text, boxMin, boxMax);
    return BoxInView(boxMin, boxMax, Min, Max);
}

} // namespace dxf
