#include "dxf/extents.h"

#include "dxf/geometry.h"
#include "dxf/layers.h"
#include "dxf/sidejob.h"
#include "dxf/textdecode.h"

#include <QStringList>

#include <algorithm>
#include <climits>
#include <cmath>
#include <span>

namespace dxf {

namespace {

// Drawings with fewer drawable records are measured on the calling thread
// alone; larger ones on two.
constexpr std::size_t kSplitRecords = 16384;
// The work of an arc against that of a line, circle or text: most arcs lie
// inside the box so far and are passed over, so about the same (measured).
constexpr std::size_t kArcWork = 1;

constexpr double kHalfPi = 3.14159265358979323846 / 2;
constexpr double kPi = 3.14159265358979323846;
constexpr double kThreeHalfPi = 3 * 3.14159265358979323846 / 2;
constexpr double kTwoPi = 2 * 3.14159265358979323846;

void extendBox(const TAcadPoint& P, TAcadPoint& Min, TAcadPoint& Max)
{
    Min.X = std::min(Min.X, P.X);
    Min.Y = std::min(Min.Y, P.Y);
    Max.X = std::max(Max.X, P.X);
    Max.Y = std::max(Max.Y, P.Y);
}

void startBox(const TAcadPoint& P, TAcadPoint& Min, TAcadPoint& Max)
{
    Min.X = Max.X = P.X;
    Min.Y = Max.Y = P.Y;
}

// Running extents: the first box sets them, later ones widen them.
class ExtentsBox {
public:
    void add(const TAcadPoint& boxMin, const TAcadPoint& boxMax)
    {
        if (!finite(boxMin) || !finite(boxMax))
            return;
        if (!any_) {
            startBox(boxMin, min_, max_);
            extendBox(boxMax, min_, max_);
            any_ = true;
        } else {
            extendBox(boxMin, min_, max_);
            extendBox(boxMax, min_, max_);
        }
    }
    bool any() const { return any_; }
    // Widens these extents by those of records that come after the ones
    // measured here: the same bits as measuring them all in one pass, since
    // a bound keeps the first value that reaches it.
    void merge(const ExtentsBox& later)
    {
        if (!later.any_)
            return;
        if (!any_) {
            *this = later;
            return;
        }
        min_.X = std::min(min_.X, later.min_.X);
        min_.Y = std::min(min_.Y, later.min_.Y);
        max_.X = std::max(max_.X, later.max_.X);
        max_.Y = std::max(max_.Y, later.max_.Y);
    }
    // Whether the box of a circle about c of radius r (and so that of any
    // arc of it, whose points are no further from c along X or Y) lies
    // within the extents so far, so that it cannot widen them.
    bool holds(const TAcadPoint& c, double r) const
    {
        const long double reach = std::fabs(r);
        return any_ && c.X - reach >= min_.X && c.X + reach <= max_.X && c.Y - reach >= min_.Y
            && c.Y + reach <= max_.Y;
    }
    TAcadPoint min() const { return AcadPoint(min_.X, min_.Y, 0); }
    TAcadPoint max() const { return AcadPoint(max_.X, max_.Y, 0); }

private:
    static bool finite(const TAcadPoint& p)
    {
        return std::isfinite(static_cast<double>(p.X)) && std::isfinite(static_cast<double>(p.Y));
    }
    bool any_ = false;
    TAcadPoint min_, max_;
};

// Whether a record counts: visible and in model space (its layer's
// visibility is asked apart).
template <class Record>
bool drawnInModelSpace(const Record& r)
{
    return r.code60 == 0 && r.code67 == 0;
}

double textHorizontalOffset(SmallInt code72, double w)
{
    switch (code72) {
    case 1:
    case 4: return -w / 2;
    case 2:
    case 3:
    case 5: return -w;
    default: return 0;
    }
}

// From the anchor up to the top of the text.
double textVerticalOffset(SmallInt code72, SmallInt code73, double h)
{
    switch (code73) {
    case 0: return code72 == 4 ? 0.47 * h : 0.855 * h;
    case 1: return 0.994 * h;
    case 2: return h / 2 - 0.03 * h;
    case 3: return 0.086 * h;
    default: return h;
    }
}

void singleLineTextBox(const TTextBlk& t, const TAcadPoint& anchor, double rot, TAcadPoint& Min,
                       TAcadPoint& Max)
{
    const double h = t.code40;
    const double w = h * t.code41 * 0.855 * static_cast<double>(t.str.size());
    const TAcadPoint offset = RotatePoint(
        AcadPoint(textHorizontalOffset(t.code72, w), textVerticalOffset(t.code72, t.code73, h)), rot);
    const TAcadPoint tl = PointAdd(anchor, AcadPoint(offset.X, offset.Y, 0));
    const TAcadPoint tr = PolarPoint(tl, rot, w);
    const TAcadPoint bl = PolarPoint(tl, rot - kHalfPi, h);
    const TAcadPoint br = PolarPoint(bl, rot, w);
    for (const TAcadPoint* corner : {&tl, &tr, &bl, &br})
        extendBox(*corner, Min, Max);
}

void mtextBox(const TTextBlk& t, const TAcadPoint& anchor, double rot, TAcadPoint& Min,
              TAcadPoint& Max)
{
    QStringList lines;
    const double n = SplitMTextLines(t.str, lines);
    const double w = t.code41;
    const double height = n * t.code40 * t.code44 * 1.86;
    double left = 0, right = w;
    switch (t.code71) {
    case 2:
    case 5:
    case 8: left = -w / 2, right = w / 2; break;
    case 3:
    case 6:
    case 9: left = -w, right = 0; break;
    default: break;
    }
    double bottom = -height, top = 0;
    switch (t.code71) {
    case 4:
    case 5:
    case 6: bottom = -height / 2, top = height / 2; break;
    case 7:
    case 8:
    case 9: bottom = 0, top = height; break;
    default: break;
    }
    for (const TAcadPoint& corner : {AcadPoint(left, bottom), AcadPoint(right, bottom),
                                     AcadPoint(right, top), AcadPoint(left, top)}) {
        const TAcadPoint turned = RotatePoint(corner, rot);
        extendBox(AcadPoint(anchor.X + turned.X, anchor.Y + turned.Y), Min, Max);
    }
}

const TAcadPoint& textBoxAnchor(const TTextBlk& t)
{
    const bool byFirstPoint = t.mtflag || (t.code72 == 0 && t.code73 == 0);
    return byFirstPoint ? t.pt10 : t.pt11;
}

// Reaches below are widened by this factor against the roundings of the box
// routines (a few of double and extended precision).
constexpr double kReachMargin = 1 + 1.0 / (1 << 20);

// At least the number of lines SplitMTextLines finds in text: a line ends at
// a carriage return, at one that ^J, \P or \p becomes, or after a quoted
// field, and each of these holds one of the characters counted.
double mtextLinesBound(const QString& text)
{
    qsizetype ends = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        ends += u == u'\r' || u == u'"' || u == u'^' || u == u'\\';
    }
    return static_cast<double>(ends + 2);
}

// At least how far, along X or along Y, TextBox puts a corner from the
// anchor: the turned offset of the first corner and each side it adds are no
// longer than the width and height they are made of.
double textReach(const TTextBlk& t)
{
    if (!t.mtflag) {
        const double w = t.code40 * t.code41 * 0.855 * static_cast<double>(t.str.size());
        return 2 * (std::fabs(w) + std::fabs(t.code40)) * kReachMargin;
    }
    const double height = mtextLinesBound(t.str) * t.code40 * t.code44 * 1.86;
    return (std::fabs(t.code41) + std::fabs(height)) * kReachMargin;
}

} // namespace

void SegmentBox(const TAcadPoint& A, const TAcadPoint& B, TAcadPoint& Min, TAcadPoint& Max)
{
    startBox(A, Min, Max);
    extendBox(B, Min, Max);
}

void CircleBox(const TAcadPoint& C, double R, TAcadPoint& Min, TAcadPoint& Max)
{
    Min.X = C.X - R;
    Min.Y = C.Y - R;
    Max.X = C.X + R;
    Max.Y = C.Y + R;
}

void ArcBox(const TAcadPoint& C, double R, double S, double E, TAcadPoint& Min, TAcadPoint& Max)
{
    SegmentBox(PolarPoint(C, S, R), PolarPoint(C, E, R), Min, Max);
    if (S < E) {
        if (S == 0 || E == kTwoPi)
            Max.X = C.X + R;
        if (S <= kHalfPi && kHalfPi <= E)
            Max.Y = C.Y + R;
        if (S <= kPi && kPi <= E)
            Min.X = C.X - R;
        if (S <= kThreeHalfPi && kThreeHalfPi <= E)
            Min.Y = C.Y - R;
    } else {
        Max.X = C.X + R;
        if (S <= kHalfPi || E >= kHalfPi)
            Max.Y = C.Y + R;
        if (S <= kPi || E >= kPi)
            Min.X = C.X - R;
        if (S <= kThreeHalfPi || E >= kThreeHalfPi)
            Min.Y = C.Y - R;
    }
}

void TextBox(const TTextBlk& Text, TAcadPoint& Min, TAcadPoint& Max)
{
    const TAcadPoint& anchor = textBoxAnchor(Text);
    startBox(anchor, Min, Max);
    const double rot = Text.code50 * kDegToRad;
    if (Text.mtflag)
        mtextBox(Text, anchor, rot, Min, Max);
    else
        singleLineTextBox(Text, anchor, rot, Min, Max);
}

void TextBoxBound(const TTextBlk& Text, TAcadPoint& Min, TAcadPoint& Max)
{
    const TAcadPoint& anchor = textBoxAnchor(Text);
    const long double reach = textReach(Text);
    Min.X = std::min(anchor.X - reach, Text.pt10.X);
    Min.Y = std::min(anchor.Y - reach, Text.pt10.Y);
    Max.X = std::max(anchor.X + reach, Text.pt10.X);
    Max.Y = std::max(anchor.Y + reach, Text.pt10.Y);
}

namespace {

// The extents from the records that count, on a layer that layerShown(record)
// says is visible (a layer missing from Layers counts as visible).
// layerShown is asked of every line, circle and arc, and of every text when
// everyText is set; otherwise of texts only when they are measured.
template <class LayerShown>
void boxLines(std::span<TAcadLineBlk> lines, LayerShown& layerShown, ExtentsBox& box)
{
    TAcadPoint lo, hi;
    for (TAcadLineBlk& line : lines)
        if (layerShown(line) && drawnInModelSpace(line)) {
            SegmentBox(line.st, line.ed, lo, hi);
            box.add(lo, hi);
        }
}

// The texts that measured says are measured, in the box. measured is asked
// of every text, in order.
template <class Measured>
void boxTexts(DxfStore& s, Measured measured, ExtentsBox& box)
{
    TAcadPoint lo, hi;
    for (TTextBlk& text : s.DrawTexts)
        if (measured(text) && drawnInModelSpace(text)) {
            TextBox(text, lo, hi);
            box.add(lo, hi);
        }
}

// Circles, then arcs. An arc whose circle lies inside the extents so far is
// not measured: it cannot widen them.
template <class LayerShown>
void boxCurves(DxfStore& s, LayerShown& layerShown, ExtentsBox& box)
{
    TAcadPoint lo, hi;
    for (TCircleBlk& circle : s.DrawCircles)
        if (layerShown(circle) && drawnInModelSpace(circle)) {
            CircleBox(circle.center, circle.hankei, lo, hi);
            box.add(lo, hi);
        }
    for (TArcBlk& arc : s.DrawArcs)
        if (layerShown(arc) && drawnInModelSpace(arc) && !box.holds(arc.center, arc.hankei)) {
            ArcBox(arc.center, arc.hankei, arc.st * kDegToRad, arc.ed * kDegToRad, lo, hi);
            box.add(lo, hi);
        }
}

template <class LayerShown>
void calcExtents(DxfStore& s, LayerShown layerShown, bool everyText)
{
    s.ExtMin = TAcadPoint{};
    s.ExtMax = TAcadPoint{};
    ExtentsBox box;
    boxLines(std::span<TAcadLineBlk>(s.DrawLines), layerShown, box);
    boxCurves(s, layerShown, box);
    // Texts only measure a drawing that has nothing else to show.
    const bool measureTexts = !box.any();
    if (measureTexts || everyText)
        boxTexts(s, [&](TTextBlk& text) { return layerShown(text) && measureTexts; }, box);
    if (!box.any())
        return;
    s.ExtMin = box.min();
    s.ExtMax = box.max();
}

} // namespace

void CalcExtents(DxfStore& s)
{
    calcExtents(
        s, [&s](const auto& r) { return LayerVisible(s, r.layer); }, false);
}

void CalcExtentsAndApplyDrawAttributes(DxfStore& s, bool split)
{
    if (!split) {
        DrawAttributes attributes(s);
        calcExtents(
            s, [&](auto& r) { return LayerVisibleAt(s, attributes.apply(r)); }, true);
        return;
    }
    // The calling thread takes the first lines and the texts' attributes; a
    // second thread the other lines, the circles and the arcs, each with its
    // own attribute lookups. The two boxes are merged in record order.
    s.ExtMin = TAcadPoint{};
    s.ExtMax = TAcadPoint{};
    const std::span<TAcadLineBlk> lines(s.DrawLines);
    const std::size_t otherWork =
        s.DrawCircles.size() + kArcWork * s.DrawArcs.size();
    const std::size_t allWork = lines.size() + s.DrawTexts.size() + otherWork;
    const std::size_t firstLines =
        std::min(lines.size(), std::max(allWork / 2, s.DrawTexts.size()) - s.DrawTexts.size());
    ExtentsBox later;
    SideJob second([&s, &later, rest = lines.subspan(firstLines)] {
        DrawAttributes attributes(s);
        auto shown = [&](auto& r) { return LayerVisibleAt(s, attributes.apply(r)); };
        boxLines(rest, shown, later);
        boxCurves(s, shown, later);
    });
    ExtentsBox box;
    {
        DrawAttributes attributes(s);
        auto shown = [&](auto& r) { return LayerVisibleAt(s, attributes.apply(r)); };
        boxLines(lines.first(firstLines), shown, box);
        for (TTextBlk& text : s.DrawTexts)
            attributes.apply(text);
    }
    second.join();
    box.merge(later);
    // Texts only measure a drawing that has nothing else to show.
    if (!box.any())
        boxTexts(s, [&s](const TTextBlk& text) { return LayerVisibleAt(s, text.layindex); }, box);
    if (!box.any())
        return;
    s.ExtMin = box.min();
    s.ExtMax = box.max();
}

void CalcExtentsAndApplyDrawAttributes(DxfStore& s)
{
    const std::size_t records =
        s.DrawLines.size() + s.DrawCircles.size() + s.DrawArcs.size() + s.DrawTexts.size();
    CalcExtentsAndApplyDrawAttributes(s, records >= kSplitRecords);
}

double ViewUnit(double DrawWidth, double DrawHeight, int WidthPx, int HeightPx, double DispScale)
{
    double fit = 1;
    if (DrawWidth > 0 && DrawHeight > 0) {
        if (DrawHeight / DrawWidth > static_cast<double>(HeightPx) / WidthPx)
            fit = DrawHeight / HeightPx;
        else
            fit = DrawWidth / WidthPx;
    }
    return fit / DispScale;
}

TAcadPoint PixelToWorld(const TAcadPoint& Center, int px, int py, int HeightPx, double DrawWidth,
                        double DrawHeight, int WidthPx, double DispScale)
{
    if (DrawWidth <= 0 && DrawHeight <= 0)
        return TAcadPoint{};
    const long double unit = ViewUnit(DrawWidth, DrawHeight, WidthPx, HeightPx, DispScale);
    const long double dx = static_cast<long long>(px) - WidthPx / 2;
    const long double dy = static_cast<long long>(HeightPx) - py - HeightPx / 2;
    return AcadPoint(Center.X + dx * unit, Center.Y + dy * unit, 0);
}

} // namespace dxf
