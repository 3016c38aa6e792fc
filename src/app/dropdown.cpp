/*
 * Does the arithmetic for sizing an opened drop-down list and shifting it left.
 */
#include "dropdown.h"

int dropDownWidth(int widestItem, int scalePercent, int itemCount, int rows, int scrollBarWidth)
{
    // Integer division truncates: a scale of 125 adds 12.
    int width = widestItem + scalePercent * 10 / 100;
    if (itemCount > rows)
        width += scrollBarWidth;
    return width;
}

bool dropDownNeedsShift(int width, int screenWidth, int windowLeft)
{
    return width > screenWidth - windowLeft;
}

int shiftedListLeft(int comboLeft, int comboWidth, int listWidth)
{
    return comboLeft + comboWidth - listWidth;
}
