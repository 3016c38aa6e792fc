// Small one-pixel arcs drawn from shapes kept for the process give the pixels
// of the same arcs worked out in full, wherever their boxes lie.
#include "platform/canvas.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

using namespace platform;

namespace {

struct ArcCall {
    int left, top, right, bottom, x3, y3, x4, y4;
};

// Uses the kept shapes or not for the life of the object.
class ShapesKept {
public:
    explicit ShapesKept(bool kept) { Canvas::setArcShapesKept(kept); }
    ~ShapesKept() { Canvas::setArcShapesKept(true); }
};

struct Pen {
    const char* name;
    PenStyle style;
    PenMode mode;
};

const Pen kPens[] = {{"solid", PenStyle::Solid, PenMode::Copy},
                     {"dot", PenStyle::Dot, PenMode::Copy},
                     {"dash-dot-dot", PenStyle::DashDotDot, PenMode::Copy},
                     {"xor", PenStyle::Solid, PenMode::Xor}};

class Random {
public:
    explicit Random(std::uint32_t seed) : m_seed(seed) {}
    int below(int range)
    {
        m_seed = m_seed * 1664525u + 1013904223u;
        return int((m_seed >> 8) % std::uint32_t(range));
    }
    int between(int low, int high) { return low + below(high - low + 1); }

private:
    std::uint32_t m_seed;
};

// An arc's box size and radials, relative to the box: circles a little
// flat or tall as rounding makes them, and flat and tall ellipses; radials
// on and around the outline, at the centre, and equal (whole ellipses). Sides
// reach past the largest kept shape.
ArcCall randomShape(Random& random)
{
    const int width = random.between(2, 140);
    const int kind = random.below(8);
    const int height = kind == 0 ? random.between(1, 140) : std::max(1, width + random.between(-1, 1));
    const auto radial = [&](int side) {
        switch (random.below(4)) {
        case 0: return random.between(-3, side + 3);
        case 1: return random.between(0, 1) * side; // an edge of the box
        default: return side / 2 + random.between(-1, 1); // about the middle
        }
    };
    ArcCall a{0, 0, width, height, 0, 0, 0, 0};
    if (random.below(2) == 0) { // on the outline
        a.x3 = random.below(2) == 0 ? radial(width) : random.between(0, 1) * width;
        a.y3 = radial(height);
    } else {
        a.x3 = random.between(-3, width + 3);
        a.y3 = random.between(-3, height + 3);
    }
    if (kind == 1 || kind == 2) { // the whole ellipse
        a.x4 = a.x3;
        a.y4 = a.y3;
    } else {
        a.x4 = random.between(-3, width + 3);
        a.y4 = random.between(-3, height + 3);
    }
    if (kind == 3) { // the centre as a radial
        a.x3 = width / 2;
        a.y3 = height / 2;
    }
    return a;
}

ArcCall moved(const ArcCall& a, int dx, int dy)
{
    return {a.left + dx, a.top + dy, a.right + dx, a.bottom + dy,
            a.x3 + dx,   a.y3 + dy,  a.x4 + dx,    a.y4 + dy};
}

void draw(Canvas& canvas, const ArcCall& a)
{
    canvas.Arc(a.left, a.top, a.right, a.bottom, a.x3, a.y3, a.x4, a.y4);
}

void usePen(Canvas& canvas, const Pen& pen)
{
    canvas.setPenColor(0x30A0F0);
    canvas.setPenWidth(1);
    canvas.setPenStyle(pen.style);
    canvas.setPenMode(pen.mode);
}

// Whether the pixels of two images agree within the box (clipped), and where
// they first differ.
::testing::AssertionResult sameWithin(const QImage& drawn, const QImage& expected, const QRect& box)
{
    const QRect area = box.adjusted(-2, -2, 2, 2) & drawn.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        const QRgb* b = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (a[x] != b[x])
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
        }
    }
    return ::testing::AssertionSuccess();
}

void clearWithin(QImage& image, const QRect& box)
{
    const QRect area = box.adjusted(-2, -2, 2, 2) & image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)) + area.left(), area.width(),
                    qRgb(0, 0, 0));
}

QImage blackImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

} // namespace

TEST(ArcShapes, KeptShapesDrawThePixelsOfArcsWorkedOutInFull)
{
    const std::size_t keptBefore = Canvas::keptArcShapes();
    QImage drawn = blackImage(1100, 700);
    QImage expected = drawn.copy();
    Canvas canvas(drawn);
    Canvas model(expected);
    Random random(2024);
    // Places for each shape: inside the image, across each of its edges, and
    // wholly outside it, the first one the place the shape is first kept at.
    const QPoint places[] = {{0, 0},      {-61, 300}, {1040, 17}, {500, -70}, {300, 650},
                             {-200, -200}, {2000, 90}};
    for (int k = 0; k < 2500; ++k) {
        const ArcCall shape = randomShape(random);
        const Pen& pen = kPens[k % std::size(kPens)];
        usePen(canvas, pen);
        usePen(model, pen);
        for (int p = 0; p < int(std::size(places)) + 3; ++p) {
            const QPoint at = p < int(std::size(places))
                ? places[p]
                : QPoint(random.between(-150, 1100), random.between(-150, 700));
            const ArcCall arc = moved(shape, at.x(), at.y());
            draw(canvas, arc);
            {
                const ShapesKept full(false);
                draw(model, arc);
            }
            const QRect box(QPoint(arc.left, arc.top), QPoint(arc.right, arc.bottom));
            ASSERT_TRUE(sameWithin(drawn, expected, box))
                << "arc " << k << " (" << pen.name << ") box " << arc.left << "," << arc.top
                << " " << arc.right << "," << arc.bottom << " radials " << arc.x3 << ","
                << arc.y3 << " " << arc.x4 << "," << arc.y4;
            clearWithin(drawn, box);
            clearWithin(expected, box);
        }
    }
    // The arcs were drawn from kept shapes (most of them; some were kept by
    // earlier tests).
    EXPECT_GT(Canvas::keptArcShapes(), keptBefore + 1000);
}

TEST(ArcShapes, ThreadsDrawingTheSameArcsAtOnceGetThePixelsOfOneWorkedOutInFull)
{
    // Arcs that no other test draws (boxes whose radials lie far out), so that
    // the threads make and keep their shapes while the others read them.
    Random random(99);
    std::vector<ArcCall> arcs;
    for (int k = 0; k < 1500; ++k) {
        const int width = random.between(2, 60);
        const int height = std::max(1, width + random.between(-1, 1));
        const int left = random.between(-20, 280);
        const int top = random.between(-20, 180);
        arcs.push_back({left, top, left + width, top + height, left - 20 - random.below(100),
                        top + random.between(-100, 100), left + width + 20 + random.below(100),
                        top + random.between(-100, 100)});
    }
    QImage expected = blackImage(300, 200);
    {
        const ShapesKept full(false);
        Canvas model(expected);
        usePen(model, kPens[2]);
        for (const ArcCall& arc : arcs)
            draw(model, arc);
    }
    std::vector<QImage> drawn(4, blackImage(300, 200));
    std::vector<std::thread> threads;
    for (QImage& image : drawn) {
        image.detach();
        threads.emplace_back([&image, &arcs] {
            Canvas canvas(image);
            usePen(canvas, kPens[2]);
            for (const ArcCall& arc : arcs)
                draw(canvas, arc);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < drawn.size(); ++i)
        EXPECT_TRUE(sameWithin(drawn[i], expected, expected.rect())) << "thread " << i;
}
