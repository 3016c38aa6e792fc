#pragma once
// How the viewer's layer list paints an item: the inset of the coloured
// rectangle on a scaled monitor and the colour it is filled with.
#include "dxf/store.h"

namespace viewer {

// Inset in pixels: the monitor scale in percent / 100 rounded (halves to
// even), at least 1; 1 when the scale is unknown (0).
int LayerItemInset(int dispScale);

// The fill of a layer item: the layer's colour, but black for white so that
// the list stays dark.
dxf::TColor LayerItemFill(dxf::TColor layerColor);

} // namespace viewer
