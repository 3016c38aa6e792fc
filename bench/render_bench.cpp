// From a DXF file to a picture: generated drawings of about 10 MB and 100 MB
// loaded, prepared and drawn whole at 1920 x 1080 (the viewer's first
// picture) and as a 256 x 220 thumbnail (white on black, 8 bits). The seconds
// of each step, on the clock and in CPU time (which a busy machine disturbs
// less), are counters, so that drawing can be set against loading; the
// redraw benchmark times drawing alone, as the viewer repeats it.
#include "library/dxfimage.h"
#include "dxf/loaddrawing.h"
#include "dxf/loading.h"
#include "dxf/render.h"
#include "platform/canvas.h"
#include "gen/dxfgen.h"
#include "gen/benchmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

QString folder() { return QDir::tempPath() + QStringLiteral("/tessaline-bench"); }

QString drawingOf(long long megabytes)
{
    benchgen::MixedDrawing drawing;
    drawing.targetBytes = megabytes << 20;
    return benchgen::mixedDxfFile(drawing, folder());
}

// Seconds on the clock and of the process's CPU time since start.
class StepTimer {
public:
    StepTimer() { m_wall.start(); m_cpu = cpuSeconds(); }
    double wall() const { return double(m_wall.nsecsElapsed()) / 1e9; }
    double cpu() const { return cpuSeconds() - m_cpu; }

private:
    static double cpuSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    }
    QElapsedTimer m_wall;
    double m_cpu = 0;
};

struct StepSeconds {
    double wall = 0;
    double cpu = 0;
    void add(const StepTimer& timer)
    {
        wall += timer.wall();
        cpu += timer.cpu();
    }
};

// Arguments: megabytes, width, height, thumbnail (white on black into an
// 8-bit bitmap) or not.
void BM_DxfToPicture(benchmark::State& state)
{
    const QString path = drawingOf(state.range(0));
    const int width = int(state.range(1));
    const int height = int(state.range(2));
    const bool thumbnail = state.range(3) != 0;
    if (path.isEmpty()) {
        state.SkipWithError("the drawing could not be written");
        return;
    }
    StepSeconds load, prepare, draw;
    long long drawn = 0;
    for (auto _ : state) {
        dxf::DxfStore store;
        StepTimer loadTimer;
        QString result;
        if (!dxf::LoadDxfFile(store, path, nullptr, nullptr, result) || !result.isEmpty()) {
            state.SkipWithError("the drawing did not load");
            return;
        }
        load.add(loadTimer);
        StepTimer prepareTimer;
        dxf::PrepareDrawing(store);
        prepare.add(prepareTimer);
        StepTimer drawTimer;
        QImage picture(width, height, QImage::Format_RGB32);
        drawn = library::drawWholeDrawing(store, picture, thumbnail ? 1 : 0);
        if (thumbnail)
            benchmark::DoNotOptimize(library::toGrayBitmap8(picture));
        draw.add(drawTimer);
        state.PauseTiming(); // freeing the store is no step of the picture
        store = dxf::DxfStore();
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["load_s"] = load.wall / runs;
    state.counters["prepare_s"] = prepare.wall / runs;
    state.counters["draw_s"] = draw.wall / runs;
    state.counters["load_cpu_s"] = load.cpu / runs;
    state.counters["prepare_cpu_s"] = prepare.cpu / runs;
    state.counters["draw_cpu_s"] = draw.cpu / runs;
    state.counters["drawn"] = double(drawn);
}
BENCHMARK(BM_DxfToPicture)
    ->ArgNames({"MB", "width", "height", "thumb"})
    ->Args({10, 1920, 1080, 0})
    ->Args({10, 256, 220, 1})
    ->Iterations(3)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_DxfToPicture)
    ->ArgNames({"MB", "width", "height", "thumb"})
    ->Args({100, 1920, 1080, 0})
    ->Args({100, 256, 220, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Drawing alone, the drawing loaded once: what every redraw of the viewer costs.
void BM_RedrawWholeDrawing(benchmark::State& state)
{
    const QString path = drawingOf(state.range(0));
    dxf::DxfStore store;
    if (path.isEmpty() || !dxf::loadDrawing(store, path, nullptr)) {
        state.SkipWithError("the drawing did not load");
        return;
    }
    QImage picture(1920, 1080, QImage::Format_RGB32);
    long long drawn = 0;
    for (auto _ : state)
        drawn = library::drawWholeDrawing(store, picture, 0);
    state.SetItemsProcessed(state.iterations() * drawn);
    state.counters["drawn"] = double(drawn);
}
BENCHMARK(BM_RedrawWholeDrawing)->Arg(10)->Unit(benchmark::kMillisecond);

// A view of a quarter of the drawing's extents about the point a third of
// the way in, at 1280 x 800 (the viewer's wheel step in from the whole
// drawing), the renderer's index of the records made before: what a zoomed
// redraw costs.
void BM_RedrawZoomedView(benchmark::State& state)
{
    const QString path = drawingOf(state.range(0));
    dxf::DxfStore store;
    if (path.isEmpty() || !dxf::loadDrawing(store, path, nullptr)) {
        state.SkipWithError("the drawing did not load");
        return;
    }
    const double width = double(store.ExtMax.X - store.ExtMin.X) / 2;
    const double height = double(store.ExtMax.Y - store.ExtMin.Y) / 2;
    const dxf::TAcadPoint center{store.ExtMin.X + (store.ExtMax.X - store.ExtMin.X) / 3,
                                 store.ExtMax.Y - (store.ExtMax.Y - store.ExtMin.Y) / 3, 0};
    QImage picture(1280, 800, QImage::Format_RGB32);
    int drawn = 0;
    const auto draw = [&] {
        platform::Canvas canvas(picture);
        platform::ClearCanvas(canvas, 1280, 800, platform::clBlack);
        drawn = dxf::DrawDxf(store, QString(), center, platform::clBlack, width, height, 1, canvas,
                             QPoint(640, 400), 1280, 800, 0.95, 0, false, false);
    };
    draw(); // makes the index
    for (auto _ : state)
        draw();
    state.counters["drawn"] = double(drawn);
}
BENCHMARK(BM_RedrawZoomedView)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// Making the renderer's index of every drawable record.
void BM_BuildDrawIndex(benchmark::State& state)
{
    const QString path = drawingOf(state.range(0));
    dxf::DxfStore store;
    if (path.isEmpty() || !dxf::loadDrawing(store, path, nullptr)) {
        state.SkipWithError("the drawing did not load");
        return;
    }
    for (auto _ : state) {
        dxf::DrawIndex index;
        index.build(store);
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_BuildDrawIndex)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchgen::runOffscreenBenchmarks<QGuiApplication>(argc, argv);
}
