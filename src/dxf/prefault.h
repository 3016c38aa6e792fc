#pragma once
// Memory made ready before it is written. The arrays that preparation
// enlarges to their final size are new memory, and the first write to each
// page of it stops the writing thread while the system supplies the page;
// asking for the pages of the spare room in advance, from a second thread,
// takes that work off the thread that fills the array. Asking changes no
// byte of the memory, so it may run while the array is being filled.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace dxf {

// Asks the system for the pages wholly inside [begin, end) now; nothing where
// it cannot. The memory must stay allocated while this runs.
void PrefaultPages(const void* begin, const void* end) noexcept;

// The spare room of an array (past its records, up to its capacity) as it
// stands when taken: the array itself may then be filled on another thread
// while the pages are asked for, as long as it is not enlarged or freed.
struct SpareRoom {
    const void* begin = nullptr;
    const void* end = nullptr;

    template <class T>
    static SpareRoom of(const std::vector<T>& array) noexcept
    {
        return {array.data() + array.size(), array.data() + array.capacity()};
    }
    // Only the room of the next `count` records.
    template <class T>
    static SpareRoom of(const std::vector<T>& array, std::size_t count) noexcept
    {
        const std::size_t spare = array.capacity() - array.size();
        return {array.data() + array.size(), array.data() + array.size() + std::min(count, spare)};
    }
    std::size_t bytes() const noexcept
    {
        return std::size_t(static_cast<const char*>(end) - static_cast<const char*>(begin));
    }
    void prefault() const noexcept { PrefaultPages(begin, end); }
};

} // namespace dxf
