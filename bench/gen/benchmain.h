#pragma once
// The main() of a benchmark that needs a Qt application: the offscreen
// platform unless QT_QPA_PLATFORM names another, then Google Benchmark.
#include <QByteArray>
#include <QtGlobal>

#include <QDirIterator>
#include <QString>

#include <benchmark/benchmark.h>
#include <functional>

namespace benchgen {

// Runs the registered benchmarks inside an application of type App
// (QGuiApplication, or QApplication for benchmarks of windows).
// atExit runs while the application still exists (to drop windows the
// benchmarks kept).
template <class App>
int runOffscreenBenchmarks(int argc, char** argv, const std::function<void()>& atExit = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (atExit)
        atExit();
    return 0;
}

// The drawings ("*.dwg") of the tree below top, counted by a plain recursive
// listing: the yardstick of the folder scans and the library index.
inline int countDrawingsBelow(const QString& top)
{
    int drawings = 0;
    QDirIterator it(top, {QStringLiteral("*.dwg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++drawings;
    }
    return drawings;
}

} // namespace benchgen
