// Scanning a drawing library: the main window's top-folder change (the tree
// listed, every folder probed for drawings, the status line and the event
// queue pumped per item, the first folder listed and its first page filled)
// next to a plain recursive listing of the same tree.
//
// The library: 25 groups of 20 folders, 20 drawings in each folder
// (10,000 drawings in 500 folders), made once in a temporary folder.
#include "app/kestrelmainform.h"
#include "platform/events.h"
#include "gen/benchmain.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kGroups = 25;
constexpr int kFoldersPerGroup = 20;
constexpr int kDrawingsPerFolder = 20;

struct Library {
    QTemporaryDir dir;
    QTemporaryDir home;

    Library()
    {
        for (int g = 0; g < kGroups; ++g)
            for (int f = 0; f < kFoldersPerGroup; ++f) {
                const QString folder = dir.filePath(QStringLiteral("group%1/folder%2").arg(g, 2, 10, QLatin1Char('0')).arg(f, 2, 10, QLatin1Char('0')));
                QDir().mkpath(folder);
                for (int d = 0; d < kDrawingsPerFolder; ++d) {
                    QFile file(folder + QStringLiteral("/part%1.dwg").arg(d, 3, 10, QLatin1Char('0')));
                    file.open(QIODevice::WriteOnly);
                }
            }
        qputenv("TESSALINE_HOME", home.path().toLocal8Bit());
        QFile list(home.filePath(QStringLiteral("KestrelTopDirs.txt")));
        list.open(QIODevice::WriteOnly);
        list.write(dir.path().toUtf8() + "\n");
    }
};

Library& library()
{
    static Library lib;
    return lib;
}

void BM_PlainRecursiveListing(benchmark::State& state)
{
    const QString top = library().dir.path();
    for (auto _ : state) {
        const int drawings = benchgen::countDrawingsBelow(top);
        benchmark::DoNotOptimize(drawings);
        if (drawings != kGroups * kFoldersPerGroup * kDrawingsPerFolder)
            state.SkipWithError("wrong drawing count");
    }
}
BENCHMARK(BM_PlainRecursiveListing)->Unit(benchmark::kMillisecond);

void BM_ScanAndFirstPage(benchmark::State& state)
{
    library();
    auto form = std::make_unique<TKestrelMainForm>();  // its creation scans once
    form->show();
    const long long pumpsBefore = platform::pumpCount();
    for (auto _ : state) {
        form->ComboBox1Change();
        if (form->ComboBox2->count() != kGroups * kFoldersPerGroup
            || form->ImgAry[kDrawingsPerFolder - 1]->hint().isEmpty())
            state.SkipWithError("the scan did not show the library");
    }
    state.counters["pumps_per_scan"] =
        double(platform::pumpCount() - pumpsBefore) / double(state.iterations());
    form->hide();
    form.reset();
}
BENCHMARK(BM_ScanAndFirstPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchgen::runOffscreenBenchmarks<QApplication>(argc, argv);
}
