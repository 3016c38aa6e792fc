// How the renderer uses the machine's cores. The lines, circles and arcs of a
// drawing drawn with a copying pen are cut into parts of about equal work:
// the calling thread draws the first part on the canvas while helper threads
// draw the others, each on a layer of its own; the layers are laid over the
// canvas in drawing order, and the texts drawn on it last (what they draw
// worked out meanwhile by a thread, on a canvas that records the calls).
// Other pen modes depend on the pixels beneath, so there one thread works out
// the canvas calls while the calling thread makes them on the canvas, in
// order. Either way the pixels are those of the calling thread alone.
#include "dxf/recordpass.h"
#include "dxf/render.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace dxf {

namespace {

// Drawings with fewer records are drawn on the calling thread alone.
constexpr std::size_t kThreadedRecords = 16384;

// Parts per thread: enough that a thread that finishes early takes over work,
// few enough that laying the layers over the canvas stays cheap.
constexpr int kPartsPerThread = 4;

// The pen style a part's canvas starts with: no record draws with it, so a
// part whose canvas still has it set no pen.
constexpr auto kUnsetStyle = platform::PenStyle(-1);

// Canvas calls handed from one thread to the other at a time: enough that
// the threads seldom wait for each other on a busy machine.
constexpr std::size_t kBatchCalls = 16384;

// The batches of canvas calls between the thread that records them and the
// thread that draws them: a few, used over and over, so that the calls of a
// large drawing never sit in memory all at once.
class CallQueue {
public:
    explicit CallQueue(int batches)
    {
        for (int i = 0; i < batches; ++i) {
            m_owned.push_back(std::make_unique<platform::CanvasCalls>());
            m_free.push_back(m_owned.back().get());
        }
    }

    // The recording side: an empty batch to record into.
    platform::CanvasCalls* take()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_free.empty(); });
        platform::CanvasCalls* calls = m_free.back();
        m_free.pop_back();
        return calls;
    }
    // A recorded batch handed to the drawing side.
    void hand(platform::CanvasCalls* calls)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_full.push_back(calls);
        }
        m_changed.notify_all();
    }
    void finish()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
    }

    // The drawing side: the next batch, or nullptr when all are drawn.
    platform::CanvasCalls* next()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_full.empty() || m_done; });
        if (m_full.empty())
            return nullptr;
        platform::CanvasCalls* calls = m_full.front();
        m_full.pop_front();
        return calls;
    }
    void drawn(platform::CanvasCalls* calls)
    {
        calls->clear();
        {
            const std::lock_guard lock(m_mutex);
            m_free.push_back(calls);
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<platform::CanvasCalls>> m_owned;
    std::vector<platform::CanvasCalls*> m_free;
    std::deque<platform::CanvasCalls*> m_full;
    bool m_done = false;
};

// Threads that draw at once: every core, the calling thread's included.
int DrawingThreads()
{
    return int(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
}

bool Stopped(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

// The pen, brush and font a canvas draws with.
struct Properties {
    platform::TColor penColor;
    int penWidth;
    platform::PenStyle penStyle;
    platform::PenMode penMode;
    platform::TColor brushColor;
    platform::BrushStyle brushStyle;
    platform::TColor fontColor;
    platform::LogicalFont font;

    explicit Properties(const platform::Canvas& c)
        : penColor(c.penColor()), penWidth(c.penWidth()), penStyle(c.penStyle()),
          penMode(c.penMode()), brushColor(c.brushColor()), brushStyle(c.brushStyle()),
          fontColor(c.fontColor()), font(c.font())
    {
    }
};

// The first part on the canvas, the others on layers, then laid over it.
// The texts come last, on the canvas itself; meanwhile a thread works out
// what they draw on a canvas that records it (most texts of a large drawing
// are too small to draw, but each costs its cull test), and those calls are
// made on the canvas after the layers.
int DrawInParts(const RecordPass& pass, platform::Canvas& Canvas, const std::atomic<bool>* stop)
{
    const int threads = DrawingThreads();
    const std::size_t texts = pass.textsBegin();
    const std::vector<std::size_t> cuts = pass.cuts(threads * kPartsPerThread, texts);
    const std::size_t parts = cuts.size() - 1;
    if (parts < 2)
        return pass.draw(Canvas, 0, pass.size(), stop);
    std::vector<QImage> layers(parts);
    std::vector<int> counts(parts, 0);
    std::vector<std::unique_ptr<platform::Canvas>> canvases(parts);
    // A failure of each part, and of the texts (last).
    std::vector<std::exception_ptr> failures(parts + 1);
    const QSize size = Canvas.image().size();
    // The properties every part starts with: the canvas's own, kept apart
    // since the first part changes them while the others start (fonts have
    // pixel sizes: texts measure alike on every image).
    QImage pixel(1, 1, QImage::Format_RGB32);
    platform::Canvas start(pixel);
    platform::copyProperties(Canvas, start);

    // The recorded text calls, in batches, and the properties the texts
    // leave the canvas with.
    std::vector<std::unique_ptr<platform::CanvasCalls>> textCalls;
    textCalls.push_back(std::make_unique<platform::CanvasCalls>());
    int textCount = 0;
    std::unique_ptr<Properties> afterTexts;
    const auto recordTexts = [&] {
        platform::RecordingCanvas recording(
            start, textCalls.back().get(),
            [&](platform::CanvasCalls*) {
                textCalls.push_back(std::make_unique<platform::CanvasCalls>());
                return textCalls.back().get();
            },
            kBatchCalls);
        textCount = pass.draw(recording, texts, pass.size(), stop);
        recording.flush();
        afterTexts = std::make_unique<Properties>(recording);
    };

    // The work, taken in this order by whichever thread is free: the texts
    // first (they take long), then the parts after the first.
    std::atomic<std::size_t> next{0};
    const auto drawLayers = [&] {
        for (std::size_t task = next++; task < parts && !Stopped(stop); task = next++) {
            const std::size_t part = task; // 0 stands for the texts
            try {
                if (part == 0) {
                    recordTexts();
                    continue;
                }
                layers[part] = platform::blankLayer(size);
                canvases[part] = std::make_unique<platform::Canvas>(layers[part]);
                platform::copyProperties(start, *canvases[part]);
                canvases[part]->setPenStyle(kUnsetStyle);
                counts[part] = pass.draw(*canvases[part], cuts[part], cuts[part + 1], stop);
            } catch (...) {
                failures[part == 0 ? parts : part] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i)
        helpers.emplace_back(drawLayers);
    try {
        counts[0] = pass.draw(Canvas, cuts[0], cuts[1], stop);
    } catch (...) {
        failures[0] = std::current_exception();
    }
    drawLayers();
    for (std::thread& helper : helpers)
        helper.join();
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    if (Stopped(stop) || !afterTexts)
        return counts[0];
    // The canvas goes on with the pen of the last part that set one (a
    // record sets every pen property it draws with), as after one pass.
    for (std::size_t part = parts - 1; part > 0; --part) {
        if (canvases[part]->penStyle() != kUnsetStyle) {
            platform::copyProperties(*canvases[part], Canvas);
            break;
        }
    }
    const Properties afterLayers(Canvas);
    int count = counts[0];
    for (std::size_t part = 1; part < parts; ++part) {
        canvases[part].reset(); // its painter ends before its layer is read
        count += counts[part];
    }
    // The layers laid over the canvas in order, a band of rows per thread.
    const int rows = size.height();
    const auto layBand = [&](int band) {
        const int top = int(qint64(rows) * band / threads);
        const int bottom = int(qint64(rows) * (band + 1) / threads);
        Canvas.drawLayerRows(std::span(layers).subspan(1), top, bottom);
    };
    helpers.clear();
    for (int band = 1; band < threads; ++band)
        helpers.emplace_back(layBand, band);
    layBand(0);
    for (std::thread& helper : helpers)
        helper.join();
    // The texts' calls, each made with the properties it was recorded
    // with. Texts set no pen: the canvas keeps the pen it had, and takes the
    // brush and font the texts left.
    for (const auto& calls : textCalls)
        platform::replay(*calls, Canvas);
    Canvas.setPenColor(afterLayers.penColor);
    Canvas.setPenWidth(afterLayers.penWidth);
    Canvas.setPenStyle(afterLayers.penStyle);
    Canvas.setPenMode(afterLayers.penMode);
    Canvas.setBrushColor(afterTexts->brushColor);
    Canvas.setBrushStyle(afterTexts->brushStyle);
    Canvas.setFontColor(afterTexts->fontColor);
    Canvas.setFont(afterTexts->font);
    return count + textCount;
}

// The second thread runs the renderer on a canvas that records its calls
// (the store is read and written there alone meanwhile); this thread draws
// them on the canvas as they come, in order.
int DrawRecorded(const RecordPass& pass, platform::Canvas& Canvas)
{
    CallQueue queue(8);
    int count = 0;
    std::exception_ptr failure;
    platform::CanvasCalls after; // the properties the canvas is left with
    std::thread recorder([&] {
        try {
            platform::RecordingCanvas recording(
                Canvas, queue.take(),
                [&](platform::CanvasCalls* full) {
                    queue.hand(full);
                    return queue.take();
                },
                kBatchCalls);
            count = pass.draw(recording, 0, pass.size());
            recording.flush();
            after.fonts.push_back(recording.font());
            after.calls.push_back(platform::CanvasCall{
                platform::CanvasCall::Properties,
                {std::int32_t(recording.penColor()), recording.penWidth(),
                 std::int32_t(recording.penStyle()), std::int32_t(recording.penMode()),
                 std::int32_t(recording.brushColor()), std::int32_t(recording.brushStyle()),
                 std::int32_t(recording.fontColor()), 0}});
        } catch (...) {
            failure = std::current_exception();
        }
        queue.finish();
    });
    while (platform::CanvasCalls* calls = queue.next()) {
        platform::replay(*calls, Canvas);
        queue.drawn(calls);
    }
    recorder.join();
    if (failure)
        std::rethrow_exception(failure);
    platform::replay(after, Canvas);
    Canvas.setFont(after.fonts.front());
    return count;
}

} // namespace

int DrawPass(const RecordPass& pass, platform::Canvas& Canvas, DrawThreads Threads,
             const std::atomic<bool>* stop)
{
    if (Threads == DrawThreads::Calling
        || (Threads == DrawThreads::Large && pass.size() < kThreadedRecords))
        return pass.draw(Canvas, 0, pass.size(), stop);
    if (Canvas.penMode() == platform::PenMode::Copy)
        return DrawInParts(pass, Canvas, stop);
    return DrawRecorded(pass, Canvas);
}

int DrawDxf(DxfStore& s, const QString& LayerName, const TAcadPoint& Center, TColor BackColor,
            double DrawWidth, double DrawHeight, int PenWidth, platform::Canvas& Canvas,
            QPoint PixCenter, int WidthPx, int HeightPx, double DispScale, int ColorMode,
            bool NoCull, bool Coarse, DrawThreads Threads)
{
    const RecordPass pass(s, LayerName, Center, BackColor, DrawWidth, DrawHeight, PenWidth,
                          PixCenter, WidthPx, HeightPx, DispScale, ColorMode, NoCull, Coarse);
    return DrawPass(pass, Canvas, Threads);
}

} // namespace dxf
