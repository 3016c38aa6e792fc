/*
 * Checks which drawing a key press leads to in a paged grid, given only the key and a GridPlace.
 * Each KeyCase is run through gridKeyTarget by one parameterised test, with no window or state
 * between cases. The numbers rest on pages of 30 slots in rows of 6.
 */
#include "library/gridkeys.h"

#include <gtest/gtest.h>

using library::GridKey;
using library::GridPlace;

namespace {

struct KeyCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the table.
    const char* name;
    GridKey key;
    // keySlot counts from pageTop, so slot 9 on the page starting at 60 is drawing 69; -1 means no
    // frame. chosen is an index into the whole list, or -1.
    GridPlace place;          // count, pageTop, keySlot, chosen
    // Empty when the key does nothing. An arrow stopped at an edge gives the current index
    // instead.
    std::optional<int> target;
};

class GridKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(GridKeys, MovesToTheDrawing)
{
    EXPECT_EQ(library::gridKeyTarget(GetParam().key, GetParam().place), GetParam().target);
}

// Down from 26 gives 26 + 6 = 32, on the next page. PageDown from slot 20 of the page at 30 would
// give 80, so with 62 drawings it takes the last, 61. Slot 7 of the page at 60 is 67, past those
// 62, so it counts as unframed and the arrow frames the chosen 61.
INSTANTIATE_TEST_SUITE_P(
    Keys, GridKeys,
    testing::Values(
        // The first arrow key frames a drawing without moving.
        KeyCase{"first_arrow_frames_the_chosen_drawing", GridKey::Right, {70, 30, -1, 37}, 37},
        KeyCase{"first_arrow_frames_the_page_top_when_chosen_is_elsewhere", GridKey::Down, {70, 30, -1, 5}, 30},
        KeyCase{"first_arrow_without_a_current_drawing", GridKey::Left, {70, 0, -1, -1}, 0},
        // Arrows from a framed slot.
        KeyCase{"right", GridKey::Right, {70, 0, 3, 3}, 4},
        KeyCase{"right_off_the_page_end_goes_to_the_next_page", GridKey::Right, {70, 0, 29, 29}, 30},
        KeyCase{"right_at_the_last_drawing_stays", GridKey::Right, {70, 60, 9, 69}, 69},
        KeyCase{"left_off_the_page_start_goes_to_the_page_before", GridKey::Left, {70, 30, 0, 30}, 29},
        KeyCase{"left_at_the_first_drawing_stays", GridKey::Left, {70, 0, 0, 0}, 0},
        KeyCase{"up_a_row", GridKey::Up, {70, 0, 8, 8}, 2},
        KeyCase{"up_from_the_first_row_goes_to_the_page_before", GridKey::Up, {70, 30, 2, 32}, 26},
        KeyCase{"up_in_the_first_row_of_the_list_stays", GridKey::Up, {70, 0, 4, 4}, 4},
        KeyCase{"down_a_row", GridKey::Down, {70, 0, 2, 2}, 8},
        KeyCase{"down_past_the_last_drawing_stays", GridKey::Down, {70, 60, 5, 65}, 65},
        KeyCase{"down_from_the_last_row_goes_to_the_next_page", GridKey::Down, {70, 0, 26, 26}, 32},
        KeyCase{"the_frame_on_an_empty_slot_counts_as_none", GridKey::Right, {62, 60, 7, 61}, 61},
        // Pages keep the framed slot's place.
        KeyCase{"page_down_keeps_the_slot", GridKey::PageDown, {100, 0, 7, 7}, 37},
        KeyCase{"page_down_without_frame_goes_to_the_page_top", GridKey::PageDown, {100, 0, -1, 12}, 30},
        KeyCase{"page_down_onto_a_short_page_takes_its_last", GridKey::PageDown, {62, 30, 20, 50}, 61},
        KeyCase{"page_down_on_the_last_page_does_nothing", GridKey::PageDown, {62, 60, 0, 60}, std::nullopt},
        KeyCase{"page_up_keeps_the_slot", GridKey::PageUp, {100, 60, 4, 64}, 34},
        KeyCase{"page_up_on_the_first_page_does_nothing", GridKey::PageUp, {100, 0, 4, 4}, std::nullopt},
        KeyCase{"home", GridKey::Home, {100, 60, 4, 64}, 0},
        KeyCase{"end", GridKey::End, {100, 0, 4, 4}, 99},
        // Nothing listed: no key moves.
        KeyCase{"home_of_nothing", GridKey::Home, {0, 0, -1, -1}, std::nullopt},
        KeyCase{"end_of_nothing", GridKey::End, {0, 0, -1, -1}, std::nullopt},
        KeyCase{"arrow_over_nothing", GridKey::Down, {0, 0, -1, -1}, std::nullopt}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

} // namespace
