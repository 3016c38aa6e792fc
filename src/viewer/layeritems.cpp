/*
 * Scales a list item's inset to the monitor and picks its fill, both without state.
 */
#include "layeritems.h"

#include <cmath>

namespace viewer {

int LayerItemInset(int dispScale)
{
    if (dispScale <= 0)
        return 1;
    // 250 gives 2.5, rounded to 2; 40 gives 0, raised to 1.
    const int inset = int(std::nearbyint(dispScale / 100.0));
    return inset == 0 ? 1 : inset;
}

dxf::TColor LayerItemFill(dxf::TColor layerColor)
{
    return layerColor == 0xFFFFFF ? 0 : layerColor;
}

} // namespace viewer
