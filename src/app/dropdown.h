#pragma once
// The width of an opened drop-down list and where a too-wide list goes.

// The list width: the widest item plus a margin of trunc(scale x 10 / 100),
// plus a scroll bar when there are more items than rows.
int dropDownWidth(int widestItem, int scalePercent, int itemCount, int rows, int scrollBarWidth);

// True when a list of width w, opened at a window left edge of windowLeft,
// would run past the right of a screen screenWidth wide.
bool dropDownNeedsShift(int width, int screenWidth, int windowLeft);

// The left of a list listWidth wide whose right edge meets the right edge of
// a combo box at comboLeft, comboWidth wide.
int shiftedListLeft(int comboLeft, int comboWidth, int listWidth);
