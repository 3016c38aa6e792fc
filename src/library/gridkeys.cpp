/*
 * Computes the drawing index a key leads to from the grid's position alone, changing no state. The
 * start is the framed drawing, else the current one if it is on the page, else the page's first.
 */
#include "gridkeys.h"

#include <algorithm>

namespace library {

std::optional<int> gridKeyTarget(GridKey key, const GridPlace& place)
{
    const int count = place.count;
    const int top = place.pageTop;
    // A slot can be framed yet empty on a short last page: with 32 drawings, top 30 and slot 5
    // point at 35, which counts as no frame.
    const int framed = place.keySlot >= 0 && place.keySlot < kPageSize && top + place.keySlot < count
                           ? top + place.keySlot
                           : -1;
    const bool chosenShown = place.chosen >= top && place.chosen < top + kPageSize;
    const int from = framed >= 0 ? framed : (chosenShown ? place.chosen : top);
    const int keySlot = std::max(place.keySlot, 0);
    int target = -1;
    switch (key) {
    case GridKey::PageDown:
        if (top + kPageSize >= count)
            return std::nullopt;
        // With 40 drawings, slot 20 of the first page would lead to 50 and is held at 39.
        target = std::min(top + kPageSize + keySlot, count - 1);
        break;
    case GridKey::PageUp:
        if (top < kPageSize)
            return std::nullopt;
        target = top - kPageSize + keySlot;
        break;
    case GridKey::Home:
        target = 0;
        break;
    case GridKey::End:
        target = count - 1;
        break;
    case GridKey::Left:
        // Without a frame the arrow only frames the start. With one it may cross pages, as indexes
        // run through the whole list.
        target = framed >= 0 ? std::max(from - 1, 0) : from;
        break;
    case GridKey::Right:
        target = framed >= 0 ? std::min(from + 1, count - 1) : from;
        break;
    case GridKey::Up:
        target = framed >= 0 && from - kGridColumns >= 0 ? from - kGridColumns : from;
        break;
    case GridKey::Down:
        target = framed >= 0 && from + kGridColumns < count ? from + kGridColumns : from;
        break;
    }
    // In an empty folder Home gives 0 and End gives -1; both are refused here.
    if (target < 0 || target >= count)
        return std::nullopt;
    return target;
}

} // namespace library
