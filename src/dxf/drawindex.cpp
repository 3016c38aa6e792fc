#include "dxf/drawindex.h"

#include "dxf/extents.h"
#include "dxf/store.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace dxf {

namespace {

constexpr int kKindShift = 30;
constexpr std::uint32_t kRecordMask = (1u << kKindShift) - 1;
constexpr int kFinestLevel = 10;

// A record's box in doubles that hold the long double one.
struct Box {
    double loX, loY, hiX, hiY;
};

double below(long double v)
{
    double d = static_cast<double>(v);
    if (static_cast<long double>(d) > v)
        d = std::nextafter(d, -std::numeric_limits<double>::infinity());
    return d;
}

double above(long double v)
{
    double d = static_cast<double>(v);
    if (static_cast<long double>(d) < v)
        d = std::nextafter(d, std::numeric_limits<double>::infinity());
    return d;
}

bool representable(long double v) { return std::fabs(v) <= static_cast<long double>(DBL_MAX); }

// The box from corner A to corner B, false when a coordinate is not finite
// or beyond a double's range.
bool boxOf(long double ax, long double ay, long double bx, long double by, Box& box)
{
    if (!(representable(ax) && representable(ay) && representable(bx) && representable(by)))
        return false;
    box = Box{below(std::min(ax, bx)), below(std::min(ay, by)), above(std::max(ax, bx)),
              above(std::max(ay, by))};
    return std::isfinite(box.loX) && std::isfinite(box.loY) && std::isfinite(box.hiX)
        && std::isfinite(box.hiY);
}

// The rectangles the cull tests measure each record by: a line's end
// points, the square about a circle or arc, a text's bound with its
// insertion point.
bool boxOf(const TAcadLineBlk& r, Box& box) { return boxOf(r.st.X, r.st.Y, r.ed.X, r.ed.Y, box); }

bool roundBoxOf(const TAcadPoint& c, double radius, Box& box)
{
    const long double reach = std::fabs(static_cast<long double>(radius));
    return boxOf(c.X - reach, c.Y - reach, c.X + reach, c.Y + reach, box);
}

bool boxOf(const TCircleBlk& r, Box& box) { return roundBoxOf(r.center, r.hankei, box); }
bool boxOf(const TArcBlk& r, Box& box) { return roundBoxOf(r.center, r.hankei, box); }

bool boxOf(const TTextBlk& r, Box& box)
{
    TAcadPoint lo, hi;
    TextBoxBound(r, lo, hi);
    return boxOf(lo.X, lo.Y, hi.X, hi.Y, box);
}

// Calls f(kind, array) for the four drawable arrays.
template <class F>
void forEachKind(const DxfStore& s, F&& f)
{
    f(0, s.DrawLines);
    f(1, s.DrawCircles);
    f(2, s.DrawArcs);
    f(3, s.DrawTexts);
}

long double sampleOf(const TAcadLineBlk& r) { return r.st.X + r.ed.Y; }
long double sampleOf(const TCircleBlk& r) { return r.center.X + r.center.Y + r.hankei; }
long double sampleOf(const TArcBlk& r) { return r.center.X + r.center.Y + r.hankei; }
long double sampleOf(const TTextBlk& r) { return r.pt10.X + r.pt11.Y + r.code40; }

// A cell coordinate of the value v on a level, within 0 .. side - 1.
long long cellOf(double v, double origin, double cell, int side)
{
    const double c = std::floor((v - origin) / cell);
    if (!(c > 0))
        return 0;
    return c >= side - 1 ? side - 1 : static_cast<long long>(c);
}

} // namespace

DrawIndex::Print DrawIndex::printOf(const DxfStore& s, int kind)
{
    Print print;
    forEachKind(s, [&](int k, const auto& array) {
        if (k != kind)
            return;
        print.data = array.data();
        print.size = array.size();
        if (!array.empty()) {
            const double sample = static_cast<double>(sampleOf(array.front()) + sampleOf(array.back())
                                                      + sampleOf(array[array.size() / 2]));
            std::memcpy(&print.sample, &sample, sizeof sample);
        }
    });
    return print;
}

bool DrawIndex::matches(const DxfStore& s) const
{
    if (!built_)
        return false;
    for (int kind = 0; kind < 4; ++kind)
        if (!(printOf(s, kind) == prints_[kind]))
            return false;
    return true;
}

// Calls f(id, box) for every record whose box is made of finite doubles and
// always(id) for the others; id is kind << 30 | record. Ends early when
// stopped() says so.
template <class F, class G, class H>
void forEachBox(const DxfStore& s, F&& f, G&& always, H&& stopped)
{
    forEachKind(s, [&](int kind, const auto& array) {
        for (std::size_t i = 0; i < array.size(); ++i) {
            if (stopped())
                return;
            const std::uint32_t id = (std::uint32_t(kind) << kKindShift) | std::uint32_t(i);
            Box box;
            if (boxOf(array[i], box))
                f(id, box);
            else
                always(id);
        }
    });
}

void DrawIndex::build(const DxfStore& s)
{
    const std::atomic<bool> never{false};
    build(s, never);
}

bool DrawIndex::build(const DxfStore& s, const std::atomic<bool>& stop)
{
    // Asked now and then in the long loops.
    std::size_t work = 0;
    const auto stopped = [&] {
        return (++work & 0xFFFF) == 0 && stop.load(std::memory_order_relaxed);
    };
    const auto givenUp = [&] {
        clear();
        return false;
    };
    clear();
    bool fits = true;
    forEachKind(s, [&](int, const auto& array) { fits = fits && array.size() <= kRecordMask; });
    if (!fits) {
        // Too many records to name in 30 bits: every one is a candidate.
        forEachKind(s, [&](int kind, const auto& array) {
            for (std::size_t i = 0; i < array.size(); ++i)
                always_.push_back((std::uint32_t(kind) << kKindShift) | std::uint32_t(i & kRecordMask));
        });
        for (int kind = 0; kind < 4; ++kind)
            prints_[kind] = printOf(s, kind);
        built_ = true;
        return true;
    }

    // Every box once (a text's takes some work), with its record.
    std::vector<Box> boxes;
    std::vector<std::uint32_t> ids;
    {
        std::size_t total = 0;
        forEachKind(s, [&](int, const auto& array) { total += array.size(); });
        boxes.reserve(total);
        ids.reserve(total);
    }
    forEachBox(
        s,
        [&](std::uint32_t id, const Box& b) {
            boxes.push_back(b);
            ids.push_back(id);
        },
        [&](std::uint32_t id) { always_.push_back(id); }, stopped);

    if (stop.load())
        return givenUp();

    // The boxes' bounds, and the square of the levels: the one that holds
    // the middle 99 % of the box centres, so that a few records far out do
    // not make every cell large. Boxes outside it go into its border cells.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        if (i == 0) {
            loX_ = b.loX, loY_ = b.loY, hiX_ = b.hiX, hiY_ = b.hiY;
        } else {
            loX_ = std::min(loX_, b.loX), loY_ = std::min(loY_, b.loY);
            hiX_ = std::max(hiX_, b.hiX), hiY_ = std::max(hiY_, b.hiY);
        }
    }
    reach_ = std::max({std::fabs(loX_), std::fabs(loY_), std::fabs(hiX_), std::fabs(hiY_)});
    std::vector<double> centres;
    const auto middle = [&](bool y, double& lo, double& hi) {
        if (boxes.empty())
            return;
        centres.clear();
        centres.reserve(boxes.size());
        for (const Box& b : boxes)
            centres.push_back(y ? b.loY / 2 + b.hiY / 2 : b.loX / 2 + b.hiX / 2);
        const std::size_t cut = centres.size() / 200;
        std::nth_element(centres.begin(), centres.begin() + cut, centres.end());
        lo = centres[cut];
        std::nth_element(centres.begin(), centres.end() - 1 - cut, centres.end());
        hi = centres[centres.size() - 1 - cut];
    };
    double midLoX = loX_, midHiX = hiX_, midLoY = loY_, midHiY = hiY_;
    middle(false, midLoX, midHiX);
    middle(true, midLoY, midHiY);
    std::vector<double>().swap(centres);
    if (stop.load())
        return givenUp();
    minX_ = midLoX;
    minY_ = midLoY;
    size_ = std::max(midHiX - midLoX, midHiY - midLoY);
    if (!(size_ > 0) || !std::isfinite(size_))
        size_ = std::max(1.0, reach_);

    // Levels: as fine as about one cell per record allows.
    int finest = 0;
    while (finest < kFinestLevel && (std::size_t(1) << (2 * (finest + 1))) <= boxes.size())
        ++finest;
    levels_.resize(size_t(finest) + 1);
    std::uint32_t cells = 0;
    for (int l = 0; l <= finest; ++l) {
        levels_[size_t(l)].side = 1 << l;
        levels_[size_t(l)].cell = std::ldexp(size_, -l);
        levels_[size_t(l)].first = cells;
        cells += std::uint32_t(1) << (2 * l);
    }

    // Each box's cell (numbered across the levels), then the entries sorted
    // by cell.
    std::vector<std::uint32_t> cellOfBox(boxes.size());
    starts_.assign(size_t(cells) + 1, 0);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (stopped())
            return givenUp();
        const Box& b = boxes[i];
        const double extent = std::max(b.hiX - b.loX, b.hiY - b.loY);
        int l = finest;
        while (l > 0 && !(extent <= levels_[size_t(l)].cell / 2))
            --l;
        const Level& level = levels_[size_t(l)];
        const long long x = cellOf(b.loX, minX_, level.cell, level.side);
        const long long y = cellOf(b.loY, minY_, level.cell, level.side);
        const std::uint32_t cell = level.first + std::uint32_t(y * level.side + x);
        cellOfBox[i] = cell;
        ++starts_[cell];
    }
    std::vector<Box>().swap(boxes);
    std::uint32_t offset = 0;
    for (std::uint32_t& start : starts_) {
        const std::uint32_t count = start;
        start = offset;
        offset += count;
    }
    entries_.resize(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
        entries_[starts_[cellOfBox[i]]++] = ids[i];
    // The fill moved each start to the next cell's: move them back.
    for (std::size_t c = starts_.size() - 1; c > 0; --c)
        starts_[c] = starts_[c - 1];
    starts_[0] = 0;
    for (int kind = 0; kind < 4; ++kind)
        prints_[kind] = printOf(s, kind);
    built_ = true;
    return true;
}

void DrawIndex::query(const TAcadPoint& Min, const TAcadPoint& Max, DrawCandidates& out) const
{
    for (int kind = 0; kind < 4; ++kind) {
        const std::size_t words = (prints_[kind].size + 63) / 64;
        out.bits[kind].assign(words, 0);
    }
    const auto mark = [&out](std::uint32_t id) {
        const std::uint32_t record = id & kRecordMask;
        out.bits[id >> kKindShift][record / 64] |= std::uint64_t(1) << (record % 64);
    };
    for (std::uint32_t id : always_)
        mark(id);
    // The window widened far beyond the cull tests' tolerance (2^-32 of the
    // largest coordinate involved): a record left out lies clearly apart.
    const long double windowReach =
        std::max({std::fabs(Min.X), std::fabs(Min.Y), std::fabs(Max.X), std::fabs(Max.Y)});
    const long double margin = (windowReach + reach_) / (1LL << 28);
    const long double qLoX = Min.X - margin, qLoY = Min.Y - margin;
    const long double qHiX = Max.X + margin, qHiY = Max.Y + margin;
    if (!(representable(qLoX) && representable(qLoY) && representable(qHiX) && representable(qHiY))
        || !(qLoX <= qHiX && qLoY <= qHiY)) {
        // A window the grid cannot place: every record is a candidate.
        for (std::uint32_t id : entries_)
            mark(id);
        return;
    }
    const double loX = below(qLoX), loY = below(qLoY), hiX = above(qHiX), hiY = above(qHiY);
    if (hiX < loX_ || loX > hiX_ || hiY < loY_ || loY > hiY_)
        return; // beside every box
    for (const Level& level : levels_) {
        // A box no larger than half a cell reaches at most into the next
        // cell up and right of its own; one cell more on each side covers
        // any rounding of the cell arithmetic.
        const long long x0 = std::max(0LL, cellOf(loX, minX_, level.cell, level.side) - 1);
        const long long x1 =
            std::min<long long>(level.side - 1, cellOf(hiX, minX_, level.cell, level.side) + 1);
        const long long y0 = std::max(0LL, cellOf(loY, minY_, level.cell, level.side) - 1);
        const long long y1 =
            std::min<long long>(level.side - 1, cellOf(hiY, minY_, level.cell, level.side) + 1);
        for (long long y = y0; y <= y1; ++y) {
            const std::size_t row = level.first + size_t(y * level.side);
            const std::uint32_t from = starts_[row + size_t(x0)];
            const std::uint32_t to = starts_[row + size_t(x1) + 1];
            for (std::uint32_t e = from; e < to; ++e)
                mark(entries_[e]);
        }
    }
}

} // namespace dxf
