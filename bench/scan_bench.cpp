// Scanning a drawing library: the browser's top-folder change (the tree
// walked on a worker, every folder probed for drawings, the first folder
// listed and its first page's pictures made) next to a plain recursive
// listing of the same tree.
//
// The library: 25 groups of 20 folders, 20 drawings in each folder
// (10,000 drawings in 500 folders), made once in a temporary folder.
#include "library/librarybrowser.h"
#include "gen/benchmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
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
    library::LibraryBrowser browser;
    browser.setTopFolders({library().dir.path()});
    QEventLoop loop;
    QObject::connect(&browser, &library::LibraryBrowser::picturesFinished, &loop, &QEventLoop::quit);
    for (auto _ : state) {
        browser.chooseTopFolder(0);
        loop.exec();
        if (browser.folders().size() != kGroups * kFoldersPerGroup
            || browser.drawingOfSlot(kDrawingsPerFolder - 1) < 0)
            state.SkipWithError("the scan did not show the library");
    }
}
BENCHMARK(BM_ScanAndFirstPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchgen::runOffscreenBenchmarks<QCoreApplication>(argc, argv);
}
