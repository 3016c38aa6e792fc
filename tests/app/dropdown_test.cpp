// The width and place of an opened drop-down list.
#include "app/dropdown.h"

#include <gtest/gtest.h>

namespace {

TEST(DropDown, WidthMarginScrollBarAndShift)
{
    // 600 pixels at 100 %, the window at 1500 on a 1920 screen: 610 wide, moved left.
    EXPECT_EQ(dropDownWidth(600, 100, 3, 16, 17), 610);
    EXPECT_TRUE(dropDownNeedsShift(610, 1920, 1500));
    EXPECT_EQ(shiftedListLeft(1501, 200, 610), 1501 + 200 - 610);
    EXPECT_FALSE(dropDownNeedsShift(420, 1920, 1500));
    EXPECT_TRUE(dropDownNeedsShift(421, 1920, 1500));
    // Exactly 16 items: no scroll bar; 17: one.
    EXPECT_EQ(dropDownWidth(100, 100, 16, 16, 17), 110);
    EXPECT_EQ(dropDownWidth(100, 100, 17, 16, 17), 127);
    // The margin scales and truncates: 125 % gives 12, 150 % gives 15.
    EXPECT_EQ(dropDownWidth(0, 125, 0, 16, 17), 12);
    EXPECT_EQ(dropDownWidth(0, 150, 0, 16, 17), 15);
}

} // namespace
