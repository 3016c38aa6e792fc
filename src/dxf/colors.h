#pragma once
// Colours and pen styles: the AutoCAD Color Index palette, a contrast colour
// for text on a coloured background, and linetype names to pen styles.
#include "dxf/store.h"

namespace dxf {

// The palette colour of |n|; 0, 255 and numbers above 255 are white.
TColor AciToColor(Integer n);

// One sRGB channel (0..255) in linear light (0..1).
double LinearChannel(int c);

// Relative luminance of an sRGB colour.
double RelativeLuminance(int r, int g, int b);

// The palette colour (numbers 0 to 256) whose luminance differs most from c;
// on a tie the lower number wins.
TColor ContrastColor(TColor c);

// The pen style of a linetype name, by its (upper-cased) prefix.
TPenStyle LinetypeToPenStyle(const QString& name);

} // namespace dxf
