// Reading and preparing INSERT-heavy drawings: 1,000 blocks inserted 50,000
// and 100,000 times, without and with one level of nesting. Preparing should
// take time in proportion to the records it produces (items per second
// steady across sizes); the read time of the same file stands beside it.
// Mixed drawings of every entity kind (5 and 10 MB) show the flattening
// steps at work.
#include "dxf/loading.h"
#include "gen/dxfgen.h"
#include "gen/insertgen.h"

#include <QDir>
#include <QString>

#include <benchmark/benchmark.h>

namespace {

using namespace dxf;

QString folder() { return QDir::tempPath() + QStringLiteral("/tessaline-bench"); }

benchgen::InsertDrawing shape(const benchmark::State& state)
{
    benchgen::InsertDrawing d;
    d.blocks = 1000;
    d.inserts = static_cast<int>(state.range(0));
    d.nested = state.range(1) != 0;
    return d;
}

bool load(DxfStore& s, const QString& path)
{
    QString result;
    return LoadDxfFile(s, path, nullptr, nullptr, result) && result.isEmpty();
}

long long drawables(const DxfStore& s)
{
    return static_cast<long long>(s.DrawLines.size() + s.DrawCircles.size() + s.DrawArcs.size()
                                  + s.DrawTexts.size());
}

void BM_ReadInsertDrawing(benchmark::State& state)
{
    const QString path = benchgen::writeInsertDrawing(shape(state), folder());
    DxfStore s;
    for (auto _ : state)
        if (!load(s, path))
            state.SkipWithError("the generated drawing did not load");
    state.counters["inserts"] = static_cast<double>(s.DrawInserts.size());
}

void prepareLoaded(benchmark::State& state, const QString& path)
{
    long long produced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DxfStore s;
        if (!load(s, path)) {
            state.SkipWithError("the generated drawing did not load");
            break;
        }
        state.ResumeTiming();
        PrepareDrawing(s);
        benchmark::DoNotOptimize(s.ExtMax);
        state.PauseTiming();
        produced = drawables(s);
        s = DxfStore(); // freeing the drawing is not part of preparing it
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * produced);
    state.counters["drawables"] = static_cast<double>(produced);
}

void BM_PrepareInsertDrawing(benchmark::State& state)
{
    prepareLoaded(state, benchgen::writeInsertDrawing(shape(state), folder()));
    if (state.counters["drawables"] != static_cast<double>(benchgen::expectedDrawables(shape(state))))
        state.SkipWithError("the prepared drawing does not hold the expected records");
}

QString mixedDrawing(const benchmark::State& state)
{
    benchgen::MixedDrawing d;
    d.targetBytes = state.range(0) << 20;
    return benchgen::mixedDxfFile(d, folder());
}

void BM_ReadMixedDrawing(benchmark::State& state)
{
    const QString path = mixedDrawing(state);
    DxfStore s;
    for (auto _ : state)
        if (!load(s, path))
            state.SkipWithError("the generated drawing did not load");
}

void BM_PrepareMixedDrawing(benchmark::State& state) { prepareLoaded(state, mixedDrawing(state)); }

} // namespace

BENCHMARK(BM_ReadInsertDrawing)->ArgsProduct({{50000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareInsertDrawing)->ArgsProduct({{50000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMixedDrawing)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareMixedDrawing)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
