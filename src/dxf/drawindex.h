#pragma once
// Where the drawable records lie, so that a zoomed view visits only the
// records near its window. Every record of DrawLines, DrawCircles, DrawArcs
// and DrawTexts goes into one cell of a pyramid of square grids: the finest
// level whose cells are at least twice as large as the record's box. A
// window then asks each level for the cells it touches, widened by one cell
// and by a margin far larger than the cull tests' own tolerance, so that
// every record whose cull test could pass is among the answers; records with
// coordinates beyond a double's range are always among them.
//
// The index answers for the arrays it was built from: the store keeps it
// beside them and the renderer rebuilds it when their addresses, sizes or
// sampled coordinates no longer match.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dxf {

class DxfStore;
struct TAcadPoint;

// One bit per record of each of the four arrays, in array order.
struct DrawCandidates {
    std::vector<std::uint64_t> bits[4]; // lines, circles, arcs, texts
};

class DrawIndex {
public:
    // Whether the index holds the records of s as they are now.
    bool matches(const DxfStore& s) const;
    void build(const DxfStore& s);
    // The same, given up (the index left empty, false) soon after stop is
    // set; another thread may set it. Only reads s, so that it can run on a
    // thread of its own while s is drawn elsewhere.
    bool build(const DxfStore& s, const std::atomic<bool>& stop);
    void clear() { *this = DrawIndex(); }

    // Sets out's bits of every record that may show in the window Min-Max.
    void query(const TAcadPoint& Min, const TAcadPoint& Max, DrawCandidates& out) const;

private:
    struct Level {
        int side = 1;            // cells per row
        double cell = 1;         // cell size in drawing units
        std::uint32_t first = 0; // number of its first cell
    };
    struct Print {
        const void* data = nullptr;
        std::size_t size = 0;
        std::uint64_t sample = 0;
        bool operator==(const Print&) const = default;
    };
    static Print printOf(const DxfStore& s, int kind);

    Print prints_[4];
    bool built_ = false;
    double loX_ = 0, loY_ = 0, hiX_ = 0, hiY_ = 0; // bounds of every box
    double minX_ = 0, minY_ = 0, size_ = 1; // the square the levels divide
    double reach_ = 0;                      // largest coordinate of any box
    std::vector<Level> levels_;
    std::vector<std::uint32_t> starts_;     // first entry of each cell, and the end
    std::vector<std::uint32_t> entries_;    // kind << 30 | record, by cell
    std::vector<std::uint32_t> always_;     // records never left out
};

} // namespace dxf
