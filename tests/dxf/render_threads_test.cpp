// The renderer on two threads (one works out the canvas calls, the other
// makes them) against the renderer on the calling thread alone: the same
// pixels, the same records drawn and the canvas left with the same
// properties, on the real drawings of the corpus; and the recorded calls
// drawn again in batches of any size give the pixels of the calls made
// directly.
#include "support/paths.h"

#include "dxf/geometry.h"
#include "dxf/loaddrawing.h"
#include "dxf/recordpass.h"
#include "dxf/render.h"
#include "platform/canvas.h"

#include <QDirIterator>
#include <QImage>

#include <gtest/gtest.h>

using namespace dxf;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

struct View {
    const char* name;
    double zoom;     // the drawing's size over the view's
    double fx, fy;   // the view's centre as fractions of the extents
    bool noCull;
    bool coarse;
    int colorMode;
    int penWidth;
    bool flashFirstLayer; // NOT pen on the first layer, over the whole drawing
};

const View kViews[] = {
    {"whole, no cull", 1, 0.5, 0.5, true, false, 0, 1, false},
    {"whole", 1, 0.5, 0.5, false, false, 1, 1, false},
    {"zoomed 4x, coarse", 4, 0.3, 0.6, false, true, 0, 1, false},
    {"zoomed 16x, inverted colours", 16, 0.7, 0.4, false, false, 2, 1, false},
    {"zoomed 2x, wide pen", 2, 0.5, 0.5, false, false, 0, 3, false},
    {"layer flash", 1, 0.5, 0.5, false, false, 0, 5, true},
};

struct Drawn {
    QImage picture;
    int count = 0;
    platform::TColor penColor = 0;
    int penWidth = 0;
    platform::PenStyle penStyle{};
    platform::PenMode penMode{};
    platform::BrushStyle brushStyle{};
    platform::LogicalFont font;
};

Drawn draw(DxfStore& s, const View& v, DrawThreads threads)
{
    Drawn out;
    out.picture = QImage(kWidth, kHeight, QImage::Format_RGB32);
    platform::Canvas canvas(out.picture);
    platform::ClearCanvas(canvas, kWidth, kHeight, platform::clBlack);
    const double w = double(s.ExtMax.X - s.ExtMin.X);
    const double h = double(s.ExtMax.Y - s.ExtMin.Y);
    const TAcadPoint center = AcadPoint(s.ExtMin.X + (s.ExtMax.X - s.ExtMin.X) * v.fx,
                                        s.ExtMin.Y + (s.ExtMax.Y - s.ExtMin.Y) * v.fy);
    QString layer;
    if (v.flashFirstLayer) {
        // The flash inverts a layer over the picture already drawn.
        DrawDxf(s, QString(), center, platform::clBlack, w, h, 1, canvas,
                QPoint(kWidth / 2, kHeight / 2), kWidth, kHeight, 0.95, 0, false, false, threads);
        layer = s.Layers.empty() ? QString() : s.Layers.back().Name;
        canvas.setPenMode(platform::PenMode::Not);
    }
    out.count = DrawDxf(s, layer, center, platform::clBlack, w / v.zoom, h / v.zoom, v.penWidth,
                        canvas, QPoint(kWidth / 2, kHeight / 2), kWidth, kHeight, 0.95,
                        v.colorMode, v.noCull, v.coarse, threads);
    out.penColor = canvas.penColor();
    out.penWidth = canvas.penWidth();
    out.penStyle = canvas.penStyle();
    out.penMode = canvas.penMode();
    out.brushStyle = canvas.brushStyle();
    out.font = canvas.font();
    return out;
}

QStringList corpusDrawings()
{
    QStringList files;
    QDirIterator it(testpaths::corpusDir() + QStringLiteral("/dxf"),
                    {QStringLiteral("*.dxf"), QStringLiteral("*.DXF")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

} // namespace

TEST(RenderThreads, TwoThreadsDrawTheCorpusAsOne)
{
    const QStringList files = corpusDrawings();
    ASSERT_GT(files.size(), 80);
    int compared = 0, lit = 0;
    for (const QString& path : files) {
        // Each way of drawing gets a store of its own: drawing normalises
        // arcs in the store, and that must happen alike too.
        DxfStore one, two;
        if (!loadDrawing(one, path, nullptr) || !loadDrawing(two, path, nullptr))
            continue;
        for (const View& v : kViews) {
            SCOPED_TRACE(path.toStdString() + ": " + v.name);
            const Drawn a = draw(one, v, DrawThreads::Calling);
            const Drawn b = draw(two, v, DrawThreads::Two);
            EXPECT_EQ(a.count, b.count);
            EXPECT_TRUE(a.picture == b.picture);
            EXPECT_EQ(a.penColor, b.penColor);
            EXPECT_EQ(a.penWidth, b.penWidth);
            EXPECT_EQ(a.penStyle, b.penStyle);
            EXPECT_EQ(a.penMode, b.penMode);
            EXPECT_EQ(a.brushStyle, b.brushStyle);
            EXPECT_TRUE(a.font == b.font);
            ++compared;
            lit += a.count > 0 ? 1 : 0;
        }
    }
    EXPECT_GT(compared, 400);
    EXPECT_GT(lit, compared / 2); // most views draw something
}

// A stop raised before the drawing leaves the picture as it was, on every
// thread; one never raised changes nothing.
TEST(RenderThreads, AStopRaisedEndsTheDrawing)
{
    DxfStore s;
    for (int i = 0; i < 40000; ++i) {
        TAcadLineBlk line;
        line.st = AcadPoint(i % 200, i / 200);
        line.ed = AcadPoint(i % 200 + 3, i / 200 + 1);
        line.PenColor = platform::TColor(0x10000 * (i % 255) + 0xFF);
        s.DrawLines.push_back(line);
    }
    s.ExtMax = AcadPoint(203, 201);
    const RecordPass pass(s, QString(), AcadPoint(100, 100), platform::clBlack, 210, 210, 1,
                          QPoint(kWidth / 2, kHeight / 2), kWidth, kHeight, 0.95, 0, false, false);
    const auto drawn = [&](bool stopped, DrawThreads threads, QImage& picture) {
        picture = QImage(kWidth, kHeight, QImage::Format_RGB32);
        picture.fill(Qt::black);
        platform::Canvas canvas(picture);
        const std::atomic<bool> stop{stopped};
        return DrawPass(pass, canvas, threads, &stop);
    };
    QImage alone, going, stopped;
    const int all = drawn(false, DrawThreads::Calling, alone);
    EXPECT_EQ(all, 40000);
    for (const DrawThreads threads : {DrawThreads::Calling, DrawThreads::Two}) {
        EXPECT_EQ(drawn(false, threads, going), all);
        EXPECT_TRUE(going == alone);
        EXPECT_EQ(drawn(true, threads, stopped), 0);
        QImage black(kWidth, kHeight, QImage::Format_RGB32);
        black.fill(Qt::black);
        EXPECT_TRUE(stopped == black);
    }
}

// Calls whose pixels depend on what came before them: a styled pen's
// pattern running on over several lines, XOR over earlier pixels, a wide
// pen, arcs, pixels and a text with a brush.
void drawScene(platform::Canvas& c)
{
    c.setPenStyle(platform::PenStyle::DashDot);
    c.setPenColor(0x00FFFF);
    c.MoveTo(5, 5);
    c.LineTo(150, 20);
    c.LineTo(40, 120);
    c.LineTo(300, 190);
    c.setPenStyle(platform::PenStyle::Solid);
    c.setPenMode(platform::PenMode::Xor);
    c.setPenColor(0xFF00FF);
    c.MoveTo(0, 100);
    c.LineTo(319, 60);
    c.Arc(100, 40, 220, 160, 220, 100, 100, 100);
    c.setPenMode(platform::PenMode::Copy);
    c.setPenWidth(4);
    c.Arc(20, 20, 90, 90, 0, 0, 0, 0);
    c.MoveTo(250, 10);
    c.LineTo(310, 150);
    c.setPenWidth(1);
    c.SetPixel(7, 190, 0x123456);
    c.setBrushStyle(platform::BrushStyle::Solid);
    c.setBrushColor(0x202020);
    c.setFontColor(0x00FF00);
    c.setFont({QString(), 18, 0, 300});
    c.TextOut(120, 150, QStringLiteral("Aa 図面"));
    c.setFont({QString(), 12, 5, 0});
    c.TextOut(10, 60, QStringLiteral("x"));
    c.setPenMode(platform::PenMode::NotXor);
    c.setBrushStyle(platform::BrushStyle::Clear);
    c.Rectangle(30, 30, 200, 180);
}

TEST(RenderThreads, RecordedCallsDrawAsMadeWhateverTheBatches)
{
    QImage direct(kWidth, kHeight, QImage::Format_RGB32);
    direct.fill(0x404040);
    {
        platform::Canvas canvas(direct);
        drawScene(canvas);
    }
    for (const std::size_t batch : {std::size_t(1), std::size_t(2), std::size_t(3),
                                    std::size_t(7), std::size_t(4096)}) {
        SCOPED_TRACE(batch);
        QImage replayed(kWidth, kHeight, QImage::Format_RGB32);
        replayed.fill(0x404040);
        platform::Canvas canvas(replayed);
        platform::CanvasCalls first;
        std::vector<std::unique_ptr<platform::CanvasCalls>> handed;
        int batches = 0;
        {
            platform::RecordingCanvas recording(
                canvas, &first,
                [&](platform::CanvasCalls* full) {
                    platform::replay(*full, canvas);
                    full->clear();
                    ++batches;
                    return full;
                },
                batch);
            drawScene(recording);
            recording.flush();
        }
        EXPECT_TRUE(replayed == direct);
        if (batch < 4096) {
            EXPECT_GE(batches, 3);
        }
    }
}
