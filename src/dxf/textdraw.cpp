/*
 * Works out where a string's font cell has to sit so that the text's alignment point falls on its
 * anchor, then draws it. DrawTextItem first settles cell height, character width and angle, and
 * returns before it touches the canvas when one of them is out of range. Offsets are computed in
 * hundredths of a pixel along the text's own axes; placeString turns them, scales them to drawing
 * units and converts the result to a pixel. Plain text takes this path once, MTEXT once per line
 * with the anchor moved between lines. The font must be set before a width is measured, because
 * centring and right alignment depend on it.
 */
#include "textdraw.h"

#include "dxf/extents.h"
#include "dxf/geometry.h"
#include "dxf/textdecode.h"
#include "platform/codepage.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace dxf {

namespace {

// Round to nearest, halves to even, held inside the int range.
int roundHalfEven(double value)
{
    // NaN passes through clamp unchanged, and casting it to int is undefined, so non-finite values
    // are caught first.
    if (!std::isfinite(value))
        return 0;
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. Clamping comes before the cast
    // because an out-of-range cast is undefined.
    return int(std::clamp(std::rint(value), -2147483648.0, 2147483647.0));
}

// Offset from the anchor up to the top of the font cell, in the cell's
// hundredths of a pixel (hc = cell height x 100).
double textCellTop(SmallInt code72, SmallInt code73, double hc)
{
    // For a 20 pixel cell hc is 2000: the offset is 1710 for code73 0, 1988 for 1, 940 for 2 and
    // 172 for 3. With code73 0, code72 4 is centred vertically like code73 2.
    switch (code73) {
    case 0: return code72 == 4 ? hc / 2 - 0.03 * hc : 0.855 * hc;
    case 1: return 0.994 * hc;
    case 2: return hc / 2 - 0.03 * hc;
    case 3: return 0.086 * hc;
    default: return hc;
    }
}

double mtextCellTop(SmallInt code71, double hc)
{
    // Codes run in rows of three: 4 to 6 are centred, 7 to 9 sit on the baseline, and whatever is
    // left hangs from the top.
    if (code71 >= 4 && code71 <= 6)
        return hc / 2 - 0.03 * hc;
    if (code71 >= 7 && code71 <= 9)
        return 0.855 * hc;
    return 0.086 * hc;
}

// Offset from the anchor to the left end of a string wt wide.
double textLeft(SmallInt code72, double wt)
{
    if (code72 == 1 || code72 == 4)
        return -wt / 2;
    if (code72 == 2)
        return -wt;
    return 0;
}

double mtextLeft(SmallInt code71, double wt)
{
    // The column repeats every three codes, so 2, 5 and 8 are centred and 3, 6 and 9 end at the
    // anchor.
    if (code71 == 2 || code71 == 5 || code71 == 8)
        return -wt / 2;
    if (code71 == 3 || code71 == 6 || code71 == 9)
        return -wt;
    return 0;
}

// Draws one string with the top-left corner of its cell at anchor + the
// offset (hundredths of a pixel, text axes) turned by angleDeg.
void placeString(platform::Canvas& canvas, QPoint pixCenter, double unit, const TAcadPoint& anchor,
                 double offsetX, double offsetY, double angleDeg, const QString& text)
{
    const TAcadPoint offset = RotatePoint(AcadPoint(offsetX, offsetY), angleDeg * kDegToRad);
    // Dividing by 100 gives pixels and multiplying by unit gives drawing units: 1710 at unit 0.5
    // becomes 8.55.
    const TAcadPoint at = AcadPoint(anchor.X + offset.X / 100 * unit,
                                    anchor.Y + offset.Y / 100 * unit, anchor.Z);
    const QPoint pixel = ViewToPixel(at, pixCenter, unit);
    canvas.TextOut(pixel.x(), pixel.y(), text);
}

// Average character width of the font in pixels.
int characterWidth(const QString& text, double m, double unit, const TAcadPoint& relPt10,
                   const TAcadPoint& relPt11, SmallInt code72, double code41, bool mtflag)
{
    if (mtflag)
        return roundHalfEven(m * 0.51 * 0.8 * 0.75);
    if (code72 == 5) {
        // Fit text shares the distance between its two points among its CP932 bytes, so a
        // double-byte character counts twice. With 100 units at unit 0.5 and 10 bytes the width is
        // 200 * 0.8 / 10 = 16. Without bytes -1 avoids the division and tells the caller to draw
        // nothing.
        const qsizetype bytes = platform::encodeText(text, "CP932").size();
        if (bytes == 0)
            return -1;
        return roundHalfEven(double(PointDist(relPt10, relPt11)) / unit * 0.8 / double(bytes));
    }
    return roundHalfEven(m * 0.51 * code41 * 0.75);
}

// The font size in pixels before rounding.
double fontSize(double code40, double unit) { return code40 / unit * 1.3; }

} // namespace

int TextCellHeight(double code40, double Unit)
{
    // Written as a negation so that NaN is refused along with zero and negative units.
    if (!(Unit > 0))
        return 0;
    const double m = fontSize(code40, Unit);
    if (!std::isfinite(m) || !(m < kLargestTextCell))
        return 0;
    // Height 2.5 at unit 0.5 gives 6.5, which rounds to a cell of 6.
    const int cell = roundHalfEven(m);
    return cell > 1 ? cell : 0;
}

void DrawTextItem(platform::Canvas& Canvas, QPoint PixCenter, const QString& Text, double Unit,
                  const TAcadPoint& RelPt10, const TAcadPoint& RelPt11, SmallInt code72,
                  SmallInt code73, double code40, double code41, double code50, double code44,
                  double /*XScale*/, double /*YScale*/, double Rotation, TColor Color,
                  SmallInt code71, bool mtflag, const TAcadPoint& pt11)
{
    const int cell = TextCellHeight(code40, Unit);
    if (cell == 0)
        return;
    const bool mtextTurned = pt11.X != 0 || pt11.Y != 0;
    double theta = 0;
    TAcadPoint anchor = RelPt10;
    if (mtflag) {
        if (mtextTurned)
            theta = double(PointAngle(AcadPoint(0, 0, 0), pt11)) * kRadToDeg;
    } else {
        theta = code50;
        // These alignments start at the first point; the others are placed by the second one.
        const bool leftBaseline = (code72 == 0 || code72 == 3 || code72 == 5) && code73 == 0;
        if (!leftBaseline)
            anchor = RelPt11;
    }

    const double m = fontSize(code40, Unit);
    const int width = characterWidth(Text, m, Unit, RelPt10, RelPt11, code72, code41, mtflag);
    if (width < 0 || width > kLargestTextCell)
        return;

    const double angle = theta + Rotation;
    // The font takes its angle in tenths of a degree, so 30 degrees become 300.
    const double escapement = (mtflag && !mtextTurned) ? 0 : angle * 10;
    if (!std::isfinite(escapement) || std::abs(escapement) > 1e9)
        return;
    const platform::LogicalFont previous = Canvas.font();
    Canvas.setFont({previous.Name, cell, std::abs(width), roundHalfEven(escapement)});
    Canvas.setFontColor(Color);
    Canvas.setBrushStyle(platform::BrushStyle::Clear);

    const double hc = cell * 100.0;
    if (!mtflag) {
        const double wt = Canvas.TextWidth(Text) * 100.0;
        placeString(Canvas, PixCenter, Unit, anchor, textLeft(code72, wt),
                    textCellTop(code72, code73, hc), angle, Text);
    } else {
        QStringList lines;
        const int n = SplitMTextLines(Text, lines);
        // The line pitch is in drawing units: height 2.5 with code44 1 gives 4.25.
        const double pitch = code40 * 1.7 * code44;
        const double phi = angle * kDegToRad;
        double lift = 0;
        // The first line is raised so that the whole block is aligned, not just that line: three
        // lines go up by one pitch when centred and by two when bottom aligned.
        if (n > 1 && code71 >= 4 && code71 <= 6)
            lift = (n - 1) * pitch / 2;
        else if (n > 1 && code71 >= 7 && code71 <= 9)
            lift = (n - 1) * pitch;
        // The text's upward direction is (-sin, cos) of its angle. The loop steps the opposite
        // way, so lines stay stacked at right angles to turned text.
        anchor.X -= lift * std::sin(phi);
        anchor.Y += lift * std::cos(phi);
        for (const QString& line : lines) {
            // Format codes are removed before measuring, so the width is that of the characters
            // drawn.
            const QString plain = StripMTextFormat(line);
            const double wt = std::rint(Canvas.TextWidth(plain) * 100.0);
            placeString(Canvas, PixCenter, Unit, anchor, mtextLeft(code71, wt),
                        mtextCellTop(code71, hc), angle, plain);
            anchor.X += pitch * std::sin(phi);
            anchor.Y -= pitch * std::cos(phi);
        }
    }
    Canvas.setFont(previous);
}

} // namespace dxf
