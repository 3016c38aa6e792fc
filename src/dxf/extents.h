#pragma once
// Drawing extents and the view mapping.
//
// A view is a world centre, a world width and height to fit (DrawWidth,
// DrawHeight), a zoom factor DispScale (1 = fit exactly) and a bitmap of
// WidthPx x HeightPx pixels with the centre drawn at PixCenter. From these
// ViewUnit gives the world units per pixel that the renderer, the viewer's
// mouse handling and the thumbnail builder all share. World Y points up,
// pixel y down.
#include "dxf/store.h"

#include <QPoint>

#include <climits>
#include <cmath>

namespace dxf {

// ExtMin / ExtMax of the store from its visible lines, circles and arcs, or,
// when none is visible, from its visible texts; both (0, 0, 0) when nothing
// is visible. Z is always 0. Records at non-finite coordinates (overflowed
// arithmetic) are left out, so the extents stay finite.
void CalcExtents(DxfStore& s);
// CalcExtents and ApplyDrawAttributes (dxf/layers.h) in one pass over the
// drawable records, each record's layer looked up once.
// Large drawings are done on two threads (see the overload).
void CalcExtentsAndApplyDrawAttributes(DxfStore& s);
// The same on the calling thread alone, or split over two threads when
// split: the records and extents come out the same to the bit either way.
void CalcExtentsAndApplyDrawAttributes(DxfStore& s, bool split);

// Plane boxes; only X and Y of Min and Max are written.
void SegmentBox(const TAcadPoint& A, const TAcadPoint& B, TAcadPoint& Min, TAcadPoint& Max);
void CircleBox(const TAcadPoint& C, double R, TAcadPoint& Min, TAcadPoint& Max);
// Arc counter-clockwise from S to E (radians, not normalised); S >= E passes
// angle 0, and S = E gives the whole circle's box.
void ArcBox(const TAcadPoint& C, double R, double S, double E, TAcadPoint& Min, TAcadPoint& Max);
// Estimated box of a TEXT or MTEXT record; the anchor is always inside.
void TextBox(const TTextBlk& Text, TAcadPoint& Min, TAcadPoint& Max);
// A box around TextBox's box and pt10, found without trigonometry or line
// splitting (for the cull tests); coordinates NaN or infinite where the
// record's sizes are.
void TextBoxBound(const TTextBlk& Text, TAcadPoint& Min, TAcadPoint& Max);

// World units per pixel for the view.
double ViewUnit(double DrawWidth, double DrawHeight, int WidthPx, int HeightPx, double DispScale);
// (P.X - C.X, P.Y - C.Y, P.Z). Inline: the renderer makes every point of a
// redraw view-relative.
inline TAcadPoint ViewRelative(const TAcadPoint& P, const TAcadPoint& C)
{
    return TAcadPoint{P.X - C.X, P.Y - C.Y, P.Z};
}
// Pixel of a view-relative point: PixCenter + (Round(Q.X / U), Round(-Q.Y / U)),
// halves to even. A coordinate that would not fit 32 bits (extreme zoom) is
// clamped to the nearest 32-bit value; a non-finite one gives PixCenter's.
// Inline: every point of a redraw is mapped.
namespace detail {
// centre + rint(offset) (halves to even) clamped to the int range; NaN gives
// centre. Below 2^62, adding and taking away 1.5 * 2^63 rounds exactly as
// rint does in the default rounding mode (the sum lies where a unit is the
// precision of a long double), without rint's cost or a branch on the sign,
// and the sum with centre stays exact; beyond it the result is clamped
// either way.
inline int clampedPixel(int centre, long double offset)
{
    constexpr long double kShift = 0x3p62L;
    if (std::fabs(offset) < 0x1p62L) {
        const long double value = centre + (offset + kShift - kShift);
        if (value >= static_cast<long double>(INT_MAX))
            return INT_MAX;
        if (value <= static_cast<long double>(INT_MIN))
            return INT_MIN;
        // Integral and within the int range, so exact as a double; converting
        // that is cheaper than an extended-precision conversion.
        return static_cast<int>(static_cast<double>(value));
    }
    if (std::isnan(offset))
        return centre;
    return offset > 0 ? INT_MAX : INT_MIN;
}
} // namespace detail
inline QPoint ViewToPixel(const TAcadPoint& Q, QPoint PixCenter, double U)
{
    return QPoint(detail::clampedPixel(PixCenter.x(), Q.X / U),
                  detail::clampedPixel(PixCenter.y(), -Q.Y / U));
}
// World point under pixel (px, py); (0, 0, 0) when the view has neither a
// width nor a height. For an odd HeightPx the centre row maps one unit above
// the centre.
TAcadPoint PixelToWorld(const TAcadPoint& Center, int px, int py, int HeightPx, double DrawWidth,
                        double DrawHeight, int WidthPx, double DispScale);

} // namespace dxf
