// From a DXF file to a picture: generated drawings of about 10 MB and 100 MB
// loaded, prepared and drawn whole at 1920 x 1080 (the viewer's first
// picture) and as a 256 x 220 thumbnail (white on black, 8 bits). The seconds
// of each step are counters, so that drawing can be set against loading; the
// redraw benchmark times drawing alone, as the viewer repeats it.
#include "app/dxfimage.h"
#include "gen/dxfgen.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

QString folder() { return QDir::tempPath() + QStringLiteral("/tessaline-bench"); }

QString drawingOf(long long megabytes)
{
    benchgen::MixedDrawing drawing;
    drawing.targetBytes = megabytes << 20;
    return benchgen::mixedDxfFile(drawing, folder());
}

double secondsOf(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e9; }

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
    app::DxfRenderTimes total;
    long long drawn = 0;
    for (auto _ : state) {
        dxf::DxfStore store;
        app::DxfRenderTimes times;
        if (!app::loadDrawing(store, path, nullptr, &times)) {
            state.SkipWithError("the drawing did not load");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        QImage picture(width, height, QImage::Format_RGB32);
        drawn = app::drawWholeDrawing(store, picture, thumbnail ? 1 : 0);
        if (thumbnail)
            benchmark::DoNotOptimize(app::toGrayBitmap8(picture));
        total.loadSeconds += times.loadSeconds;
        total.prepareSeconds += times.prepareSeconds;
        total.drawSeconds += secondsOf(timer);
        state.PauseTiming(); // freeing the store is no step of the picture
        store = dxf::DxfStore();
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["load_s"] = total.loadSeconds / runs;
    state.counters["prepare_s"] = total.prepareSeconds / runs;
    state.counters["draw_s"] = total.drawSeconds / runs;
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
    if (path.isEmpty() || !app::loadDrawing(store, path, nullptr)) {
        state.SkipWithError("the drawing did not load");
        return;
    }
    QImage picture(1920, 1080, QImage::Format_RGB32);
    long long drawn = 0;
    for (auto _ : state)
        drawn = app::drawWholeDrawing(store, picture, 0);
    state.SetItemsProcessed(state.iterations() * drawn);
    state.counters["drawn"] = double(drawn);
}
BENCHMARK(BM_RedrawWholeDrawing)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
