#pragma once
// The main() of a benchmark that needs a Qt application: the offscreen
// platform unless QT_QPA_PLATFORM names another, then Google Benchmark.
#include <QByteArray>
#include <QtGlobal>

#include <benchmark/benchmark.h>

namespace benchgen {

// Runs the registered benchmarks inside an application of type App
// (QGuiApplication, or QApplication for benchmarks of windows).
template <class App>
int runOffscreenBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchgen
