// Inputs that once cost time out of proportion to their size, each at two
// sizes four times apart: time per item should stay the same.
//   ManyLayers         LINEs each on a layer of its own (layer lookups)
//   ManyEscapes        one MTEXT of distinct \U+XXXX escapes (escape decoding)
//   MultiplyingInserts INSERTs of a block of 100 INSERTs of a 100-line block,
//                      read and prepared (expansion)
// Items are lines, escapes and expanded lines.
#include "dxf/layers.h"
#include "dxf/loading.h"
#include "dxf/reader.h"
#include "gen/hostilegen.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void readBytes(dxf::DxfStore& s, const std::string& bytes)
{
    QString result, version;
    dxf::ReadDxfBytes(s, bytes, QStringLiteral("bench.dxf"), nullptr, result, "UTF-8", version);
}

void BM_ManyLayers(benchmark::State& state)
{
    const int lines = int(state.range(0));
    const std::string bytes = benchgen::linesOnDistinctLayers(lines).toStdString();
    for (auto _ : state) {
        dxf::DxfStore s;
        readBytes(s, bytes);
        dxf::ApplyDrawAttributes(s);
        benchmark::DoNotOptimize(s.Layers.size());
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_ManyLayers)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_ManyEscapes(benchmark::State& state)
{
    const int escapes = int(state.range(0));
    const std::string bytes = benchgen::mtextOfEscapes(escapes).toStdString();
    for (auto _ : state) {
        dxf::DxfStore s;
        readBytes(s, bytes);
        benchmark::DoNotOptimize(s.DrawTexts.front().str.size());
    }
    state.SetItemsProcessed(state.iterations() * escapes);
}
BENCHMARK(BM_ManyEscapes)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_MultiplyingInserts(benchmark::State& state)
{
    const int outer = int(state.range(0));
    const std::string bytes = benchgen::multiplyingInserts(outer, 100, 100).toStdString();
    size_t lines = 0;
    for (auto _ : state) {
        dxf::DxfStore s;
        readBytes(s, bytes);
        dxf::PrepareDrawing(s);
        lines = s.DrawLines.size();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * lines));
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_MultiplyingInserts)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
