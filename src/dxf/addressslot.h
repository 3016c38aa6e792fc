#pragma once
// Slots of small caches keyed by the address of a string's characters: the
// records of a drawing share one copy of each name, so a name is known again
// by its address without hashing its characters.
#include <QString>

#include <cstddef>
#include <cstdint>

namespace dxf {

// A slot among count (a power of two) for an address; every bit of the
// address counts, since characters are allocated at multiples of 16 bytes.
inline size_t slotOfAddress(const void* address, size_t count)
{
    const std::uint64_t mixed =
        std::uint64_t(reinterpret_cast<std::uintptr_t>(address)) * 0x9E3779B97F4A7C15ull;
    return size_t(mixed >> 32) & (count - 1);
}

// Whether a and b share their characters (and so are equal).
inline bool sameData(const QString& a, const QString& b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

} // namespace dxf
