// The library index on a generated library of 100,000 drawings in 5,000
// folders with descriptions (bench/gen/librarygen): the first build next to
// a plain recursive listing of the tree, the refresh of an untouched tree,
// and the latency of typical queries.
//
// TESSALINE_BENCH_DIR chooses where the library is made (default: the
// temporary folder); it is made once per run, and kept (with its index files,
// for a look with sqlite3) when TESSALINE_BENCH_KEEP is set, or kept and used
// again by later runs when TESSALINE_BENCH_REUSE is set.
#include "library/librarysearch.h"
#include "gen/benchmain.h"
#include "gen/librarygen.h"
#include "search/libraryindex.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

void removeIndex(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// With TESSALINE_BENCH_REUSE set (and TESSALINE_BENCH_DIR naming a folder),
// the library and its built index stay in TESSALINE_BENCH_DIR/search-bench
// and are used again by the next run, so that query cases can be measured
// without building 100,000 drawings each time.
bool reuse()
{
    return !qEnvironmentVariableIsEmpty("TESSALINE_BENCH_REUSE")
           && !qEnvironmentVariableIsEmpty("TESSALINE_BENCH_DIR");
}

struct Library {
    std::unique_ptr<QTemporaryDir> temp;
    QString root;
    QString top;
    int drawings = 0;

    Library()
    {
        qputenv("TESSALINE_ANSI_CODEPAGE", "932");
        if (reuse()) {
            root = qEnvironmentVariable("TESSALINE_BENCH_DIR") + QStringLiteral("/search-bench");
            top = root + QStringLiteral("/lib");
            QFile made(root + QStringLiteral("/drawings.txt"));
            if (made.open(QIODevice::ReadOnly)) {
                drawings = made.readAll().trimmed().toInt();
                return;
            }
            QDir(root).removeRecursively();
            QDir().mkpath(root);
            drawings = benchgen::writeSearchLibrary(top, benchgen::LibraryShape{},
                                                    QDateTime::currentDateTime().addDays(-1));
            made.open(QIODevice::WriteOnly);
            made.write(QByteArray::number(drawings));
            return;
        }
        temp = std::make_unique<QTemporaryDir>(
            qEnvironmentVariableIsEmpty("TESSALINE_BENCH_DIR")
                ? QDir::tempPath() + QStringLiteral("/search-bench-XXXXXX")
                : qEnvironmentVariable("TESSALINE_BENCH_DIR") + QStringLiteral("/search-bench-XXXXXX"));
        temp->setAutoRemove(qEnvironmentVariableIsEmpty("TESSALINE_BENCH_KEEP"));
        root = temp->path();
        top = root + QStringLiteral("/lib");
        drawings = benchgen::writeSearchLibrary(top, benchgen::LibraryShape{},
                                                QDateTime::currentDateTime().addDays(-1));
    }
    QString indexPath(const char* name) const { return root + u'/' + QString::fromLatin1(name); }
};

Library& library()
{
    static Library lib;
    return lib;
}

void BM_PlainRecursiveListing(benchmark::State& state)
{
    const QString top = library().top;
    for (auto _ : state) {
        const int drawings = benchgen::countDrawingsBelow(top);
        if (drawings != library().drawings)
            state.SkipWithError("wrong drawing count");
    }
}
BENCHMARK(BM_PlainRecursiveListing)->Unit(benchmark::kMillisecond);

void BM_FirstBuild(benchmark::State& state)
{
    const QString path = library().indexPath("first.sqlite");
    for (auto _ : state) {
        state.PauseTiming();
        removeIndex(path);
        search::LibraryIndex index(library::libraryIndexOptions());
        index.open(path);
        state.ResumeTiming();
        const search::RefreshStats stats = index.refresh({library().top}, true);
        if (stats.drawings != library().drawings || stats.hintFilesRead != 5000)
            state.SkipWithError("the index does not hold the library");
    }
    state.counters["index_MB"] = double(QFile(path).size()) / 1e6;
}
BENCHMARK(BM_FirstBuild)->Unit(benchmark::kMillisecond)->Iterations(2);

search::LibraryIndex& builtIndex()
{
    static std::unique_ptr<search::LibraryIndex> index = [] {
        auto made = std::make_unique<search::LibraryIndex>(library::libraryIndexOptions());
        if (!reuse())
            removeIndex(library().indexPath("built.sqlite"));
        made->open(library().indexPath("built.sqlite"));
        made->refresh({library().top}, true);
        return made;
    }();
    return *index;
}

void BM_RefreshUntouchedTree(benchmark::State& state)
{
    search::LibraryIndex& index = builtIndex();
    for (auto _ : state) {
        const search::RefreshStats stats = index.refresh({library().top}, true);
        if (stats.foldersListed != 0 || stats.hintFilesRead != 0 || stats.folders != 5101)
            state.SkipWithError("the untouched tree was read again");
    }
}
BENCHMARK(BM_RefreshUntouchedTree)->Unit(benchmark::kMillisecond);

// A query as the window asks it: the best library::kSearchMatchLimit matches.
void BM_Query(benchmark::State& state, const char* query)
{
    search::LibraryIndex& index = builtIndex();
    const QStringList tops{library().top};
    size_t matches = 0;
    for (auto _ : state)
        matches = index.find(QString::fromUtf8(query), tops, library::kSearchMatchLimit).size();
    state.counters["matches"] = double(matches);
}

// A query as the command line asks it: every match.
void BM_QueryAll(benchmark::State& state, const char* query)
{
    search::LibraryIndex& index = builtIndex();
    const QStringList tops{library().top};
    size_t matches = 0;
    for (auto _ : state)
        matches = index.find(QString::fromUtf8(query), tops).size();
    state.counters["matches"] = double(matches);
}
// The same query ranked by SQLite itself (the plain path), for pair runs.
void BM_QueryPlain(benchmark::State& state, const char* query)
{
    search::LibraryIndex& index = builtIndex();
    const QStringList tops{library().top};
    size_t matches = 0;
    for (auto _ : state)
        matches = index.findRankedBySql(QString::fromUtf8(query), tops, library::kSearchMatchLimit).size();
    state.counters["matches"] = double(matches);
}

// Every match, ranked by SQLite itself.
void BM_QueryAllPlain(benchmark::State& state, const char* query)
{
    search::LibraryIndex& index = builtIndex();
    const QStringList tops{library().top};
    size_t matches = 0;
    for (auto _ : state)
        matches = index.findRankedBySql(QString::fromUtf8(query), tops).size();
    state.counters["matches"] = double(matches);
}

// The first query of a newly opened index, which reads the ranking keys of
// every drawing (as does the first query after the index changed).
void BM_QueryFirstAfterOpen(benchmark::State& state, const char* query)
{
    builtIndex();
    const QStringList tops{library().top};
    size_t matches = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            search::LibraryIndex index(library::libraryIndexOptions());
            index.open(library().indexPath("built.sqlite"));
            state.ResumeTiming();
            matches = index.find(QString::fromUtf8(query), tops, library::kSearchMatchLimit).size();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["matches"] = double(matches);
}

BENCHMARK_CAPTURE(BM_Query, name_dn50, "dn50")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Query, kanji_4, "ゲート弁")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Query, kanji_1, "弁")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Query, kanji_2, "配管")->Unit(benchmark::kMillisecond);
// One and two ASCII letters: "dn" is in nearly every drawing, the worst case.
BENCHMARK_CAPTURE(BM_Query, ascii_1, "k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Query, ascii_2, "dn")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Query, kanji_1_and_word, "弁 dn50")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Query, halfwidth_kana, "ﾊﾞﾙﾌﾞ")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Query, three_words, "仕切弁 dn50 10k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Query, one_drawing, "_004242")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Query, no_match, "no-such-drawing")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QueryPlain, name_dn50, "dn50")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QueryPlain, kanji_1, "弁")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QueryPlain, kanji_2, "配管")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QueryPlain, ascii_1, "k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QueryPlain, ascii_2, "dn")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QueryPlain, kanji_1_and_word, "弁 dn50")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QueryFirstAfterOpen, ascii_2, "dn")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QueryAllPlain, kanji_1, "弁")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QueryAll, name_dn50, "dn50")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QueryAll, kanji_1, "弁")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchgen::runOffscreenBenchmarks<QCoreApplication>(argc, argv);
}
