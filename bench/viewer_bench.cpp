// The viewer window on the generated drawings, its image 1280 x 800: opening
// a drawing (until the window is shown under the drawing's name, the read
// going on beside it; read and prepare, until the drawing is handed over and
// the window answers; and until its first picture, which a large drawing
// draws in the background, is shown), the first picture alone, one wheel
// step and one pan preview. Time is both wall
// clock and CPU of the GUI thread (the benchmark's "CPU" column).
#include "gen/benchmain.h"
#include "gen/dxfgen.h"
#include "viewer/viewerwindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <map>
#include <memory>

namespace {

constexpr int kImageWidth = 1280;
constexpr int kImageHeight = 800;

// One viewer window per drawing size, kept for the run (and closed before
// the application ends).
std::map<long long, std::unique_ptr<ViewerWindow>> viewers;

// Until the read under way has ended and its drawing is shown.
void waitForHandover(ViewerWindow& form)
{
    bool ended = false;
    QObject context;
    QObject::connect(&form.session(), &viewer::DrawingSession::finished, &context,
                     [&](dxf::LoadOutcome outcome) { ended = outcome != dxf::LoadOutcome::Stopped; });
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

ViewerWindow* viewerOf(long long megabytes, bool open)
{
    auto& form = viewers[megabytes];
    if (!form) {
        form = std::make_unique<ViewerWindow>();
        form->image()->setFixedSize(kImageWidth, kImageHeight);
        open = true;
    }
    if (open) {
        const QString path = benchgen::benchDrawing(megabytes);
        if (path.isEmpty())
            return nullptr;
        form->openDrawing(path);
        waitForHandover(*form);
    }
    return form->store().DrawLines.empty() ? nullptr : form.get();
}

// Until the view's own picture is shown: a large drawing's wheel step shows
// a preview at once and draws its picture in the background.
void waitForPicture(ViewerWindow& form)
{
    while (form.pictureBeingDrawn())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The view of the whole drawing, as after opening it.
void fitView(ViewerWindow& form)
{
    form.viewState().fitExtents(form.store().ExtMin, form.store().ExtMax);
}

// The viewer of the benchmark's drawing, opened once; none when the drawing
// did not open (the benchmark is then skipped).
ViewerWindow* openViewer(benchmark::State& state)
{
    ViewerWindow* form = viewerOf(state.range(0), false);
    if (!form)
        state.SkipWithError("the drawing did not open");
    return form;
}

// The same showing the whole drawing, as after opening.
ViewerWindow* wholeDrawingViewer(benchmark::State& state)
{
    ViewerWindow* form = openViewer(state);
    if (form) {
        fitView(*form);
        form->redrawView(true, false);
    }
    return form;
}

void counters(benchmark::State& state, ViewerWindow& form)
{
    const auto& s = form.store();
    state.counters["records"] =
        double(s.DrawLines.size() + s.DrawCircles.size() + s.DrawArcs.size() + s.DrawTexts.size());
}

void BM_ViewerOpen(benchmark::State& state)
{
    ViewerWindow* form = nullptr;
    for (auto _ : state)
        form = viewerOf(state.range(0), true);
    if (!form) {
        state.SkipWithError("the drawing did not open");
        return;
    }
    counters(state, *form);
}

// openDrawing alone: the window shown under the drawing's name, the read
// started beside it (its read and preparation, until the handover, are
// untimed; "read_ms" tells them).
void BM_ViewerOpenShown(benchmark::State& state)
{
    ViewerWindow* form = openViewer(state);
    if (!form)
        return;
    const QString path = benchgen::benchDrawing(state.range(0));
    double readMs = 0;
    for (auto _ : state) {
        form->openDrawing(path);
        state.PauseTiming();
        if (!form->isVisible() || form->windowTitle() != QFileInfo(path).fileName())
            state.SkipWithError("the window was not shown under the drawing's name");
        QElapsedTimer read;
        read.start();
        waitForHandover(*form);
        readMs += double(read.elapsed());
        state.ResumeTiming();
    }
    state.counters["read_ms"] = readMs / double(state.iterations());
    counters(state, *form);
}

// A close of the window while its drawing is read (arg 1: at the first
// step of the progress bar) or prepared (arg 2: once the layer list is
// filled), until the read's thread has ended. The close itself waits for
// nothing; the program's exit waits for a read told to stop (arg 1), not
// for a preparation (arg 2), which ends on its own.
void BM_ViewerCloseWhileReading(benchmark::State& state)
{
    ViewerWindow* form = openViewer(state);
    if (!form)
        return;
    const QString path = benchgen::benchDrawing(state.range(0));
    const bool preparing = state.range(1) == 2;
    for (auto _ : state) {
        state.PauseTiming();
        bool reached = false, ended = false;
        QObject context;
        QObject::connect(&form->session(), &viewer::DrawingSession::progressed, &context,
                         [&](int) { reached = reached || !preparing; });
        QObject::connect(&form->session(), &viewer::DrawingSession::layersRead, &context,
                         [&](const dxf::DxfStore&) { reached = true; });
        QObject::connect(&form->session(), &viewer::DrawingSession::finished, &context,
                         [&](dxf::LoadOutcome) { ended = true; });
        form->openDrawing(path);
        while (!reached && !ended)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.ResumeTiming();
        form->close();
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    form->openDrawing(path); // the drawing back for the cases after
    waitForHandover(*form);
}

void BM_ViewerOpenPicture(benchmark::State& state)
{
    ViewerWindow* form = nullptr;
    for (auto _ : state) {
        form = viewerOf(state.range(0), true);
        if (form)
            waitForPicture(*form);
    }
    if (!form) {
        state.SkipWithError("the drawing did not open");
        return;
    }
    counters(state, *form);
}

void BM_ViewerFirstPicture(benchmark::State& state)
{
    ViewerWindow* form = openViewer(state);
    if (!form)
        return;
    fitView(*form);
    for (auto _ : state)
        form->redrawView(true, false);
    counters(state, *form);
}

// One wheel notch at the image centre; turns alternate in and out so that
// every step draws about the same part of the drawing. Timed until the
// step's picture is shown, or with preview until the window takes events
// again (a large drawing's preview shown; its picture is awaited untimed).
void alternateWheel(benchmark::State& state, bool preview)
{
    ViewerWindow* form = openViewer(state);
    if (!form)
        return;
    fitView(*form);
    const QPoint centre = form->image()->mapToGlobal(QPoint(kImageWidth / 3, kImageHeight / 3));
    bool in = true;
    for (auto _ : state) {
        if (in)
            form->zoomInAt(centre);
        else
            form->zoomOutAt(centre);
        if (preview)
            state.PauseTiming();
        waitForPicture(*form);
        if (preview)
            state.ResumeTiming();
        in = !in;
    }
    counters(state, *form);
}

void BM_ViewerWheelStep(benchmark::State& state) { alternateWheel(state, false); }
void BM_ViewerWheelPreview(benchmark::State& state) { alternateWheel(state, true); }

// One wheel notch in from the whole drawing (a quarter of it shown), and
// the notch back out to the whole drawing, each until its picture is shown:
// the two halves of the alternating step above, timed apart.
void wheelFromTo(benchmark::State& state, bool in)
{
    ViewerWindow* form = openViewer(state);
    if (!form)
        return;
    const QPoint centre = form->image()->mapToGlobal(QPoint(kImageWidth / 3, kImageHeight / 3));
    for (auto _ : state) {
        state.PauseTiming();
        fitView(*form);
        if (!in)
            form->zoomInAt(centre);
        waitForPicture(*form);
        state.ResumeTiming();
        if (in)
            form->zoomInAt(centre);
        else
            form->zoomOutAt(centre);
        waitForPicture(*form);
    }
    counters(state, *form);
}

void BM_ViewerWheelIn(benchmark::State& state) { wheelFromTo(state, true); }
void BM_ViewerWheelOut(benchmark::State& state) { wheelFromTo(state, false); }

// One move of a middle-button drag: the coarse preview.
void BM_ViewerPanPreview(benchmark::State& state)
{
    ViewerWindow* form = openViewer(state);
    if (!form)
        return;
    fitView(*form);
    const QPoint from(kImageWidth / 2, kImageHeight / 2);
    form->onImagePressed(Qt::MiddleButton, Qt::NoModifier, from);
    int step = 0;
    for (auto _ : state) {
        ++step;
        const int d = 20 + (step % 2) * 20;
        form->onImageMoved(Qt::NoModifier, from + QPoint(d, d));
    }
    form->onImageReleased(Qt::MiddleButton, Qt::NoModifier, from);
    counters(state, *form);
}

// The release of a middle-button drag, until the window takes events again
// (a large drawing's preview shown; its picture is awaited untimed).
void BM_ViewerPanRelease(benchmark::State& state)
{
    ViewerWindow* form = openViewer(state);
    if (!form)
        return;
    const QPoint from(kImageWidth / 2, kImageHeight / 2);
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fitView(*form);
        form->redrawView(true, false);
        const QPoint to = from + QPoint(40, (++step % 2) * 40 - 20);
        form->onImagePressed(Qt::MiddleButton, Qt::NoModifier, from);
        form->onImageMoved(Qt::NoModifier, to);
        state.ResumeTiming();
        form->onImageReleased(Qt::MiddleButton, Qt::NoModifier, to);
        state.PauseTiming();
        waitForPicture(*form);
        state.ResumeTiming();
    }
    counters(state, *form);
}

// A click on a layer: its flash (three times inverted and back, a pause
// between) and the redraw after it, until that picture is shown. The CPU
// column is what the flash costs the GUI thread.
void BM_ViewerLayerFlash(benchmark::State& state)
{
    ViewerWindow* form = wholeDrawingViewer(state);
    if (!form)
        return;
    for (auto _ : state) {
        form->onLayerClicked(form->layerList()->item(3));
        while (form->layerFlashRunning() || form->pictureBeingDrawn())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    counters(state, *form);
}

// A Shift-click: the pick of the record nearest to the pointer, marked and
// reported, and its release.
void BM_ViewerPick(benchmark::State& state)
{
    ViewerWindow* form = wholeDrawingViewer(state);
    if (!form)
        return;
    const QPoint at(kImageWidth / 3, kImageHeight / 3);
    for (auto _ : state) {
        form->onImagePressed(Qt::LeftButton, Qt::ShiftModifier, at);
        form->onImageReleased(Qt::LeftButton, Qt::ShiftModifier, at);
    }
    counters(state, *form);
}

// The first wheel step right after opening, until the window takes events
// again, while the draw index is still being made beside it.
void BM_ViewerFirstStepAfterOpen(benchmark::State& state)
{
    ViewerWindow* form = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        form = viewerOf(state.range(0), true);
        if (!form)
            break;
        const QPoint at = form->image()->mapToGlobal(QPoint(kImageWidth / 3, kImageHeight / 3));
        state.ResumeTiming();
        form->zoomInAt(at);
        state.PauseTiming();
        waitForPicture(*form);
        state.ResumeTiming();
    }
    if (!form) {
        state.SkipWithError("the drawing did not open");
        return;
    }
    counters(state, *form);
}

BENCHMARK(BM_ViewerOpen)->Arg(10)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerOpenShown)->Arg(10)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerOpenPicture)->Arg(10)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerFirstPicture)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerWheelStep)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerPanPreview)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerOpen)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerOpenShown)->Arg(100)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerCloseWhileReading)->Args({100, 1})->Args({100, 2})->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerOpenPicture)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerFirstPicture)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerWheelStep)->Arg(100)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerPanPreview)->Arg(100)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerWheelIn)->Arg(100)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerWheelOut)->Arg(100)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerWheelPreview)->Arg(100)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerPanRelease)->Arg(100)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerFirstStepAfterOpen)->Arg(100)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerLayerFlash)->Arg(100)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerPick)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchgen::runOffscreenBenchmarks<QApplication>(argc, argv, [] { viewers.clear(); });
}
