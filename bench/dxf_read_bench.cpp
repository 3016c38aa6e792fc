// Reading generated R2000 drawings of about 10 MB and 100 MB: the reader's
// throughput and peak memory, next to two plain reads of the same file that
// only count its lines (the floor any reader stands on).
//
// Files are generated once into $TMPDIR/tessaline-bench. Run with
//   --benchmark_counters_tabular=true
// The counters: MB_per_s, peak_MB (resident peak during the read, from the
// kernel's high-water mark reset before each run) and records.
//
//   dxf_read_bench --store-digests=FILE
// writes instead, for the generated drawings and every DXF of the corpus, one
// line per array and stage (as read, as prepared) with its record count and a
// digest of every field of every record: run it before and after a change to
// the reader or the preparation and compare the files.
#include "dxf/loaddrawing.h"
#include "dxf/probes.h"
#include "dxf/reader.h"
#include "gen/dxfgen.h"
#include "gen/storedigest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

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

// Reads the drawing; split: how (nullptr: as ReadDxf chooses by size).
void readDrawing(benchmark::State& state, dxf::ReadSplit* split)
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
            dxf::ReadDxf(s, path, nullptr, nullptr, result, "CP1252", version, split);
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

void BM_ReadDxf(benchmark::State& state)
{
    readDrawing(state, nullptr);
}

// The same in one pass, never split.
void BM_ReadDxfOnePass(benchmark::State& state)
{
    dxf::ReadSplit never;
    never.cut = LLONG_MAX;
    readDrawing(state, &never);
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

int writeStoreDigests(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 2;
    QTextStream out(&f);
    QStringList paths{benchgen::benchDrawing(10), benchgen::benchDrawing(100)};
    for (const char* folder : {"/../shared/corpus", "/../shared/findings"}) {
        QStringList found;
        QDirIterator it(QLatin1String(TESSALINE_SOURCE_DIR) + QLatin1String(folder),
                        {QStringLiteral("*.dxf"), QStringLiteral("*.DXF")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        found.sort();
        paths += found;
    }
    const QString root = QDir(QStringLiteral(TESSALINE_SOURCE_DIR "/..")).canonicalPath() + u'/';
    for (const QString& path : paths) {
        QString name = QFileInfo(path).canonicalFilePath();
        name = name.startsWith(root) ? name.mid(root.size()) : QFileInfo(path).fileName();
        dxf::DxfStore s;
        dxf::LoadOptions options;
        options.keepPartial = true;
        options.beforePrepare = [&](const dxf::DxfStore& read) {
            dxfdigest::digestStore(out, name, "read", const_cast<dxf::DxfStore&>(read));
        };
        const dxf::LoadOutcome outcome = dxf::loadDrawing(s, path, nullptr, options);
        out << name << "\toutcome\t" << int(outcome) << '\n';
        if (outcome == dxf::LoadOutcome::Prepared)
            dxfdigest::digestStore(out, name, "prepared", s);
    }
    std::printf("%d drawings\n", int(paths.size()));
    return 0;
}

} // namespace

BENCHMARK(BM_CountLinesBlocks)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountLinesGetline)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDxf)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDxfOnePass)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    const char* digests = "--store-digests=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], digests, std::strlen(digests)) == 0)
            return writeStoreDigests(QString::fromLocal8Bit(argv[i] + std::strlen(digests)));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
