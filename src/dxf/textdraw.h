#pragma once
// Drawing of one TEXT, ATTRIB or MTEXT record: a font sized from the text
// height and the view unit, turned by the text's angle, placed so that the
// text's alignment point lands where the drawing puts it. MTEXT is drawn line
// by line.
#include "dxf/store.h"
#include "platform/canvas.h"

#include <QPoint>

namespace dxf {

// Cells (or character widths) above this many pixels are not drawn: such a text covers the screen
// many times over, and its font would cost memory without bound.
inline constexpr int kLargestTextCell = 16384;

// The font cell height in pixels of a text of height code40 at Unit, or 0
// when the text is not drawn (a cell under two pixels, or too large).
int TextCellHeight(double code40, double Unit);

// Draws Text (the record's display string) for the view given by PixCenter
// and Unit. RelPt10 and RelPt11 are the view-relative points of the record,
// pt11 the record's own (for MTEXT the direction of its X axis). Rotation is
// the view rotation in degrees, added to the text's own. XScale and YScale
// are accepted for the callers' sake and not used. Texts whose cell is under
// two pixels, and fit texts without characters, draw nothing. The canvas's
// font is given back as it was.
void DrawTextItem(platform::Canvas& Canvas, QPoint PixCenter, const QString& Text, double Unit,
                  const TAcadPoint& RelPt10, const TAcadPoint& RelPt11, SmallInt code72,
                  SmallInt code73, double code40, double code41, double code50, double code44,
                  double XScale, double YScale, double Rotation, TColor Color, SmallInt code71,
                  bool mtflag, const TAcadPoint& pt11);

} // namespace dxf
