// Reading generated R2000 drawings of about 10 MB and 100 MB: the reader's
// throughput and peak memory, next to two plain reads of the same file that
// only count its lines (the floor any reader stands on).
//
// Files are generated once into $TMPDIR/tessaline-bench. Run with
//   --benchmark_counters_tabular=true
// The counters: MB_per_s, peak_MB (resident peak during the read, from the
// kernel's high-water mark reset before each run) and records.
#include "dxf/probes.h"
#include "dxf/reader.h"
#include "gen/dxfgen.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// The process's resident high-water mark in MB; resetPeak() starts it anew.
void resetPeak()
{
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

double peakMegabytes()
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            kb = std::atof(line + 6);
    std::fclose(f);
    return kb / 1024;
}

void report(benchmark::State& state, long long fileBytes, double peak)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * fileBytes);
    state.counters["MB_per_s"] = benchmark::Counter(double(fileBytes) / (1 << 20),
                                                    benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MB"] = peak;
}

void BM_ReadDxf(benchmark::State& state)
{
    const QString path = benchgen::benchDrawing(state.range(0));
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the drawing");
        return;
    }
    const long long bytes = QFile(path).size();
    double peak = 0;
    size_t records = 0;
    for (auto _ : state) {
        resetPeak();
        {
            dxf::DxfStore s;
            QString result, version;
            dxf::ReadDxf(s, path, nullptr, nullptr, result, "CP1252", version);
            if (!result.isEmpty())
                state.SkipWithError("the drawing did not read");
            records = 0;
            s.forEachArray([&records](const char*, const auto& a) { records += a.size(); });
            peak = std::max(peak, peakMegabytes());
        }
    }
    report(state, bytes, peak);
    state.counters["records"] = double(records);
}

// Blocks of 1 MB and memchr: the input floor.
void BM_CountLinesBlocks(benchmark::State& state)
{
    const QString path = benchgen::benchDrawing(state.range(0));
    const long long bytes = QFile(path).size();
    std::string block(1 << 20, '\0');
    double peak = 0;
    long long lines = 0;
    for (auto _ : state) {
        resetPeak();
        std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "rb");
        lines = 0;
        size_t got;
        while ((got = std::fread(block.data(), 1, block.size(), f)) > 0)
            for (const char* p = block.data(); (p = static_cast<const char*>(
                                                    std::memchr(p, '\n', size_t(block.data() + got - p))));
                 ++p)
                ++lines;
        std::fclose(f);
        benchmark::DoNotOptimize(lines);
        peak = std::max(peak, peakMegabytes());
    }
    report(state, bytes, peak);
    state.counters["lines"] = double(lines);
}

// std::getline into a string per line: the plain line-by-line read.
void BM_CountLinesGetline(benchmark::State& state)
{
    const QString path = benchgen::benchDrawing(state.range(0));
    const long long bytes = QFile(path).size();
    double peak = 0;
    long long lines = 0;
    for (auto _ : state) {
        resetPeak();
        std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
        std::string line;
        lines = 0;
        while (std::getline(in, line))
            ++lines;
        benchmark::DoNotOptimize(lines);
        peak = std::max(peak, peakMegabytes());
    }
    report(state, bytes, peak);
    state.counters["lines"] = double(lines);
}

} // namespace

BENCHMARK(BM_CountLinesBlocks)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountLinesGetline)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDxf)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
