#include "arcshapes.h"

#include <atomic>
#include <cstring>

namespace platform::arcs {

qreal ellipseParameter(qreal cx, qreal cy, qreal rx, qreal ry, int x, int y)
{
    const qreal dx = x - cx;
    const qreal dy = cy - y;
    if (dx == 0 && dy == 0)
        return 0;
    const qreal polar = std::atan2(dy, dx);
    const qreal t = (rx > 0 && ry > 0) ? std::atan2(std::sin(polar) * rx, std::cos(polar) * ry)
                                       : polar;
    return t * 180 / std::numbers::pi;
}

ArcSpan arcSpanOf(qreal start, qreal end, bool whole)
{
    // Equal radials (a full ellipse) give a span of 0, worked out once.
    qreal span = whole ? 0 : end - start;
    if (std::abs(span) < 1e-9)
        span = 360;
    else if (span < 0)
        span += 360;
    return {start, span};
}

ArcSpan arcSpan(qreal cx, qreal cy, qreal rx, qreal ry, int x3, int y3, int x4, int y4)
{
    const bool whole = x4 == x3 && y4 == y3;
    const qreal start = ellipseParameter(cx, cy, rx, ry, x3, y3);
    return arcSpanOf(start, whole ? start : ellipseParameter(cx, cy, rx, ry, x4, y4), whole);
}

qreal arcStep(qreal rx, qreal ry)
{
    const qreal radius = std::max<qreal>(rx, ry);
    return radius > 0.25 ? 2 * std::acos(1 - 0.25 / radius) : std::numbers::pi / 2;
}

// Shapes of small one-pixel arcs, kept for the process.
//
// Everything an arc computes before it draws its lines depends only on its
// box's size and its radials relative to the box: the centre is left + 0.5
// + width / 2 and a radial's offset from it are exact, so the parameters,
// steps, cosines and sines are those of the copy of the arc in a box at
// (0, 0). A point's coordinate floor(cx + rx cos t) is the copy's moved by
// left where the copy's lies further than kMargin from a pixel boundary:
// moving by an integer of at most kFarthest changes the rounding of the sum
// by far less. The shape keeps those coordinates as bytes, and for the
// others (few) the cosine or sine, from which the arc works out that
// coordinate as arcAsLines does, where the box is.
//
// The table is filled once and never changed: a slot is claimed, its shape
// written and its key published (release); readers that see the key
// (acquire) see the shape. No locks, fixed memory (4 MiB of slots, 2 MiB
// for larger shapes, 2.5 MiB of radials below, touched as they fill): what
// does not fit is worked out each time it is drawn.
namespace shapes {

namespace {

constexpr int kSide = 128;                    // largest box side kept, pixels
constexpr qint64 kFarthest = qint64(1) << 22; // largest |left|, |top| drawn from a shape
constexpr qreal kMargin = 1.0 / (1 << 28);
constexpr int kSlotBits = 16;
constexpr std::size_t kSlots = std::size_t(1) << kSlotBits;
constexpr int kProbes = 8;
constexpr std::size_t kShapeBytes = std::size_t(2) << 20;
constexpr std::uint64_t kClaimed = 1; // keys have their top bit set

// A slot: the key, then the shape itself when it fits (offset kHere), else
// where it lies in the table's bytes; one cache line.
constexpr std::uint32_t kHere = ~std::uint32_t(0);
struct alignas(64) Slot {
    std::atomic<std::uint64_t> key;
    std::uint32_t offset;
    std::uint8_t shape[52];
};
static_assert(sizeof(Slot) == 64);

struct Table {
    Slot entries[kSlots] = {};
    std::atomic<std::size_t> used{0};
    std::atomic<std::size_t> count{0};
    std::uint8_t shapes[kShapeBytes] = {};
};

constinit Table table;
constinit std::atomic<bool> kept{true};

} // namespace

std::uint64_t keyOf(qint64 left, qint64 top, qint64 width, qint64 height, qint64 dx3, qint64 dy3,
                    qint64 dx4, qint64 dy4)
{
    if (!kept.load(std::memory_order_relaxed) || width > kSide || height > kSide
        || std::abs(left) > kFarthest || std::abs(top) > kFarthest)
        return 0;
    std::uint64_t key = std::uint64_t(1) << 63 | std::uint64_t(width) | std::uint64_t(height) << 8;
    int shift = 16;
    for (const qint64 d : {dx3, dy3, dx4, dy4}) {
        // Radials lie on or near the ellipse; others are not kept.
        if (d < -kSide || d >= 3 * kSide)
            return 0;
        key |= std::uint64_t(d + kSide) << shift;
        shift += 9;
    }
    return key;
}

// No free slot: kSlots.
const std::uint8_t* find(std::uint64_t key, std::size_t& empty)
{
    std::size_t at = std::size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
    empty = kSlots;
    for (int probe = 0; probe < kProbes; ++probe, at = (at + 1) % kSlots) {
        const Slot& slot = table.entries[at];
        const std::uint64_t found = slot.key.load(std::memory_order_acquire);
        if (found == key)
            return slot.offset == kHere ? slot.shape : table.shapes + slot.offset;
        if (found == 0) {
            empty = at;
            return nullptr;
        }
    }
    return nullptr;
}

void keep(std::size_t at, std::uint64_t key, const std::uint8_t* shape, std::size_t size)
{
    if (at >= kSlots)
        return;
    Slot& slot = table.entries[at];
    const bool here = size <= sizeof slot.shape;
    if (!here && table.used.load(std::memory_order_relaxed) + size > kShapeBytes)
        return;
    std::uint64_t expected = 0;
    if (!slot.key.compare_exchange_strong(expected, kClaimed, std::memory_order_relaxed))
        return;
    if (here) {
        std::memcpy(slot.shape, shape, size);
        slot.offset = kHere;
    } else {
        const std::size_t offset = table.used.fetch_add(size, std::memory_order_relaxed);
        if (offset + size > kShapeBytes)
            return; // used up after all: the slot stays claimed and never matches
        std::memcpy(table.shapes + offset, shape, size);
        slot.offset = std::uint32_t(offset);
    }
    slot.key.store(key, std::memory_order_release);
    table.count.fetch_add(1, std::memory_order_relaxed);
}

namespace {

// Radials of ellipses in boxes at (0, 0), kept for the process in a table
// of their own, filled like the shapes': arcs in a box of one size share
// few radials, even where they share no shape. Per radial its ellipse
// parameter (degrees), the cosine and sine of that in radians, and the step
// of the box's arcs.
struct Radial {
    qreal parameter;
    qreal cosine;
    qreal sine;
    qreal step;
};

constexpr int kRadialBits = 16;
constexpr std::size_t kRadials = std::size_t(1) << kRadialBits;

struct RadialSlot {
    std::atomic<std::uint64_t> key;
    Radial radial;
};

constinit RadialSlot radials[kRadials] = {};

// The radial through (x, y) of the ellipse in the box (0, 0)-(width,
// height), centre (cx, cy) and radii rx, ry; width, height, x and y as the
// shapes' keys take them.
Radial radialOf(int width, int height, int x, int y, qreal cx, qreal cy, qreal rx, qreal ry)
{
    const std::uint64_t key = std::uint64_t(1) << 63 | std::uint64_t(width)
        | std::uint64_t(height) << 8 | std::uint64_t(x + kSide) << 16
        | std::uint64_t(y + kSide) << 25;
    std::size_t at = std::size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - kRadialBits));
    for (int probe = 0; probe < kProbes; ++probe, at = (at + 1) % kRadials) {
        RadialSlot& slot = radials[at];
        std::uint64_t found = slot.key.load(std::memory_order_acquire);
        if (found == key)
            return slot.radial;
        if (found != 0)
            continue;
        const qreal parameter = ellipseParameter(cx, cy, rx, ry, x, y);
        const qreal t = toRadians(parameter);
        const Radial radial{parameter, std::cos(t), std::sin(t), arcStep(rx, ry)};
        if (slot.key.compare_exchange_strong(found, kClaimed, std::memory_order_relaxed)) {
            slot.radial = radial;
            slot.key.store(key, std::memory_order_release);
        }
        return radial;
    }
    const qreal parameter = ellipseParameter(cx, cy, rx, ry, x, y);
    const qreal t = toRadians(parameter);
    return {parameter, std::cos(t), std::sin(t), arcStep(rx, ry)};
}

} // namespace

// Its points are those Canvas::arcAsLines draws, found the same way.
std::size_t make(int width, int height, int x3, int y3, int x4, int y4, Shape& shape)
{
    const qreal w = std::max<qreal>(0, qreal(width) - 1);
    const qreal h = std::max<qreal>(0, qreal(height) - 1);
    const qreal cx = 0.5 + w / 2;
    const qreal cy = 0.5 + h / 2;
    const qreal rx = w / 2;
    const qreal ry = h / 2;
    const bool whole = x4 == x3 && y4 == y3;
    const Radial first = radialOf(width, height, x3, y3, cx, cy, rx, ry);
    const ArcSpan arc = arcSpanOf(
        first.parameter,
        whole ? first.parameter : radialOf(width, height, x4, y4, cx, cy, rx, ry).parameter, whole);
    const ArcSteps steps(first.step, arc.start, arc.span);
    shape[0] = 0;
    if (steps.segments + 1 > kMostPoints)
        return 1;
    std::uint8_t* const points = shape + 2;
    std::uint8_t* worked = points + 2 * (steps.segments + 1);
    const qreal turn = steps.span / steps.segments;
    const qreal cosTurn = std::cos(turn);
    const qreal sinTurn = std::sin(turn);
    // Turned points are kept when their pixels are sure by kMargin more.
    const qreal slackX = rx * kTurnError + (cx + rx) * kRounding + kMargin;
    const qreal slackY = ry * kTurnError + (cy + ry) * kRounding + kMargin;
    const auto sure = [](qreal v, qreal slack) {
        return std::floor(v - slack) == std::floor(v + slack);
    };
    // An exact coordinate: its pixel, and where that is in doubt its cosine
    // or sine.
    const auto exact = [&](int place, qreal v, qreal cosOrSin) {
        points[place] = std::uint8_t(std::clamp<qreal>(std::floor(v), 0, kSide - 1));
        if (!sure(v, kMargin)) {
            *worked++ = std::uint8_t(place);
            std::memcpy(worked, &cosOrSin, sizeof cosOrSin);
            worked += sizeof cosOrSin;
        }
    };
    qreal cosT = 0;
    qreal sinT = 0;
    for (int i = 0; i <= steps.segments; ++i) {
        if (i > 0) {
            const qreal c = cosT * cosTurn - sinT * sinTurn;
            const qreal s = sinT * cosTurn + cosT * sinTurn;
            const qreal x = ellipseX(cx, rx, c);
            const qreal y = ellipseY(cy, ry, s);
            if (i % kExactEvery != 0 && sure(x, slackX) && sure(y, slackY)) {
                points[2 * i] = std::uint8_t(std::floor(x));
                points[2 * i + 1] = std::uint8_t(std::floor(y));
                cosT = c;
                sinT = s;
                continue;
            }
        }
        if (i == 0) {
            cosT = first.cosine; // of steps.start
            sinT = first.sine;
        } else {
            cosT = std::cos(steps.at(i));
            sinT = std::sin(steps.at(i));
        }
        exact(2 * i, ellipseX(cx, rx, cosT), cosT);
        exact(2 * i + 1, ellipseY(cy, ry, sinT), sinT);
    }
    shape[0] = std::uint8_t(steps.segments + 1);
    shape[1] = std::uint8_t((worked - points - 2 * (steps.segments + 1)) / (1 + sizeof(qreal)));
    return std::size_t(worked - shape);
}

void setKept(bool on) { kept.store(on, std::memory_order_relaxed); }

std::size_t keptCount() { return table.count.load(std::memory_order_relaxed); }

} // namespace shapes

} // namespace platform::arcs
