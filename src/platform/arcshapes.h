#pragma once
// The geometry of the canvas's one-pixel arcs, and the shapes of small ones
// kept for the process. A one-pixel arc is a run of lines through points of
// its ellipse at equal steps of the ellipse parameter; everything about it
// but its place depends only on its box's size and its radials relative to
// the box, so small ones are worked out once and moved where they are drawn.
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>

namespace platform::arcs {

// The angle, in degrees counter-clockwise on screen, of the ellipse parameter
// whose point lies on the radial from the centre through (x, y).
qreal ellipseParameter(qreal cx, qreal cy, qreal rx, qreal ry, int x, int y);

// The parameters of the arc of the ellipse about (cx, cy) with radii rx and
// ry from the radial through (x3, y3) counter-clockwise to the radial
// through (x4, y4), in degrees: where it starts and how far it runs (equal
// radials: the whole ellipse).
struct ArcSpan {
    qreal start;
    qreal span;
};

// The arc from parameter start to end (degrees); whole: equal radials.
ArcSpan arcSpanOf(qreal start, qreal end, bool whole);
ArcSpan arcSpan(qreal cx, qreal cy, qreal rx, qreal ry, int x3, int y3, int x4, int y4);

// The longest step of the ellipse parameter (radians) whose line strays at
// most a quarter pixel from the curve.
qreal arcStep(qreal rx, qreal ry);

inline qreal toRadians(qreal degrees) { return degrees * std::numbers::pi / 180; }

// How a one-pixel arc is cut into lines: segments equal steps of the
// ellipse parameter (radians), each at most step long.
struct ArcSteps {
    qreal start;
    qreal span;
    int segments;

    ArcSteps(qreal step, qreal startDeg, qreal spanDeg)
    {
        start = toRadians(startDeg);
        span = toRadians(spanDeg);
        segments = int(std::clamp<qreal>(std::ceil(span / step), 1, 1 << 21));
    }
    ArcSteps(qreal rx, qreal ry, qreal startDeg, qreal spanDeg)
        : ArcSteps(arcStep(rx, ry), startDeg, spanDeg)
    {
    }
    // The parameter at the end of step i.
    qreal at(int i) const { return start + span * i / segments; }
};

inline int toPixel(qreal v)
{
    return int(std::clamp<qreal>(std::floor(v), std::numeric_limits<int>::min(),
                                 std::numeric_limits<int>::max()));
}

// The coordinates of the point of an ellipse about (cx, cy) whose parameter
// has cosine c and sine s, before they are cut to pixels.
inline qreal ellipseX(qreal cx, qreal rx, qreal c) { return cx + rx * c; }
inline qreal ellipseY(qreal cy, qreal ry, qreal s) { return cy - ry * s; }

// The points of a one-pixel arc come from exact cosines and sines of their
// parameters every kExactEvery steps, and in between from the last ones
// turned by the step's angle: within kTurnError of the exact ones, the
// products and sums adding roundings of kRounding of their size.
constexpr int kExactEvery = 16;
constexpr qreal kTurnError = 1e-11;
constexpr qreal kRounding = 1.0 / (1LL << 48);

namespace shapes {

// The most points a kept shape has, and room for the largest shape.
constexpr int kMostPoints = 64;
constexpr std::size_t kLargestShape = 2 + 2 * kMostPoints + 2 * kMostPoints * (1 + sizeof(qreal));

// A shape: the number of points (0: the arc is not drawn from a shape), the
// number of worked-out coordinates, the points as x, y bytes relative to the
// box, then per worked-out coordinate its place (point * 2, + 1 for y) and
// its cosine or sine: for coordinates too near a pixel boundary to be moved,
// worked out where the box is as arcAsLines does.
using Shape = std::uint8_t[kLargestShape];

// The key of an arc's shape, or 0 when it is not kept: the box's size and
// the radials relative to it.
std::uint64_t keyOf(qint64 left, qint64 top, qint64 width, qint64 height, qint64 dx3, qint64 dy3,
                    qint64 dx4, qint64 dy4);
// The shape kept under key, or nullptr; then empty is a free slot for it.
const std::uint8_t* find(std::uint64_t key, std::size_t& empty);
// Keeps a shape in the free slot at, unless another thread took it or the
// table is full.
void keep(std::size_t at, std::uint64_t key, const std::uint8_t* shape, std::size_t size);
// The shape of a one-pixel arc in the box (0, 0)-(width, height) with the
// radials given relative to it; its size in bytes.
std::size_t make(int width, int height, int x3, int y3, int x4, int y4, Shape& shape);

// Whether shapes are kept (tests compare arcs worked out in full), and how
// many are.
void setKept(bool kept);
std::size_t keptCount();

} // namespace shapes

} // namespace platform::arcs
