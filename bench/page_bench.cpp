// One page change of the thumbnail grid: 30 drawings, each preview decoded
// and fitted into a 43 x 43 slot, against only reading the same 30 files.
#include "library/thumbfit.h"
#include "preview/dwgthumbnail.h"
#include "gen/benchmain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

// Times three ways of going through the same page of drawings: filling slots, decoding the
// previews alone, and reading the files whole. The list of paths is built once, on first use, and
// shared by the three benchmarks. Each one checks the list before its timed loop, so the search
// and the trial decoding stay out of the figures. Each reports one item per drawing, which makes
// their rates directly comparable.
constexpr int kPageSize = 30;
constexpr int kSlot = 43;

// The corpus beside the project (TESSALINE_CORPUS overrides it).
QString corpusDwgDir()
{
    const QString env = qEnvironmentVariable("TESSALINE_CORPUS");
    // An empty variable counts as unset. With /data the drawings are sought below /data/dwg.
    const QString corpus = env.isEmpty()
                               ? QFileInfo(QStringLiteral(__FILE__)).absolutePath()
                                     + QStringLiteral("/../../shared/corpus")
                               : env;
    return corpus + QStringLiteral("/dwg");
}

// The first 30 corpus drawings (sorted by path) that carry a preview.
const QStringList& pageOfDrawings()
{
    static const QStringList page = [] {
        QStringList all;
        QDirIterator it(corpusDwgDir(), {QStringLiteral("*.dwg")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            all << it.next();
        // QDirIterator promises no order; sorting makes runs over an unchanged corpus measure the
        // same drawings.
        all.sort();
        QStringList withPreview;
        for (const QString& path : all) {
            QImage picture;
            if (preview::LoadDwgThumbnail(path, picture) && withPreview.size() < kPageSize)
                withPreview << path;
        }
        return withPreview;
    }();
    return page;
}

bool havePage(benchmark::State& state)
{
    // The list is capped at kPageSize, so equality means a full page, which the item counts below
    // rely on.
    if (pageOfDrawings().size() == kPageSize)
        return true;
    // This does not leave the benchmark function, so the caller must return on false.
    state.SkipWithError("fewer than 30 corpus drawings with a preview");
    return false;
}

void BM_PageChange(benchmark::State& state)
{
    if (!havePage(state))
        return;
    // One image serves every slot, keeping its allocation out of the timing.
    QImage slot(kSlot, kSlot, QImage::Format_RGB32);
    for (auto _ : state)
        for (const QString& path : pageOfDrawings()) {
            library::fillSlotPicture(path, slot, true);
            benchmark::DoNotOptimize(slot.constBits());
        }
    // Ten iterations count as 300 items.
    state.SetItemsProcessed(state.iterations() * kPageSize);
}
BENCHMARK(BM_PageChange)->Unit(benchmark::kMillisecond);

void BM_PreviewDecodeOnly(benchmark::State& state)
{
    if (!havePage(state))
        return;
    for (auto _ : state)
        for (const QString& path : pageOfDrawings()) {
            QImage picture;
            benchmark::DoNotOptimize(preview::LoadDwgThumbnail(path, picture));
        }
    state.SetItemsProcessed(state.iterations() * kPageSize);
}
BENCHMARK(BM_PreviewDecodeOnly)->Unit(benchmark::kMillisecond);

void BM_ReadWholeFiles(benchmark::State& state)
{
    if (!havePage(state))
        return;
    // Summed over all iterations, since SetBytesProcessed takes the total and not the bytes of one
    // pass.
    qint64 bytes = 0;
    for (auto _ : state)
        for (const QString& path : pageOfDrawings()) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            const QByteArray all = file.readAll();
            bytes += all.size();
            benchmark::DoNotOptimize(all.constData());
        }
    state.SetItemsProcessed(state.iterations() * kPageSize);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadWholeFiles)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt needs this attribute set before the application object is constructed.
    QGuiApplication::setAttribute(Qt::AA_Use96Dpi);
    return benchgen::runOffscreenBenchmarks<QGuiApplication>(argc, argv);
}
