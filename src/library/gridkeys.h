#pragma once
// The keys of the thumbnail grid over the drawings of a folder, as plain
// arithmetic: pages of 30 slots, 6 columns by 5 rows. The arrow keys move a
// framed slot (onto the next or the previous page at a page's ends), Page
// Up/Down move a page keeping the framed slot's place, Home and End go to
// the first and the last drawing.
#include "library/paging.h"

#include <optional>

namespace library {

constexpr int kGridColumns = 6;
constexpr int kGridRows = kPageSize / kGridColumns;

enum class GridKey { Left, Right, Up, Down, PageUp, PageDown, Home, End };

// Where the grid stands.
struct GridPlace {
    int count = 0;    // drawings listed
    int pageTop = 0;  // index of the page's first drawing
    int keySlot = -1; // the framed slot (0..29); -1 when none
    int chosen = -1;  // the current drawing (chosen or pointed at); -1 when none
};

// The drawing a key makes current (and frames); nothing when the key moves
// nowhere. Without a framed drawing the first arrow key frames the current
// drawing when it is on the page, else the page's first.
std::optional<int> gridKeyTarget(GridKey key, const GridPlace& place);

} // namespace library
