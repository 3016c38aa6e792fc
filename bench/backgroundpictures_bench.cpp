// A page of 30 drawings without a preview, pictured in the background: the
// time from choosing the folder until every slot whose drawing can be
// pictured shows its picture, through the browser with the serving bundled
// converter and a fresh, private thumbnail cache each time.
//
// The drawings: the corpus DWGs that show no picture of their own, copied
// round after round into a temporary folder until there are 30.
// Counters:
//   page_s        until the last slot of the page got its picture
//   first_s       until the first slot got its picture
//   pictured      slots that got a picture; failed: drawings that cannot be
//                 pictured (the converter or the reader refuses them)
//   per_picture_s page_s / pictured
// BM_PageFromCache: the same page again with the cache filled (the page's
// own pictures job).
#include "library/backgroundpictures.h"
#include "library/librarybrowser.h"
#include "gen/benchmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

QString corpusFolder() { return QStringLiteral(TESSALINE_SOURCE_DIR "/../shared/corpus/dwg"); }

QString bundledConverter()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/tessaline-dwg2dxf");
}

// 30 copies of the preview-less corpus drawings in folder.
int copyPage(const QString& folder)
{
    QStringList bare;
    const library::ThumbnailCache none(folder + QStringLiteral("/.no-cache"));
    QDirIterator it(corpusFolder(), {QStringLiteral("*.dwg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString dwg = it.next();
        if (library::BackgroundPictures::needsPicture(dwg, none))
            bare.append(dwg);
    }
    bare.sort();
    for (int i = 0; i < library::LibraryBrowser::kSlotCount && !bare.isEmpty(); ++i)
        QFile::copy(bare[i % bare.size()], folder + QStringLiteral("/p%1.dwg").arg(i, 2, 10, QLatin1Char('0')));
    QDir(folder + QStringLiteral("/.no-cache")).removeRecursively();
    return int(bare.size());
}

struct PageRun {
    double pageSeconds = 0;
    double firstSeconds = 0;
    int pictured = 0;
    int failed = 0;
};

// Opens folder in a browser and runs its event loop until the background
// work is done and each picture made has reached its slot.
PageRun runPage(const QString& folder)
{
    library::LibraryBrowser browser;
    browser.setSlotSize(QSize(43, 43));
    browser.background().setBundledConverter(bundledConverter());
    PageRun run;
    QSet<QString> made;
    QSet<int> shown;
    QElapsedTimer clock;
    QEventLoop loop;
    QObject::connect(&browser.background(), &library::BackgroundPictures::pictureReady,
                     [&](const QString& drawing) { made.insert(drawing); });
    QObject::connect(&browser.background(), &library::BackgroundPictures::pictureFailed,
                     [&](const QString&, const QString&) { ++run.failed; });
    QObject::connect(&browser, &library::LibraryBrowser::slotPictureReady, [&](int slot, const QImage&) {
        const int index = browser.drawingOfSlot(slot);
        if (index < 0 || !made.contains(browser.drawingPath(index)) || shown.contains(slot))
            return;
        shown.insert(slot);
        if (shown.size() == 1)
            run.firstSeconds = clock.nsecsElapsed() / 1e9;
        run.pageSeconds = clock.nsecsElapsed() / 1e9;
    });
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (!browser.scanning() && !browser.picturesPending() && !browser.background().busy()
            && shown.size() >= made.size())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    clock.start();
    browser.setTopFolders({folder});
    browser.chooseTopFolder(0);
    loop.exec();
    run.pictured = int(shown.size());
    if (run.pictured == 0)
        run.pageSeconds = clock.nsecsElapsed() / 1e9;
    return run;
}

void BM_PageOfDrawingsWithoutPreview(benchmark::State& state)
{
    QTemporaryDir library;
    const int kinds = copyPage(library.path());
    PageRun last;
    for (auto _ : state) {
        QTemporaryDir cache;
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
        last = runPage(library.path());
        state.SetIterationTime(last.pageSeconds);
    }
    state.counters["kinds"] = kinds;
    state.counters["page_s"] = last.pageSeconds;
    state.counters["first_s"] = last.firstSeconds;
    state.counters["pictured"] = last.pictured;
    state.counters["failed"] = last.failed;
    state.counters["per_picture_s"] = last.pictured > 0 ? last.pageSeconds / last.pictured : 0;
}
BENCHMARK(BM_PageOfDrawingsWithoutPreview)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_PageFromCache(benchmark::State& state)
{
    QTemporaryDir library;
    copyPage(library.path());
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    runPage(library.path());  // fills the cache
    for (auto _ : state) {
        library::LibraryBrowser browser;
        browser.setSlotSize(QSize(43, 43));
        QEventLoop loop;
        QObject::connect(&browser, &library::LibraryBrowser::picturesFinished, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        browser.setTopFolders({library.path()});
        browser.chooseTopFolder(0);
        loop.exec();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_PageFromCache)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchgen::runOffscreenBenchmarks<QGuiApplication>(argc, argv);
}
