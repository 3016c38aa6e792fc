// Thumbnails of drawings without a picture of their own: the steps of the
// tree conversion command through the bundled converter, drawing by drawing,
// next to "tessaline-tool thumbnail" on the same drawings.
//
// The drawings: the corpus DWGs, linked (not copied) into a temporary tree,
// as many rounds as it takes to reach TESSALINE_BENCH_DWG_COUNT (default 200).
// Per drawing, in seconds:
//   start_s        from starting the converter until LibreDWG is ready in it
//   conversion_s   reading, converting and writing the DXF in the converter
//   exit_s         the rest of the converter process's life (ending it)
//   load_render_s  loading the DXF and rendering the 256 x 145 thumbnail
//   save_s         writing the 8-bit BMP beside the drawing
//   tool_s         one "tessaline-tool thumbnail -s 128" process
// and the CPU seconds (user + system) of a converter process (converter_cpu_s)
// and of a tool process with its converter (tool_cpu_s), which a busy machine
// disturbs less than the clock.
//
// The converter alone, the same drawings both ways: one converter process per
// drawing (BM_ConverterProcessPerDrawing) beside one serving converter
// ("tessaline-dwg2dxf --serve", BM_ConverterServing) that gets one request
// per drawing. Per drawing: wall_s and cpu_s (user + system of the converter
// and its worker); peak_mb: the largest resident size of one process (for
// the serving converter: its worker, and server_peak_mb of the converter
// process itself).
#include "library/converter.h"
#include "library/dxfimage.h"
#include "gen/benchmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>

namespace {

QString corpusFolder() { return QStringLiteral(TESSALINE_SOURCE_DIR "/../shared/corpus/dwg"); }

QString buildFolder() { return QCoreApplication::applicationDirPath() + QStringLiteral("/.."); }

int drawingCount()
{
    const int wanted = qEnvironmentVariableIntValue("TESSALINE_BENCH_DWG_COUNT");
    return wanted > 0 ? wanted : 200;
}

// Links to the corpus drawings in folder/roundN/, count of them in all.
QStringList linkDrawings(const QString& folder, int count)
{
    QStringList corpus;
    QDirIterator it(corpusFolder(), {QStringLiteral("*.dwg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        corpus.append(it.next());
    corpus.sort();
    QStringList links;
    for (int i = 0; !corpus.isEmpty() && i < count; ++i) {
        const QString round = folder + QStringLiteral("/round%1").arg(i / corpus.size() + 1);
        QDir().mkpath(round);
        const QString source = corpus[i % corpus.size()];
        const QString link = round + QLatin1Char('/') + QFileInfo(source).fileName();
        if (QFile::link(source, link))
            links.append(link);
    }
    return links;
}

struct ConverterTimes {
    bool finished = false;
    double wall = 0;
    double ready = 0;     // seconds, as the converter reports them
    double conversion = 0;
};

ConverterTimes runBundledConverter(const QString& dwg, const QString& output)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TESSALINE_DWG2DXF_TIMES"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(buildFolder() + QStringLiteral("/tools/tessaline-dwg2dxf"), library::converterArguments(dwg, output));
    ConverterTimes times;
    times.finished = process.waitForFinished(-1) && process.exitCode() == 0;
    times.wall = double(clock.nsecsElapsed()) / 1e9;
    const QJsonObject reported = QJsonDocument::fromJson(process.readAllStandardError().trimmed()).object();
    times.ready = reported.value(QStringLiteral("ready_ms")).toDouble() / 1000;
    times.conversion = reported.value(QStringLiteral("convert_ms")).toDouble() / 1000;
    return times;
}

double secondsOf(const QElapsedTimer& clock) { return double(clock.nsecsElapsed()) / 1e9; }

// CPU seconds of every ended child process so far.
double childCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QString bundledConverter() { return buildFolder() + QStringLiteral("/tools/tessaline-dwg2dxf"); }

// The peak resident size (VmHWM) of a process, in megabytes; 0 when gone.
double peakMegabytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// The first child process of pid (the serving converter's worker), or 0.
qint64 firstChild(qint64 pid)
{
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    return children.readAll().trimmed().split(' ').value(0).toLongLong();
}

// The largest resident size of any ended child process so far, in megabytes.
double childPeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_maxrss) / 1024;
}

void BM_ConverterProcessPerDrawing(benchmark::State& state)
{
    QTemporaryDir tree;
    QTemporaryDir conversion;
    const QStringList drawings = linkDrawings(tree.path(), drawingCount());
    if (drawings.isEmpty() || !QFileInfo(bundledConverter()).isFile()) {
        state.SkipWithError("no drawings, or no bundled converter in the build");
        return;
    }
    int converted = 0;
    double wall = 0;
    const double cpuBefore = childCpuSeconds();
    for (auto _ : state) {
        for (const QString& dwg : drawings) {
            QProcess process;
            QElapsedTimer clock;
            clock.start();
            process.start(bundledConverter(), library::converterArguments(dwg, conversion.path()));
            converted += process.waitForFinished(-1) && process.exitCode() == 0;
            wall += secondsOf(clock);
            QFile::remove(library::convertedDxfPath(dwg, conversion.path()));
        }
    }
    const double n = double(drawings.size());
    state.counters["drawings"] = n;
    state.counters["converted"] = converted;
    state.counters["wall_s"] = wall / n;
    state.counters["cpu_s"] = (childCpuSeconds() - cpuBefore) / n;
    state.counters["peak_mb"] = childPeakMegabytes();
}
BENCHMARK(BM_ConverterProcessPerDrawing)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ConverterServing(benchmark::State& state)
{
    QTemporaryDir tree;
    QTemporaryDir conversion;
    const QStringList drawings = linkDrawings(tree.path(), drawingCount());
    if (drawings.isEmpty() || !QFileInfo(bundledConverter()).isFile()) {
        state.SkipWithError("no drawings, or no bundled converter in the build");
        return;
    }
    int converted = 0, answered = 0;
    double wall = 0, workerPeak = 0, serverPeak = 0;
    const double cpuBefore = childCpuSeconds();
    for (auto _ : state) {
        QProcess server;
        QElapsedTimer clock;
        clock.start();
        server.start(bundledConverter(), {QStringLiteral("--serve")});
        if (!server.waitForStarted(-1)) {
            state.SkipWithError("the serving converter does not start");
            return;
        }
        for (int i = 0; i < drawings.size(); ++i) {
            const QString dxf = conversion.filePath(QStringLiteral("%1.dxf").arg(i));
            const QJsonObject request{{"id", i}, {"input", drawings[i]}, {"output", dxf}};
            server.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
            while (!server.canReadLine() && server.waitForReadyRead(120000)) {
            }
            if (!server.canReadLine())
                break;
            ++answered;
            converted += QJsonDocument::fromJson(server.readLine()).object().value(QStringLiteral("ok")).toBool();
            QFile::remove(dxf);
            workerPeak = std::max(workerPeak, peakMegabytes(firstChild(server.processId())));
        }
        serverPeak = peakMegabytes(server.processId());
        server.closeWriteChannel();
        server.waitForFinished(-1);
        wall += secondsOf(clock);
    }
    const double n = double(drawings.size());
    state.counters["drawings"] = n;
    state.counters["answered"] = answered;
    state.counters["converted"] = converted;
    state.counters["wall_s"] = wall / n;
    state.counters["cpu_s"] = (childCpuSeconds() - cpuBefore) / n;
    state.counters["peak_mb"] = workerPeak;
    state.counters["server_peak_mb"] = serverPeak;
}
BENCHMARK(BM_ConverterServing)->Iterations(1)->Unit(benchmark::kSecond);

// The tree command's work for each drawing: convert, load and render, save,
// delete the DXF.
void BM_TreeConversionBundled(benchmark::State& state)
{
    QTemporaryDir tree;
    QTemporaryDir conversion;
    const QStringList drawings = linkDrawings(tree.path(), drawingCount());
    if (drawings.isEmpty() || !QFileInfo(buildFolder() + QStringLiteral("/tools/tessaline-dwg2dxf")).isFile()) {
        state.SkipWithError("no drawings, or no bundled converter in the build");
        return;
    }
    double start = 0, convert = 0, exit = 0, loadRender = 0, save = 0;
    int converted = 0, thumbnails = 0;
    const double cpuBefore = childCpuSeconds();
    for (auto _ : state) {
        QImage bitmap(256, 145, QImage::Format_RGB888);
        for (const QString& dwg : drawings) {
            const ConverterTimes times = runBundledConverter(dwg, conversion.path());
            const QString dxf = library::convertedDxfPath(dwg, conversion.path());
            if (!times.finished || !QFileInfo(dxf).isFile())
                continue;
            ++converted;
            start += times.ready;
            convert += times.conversion;
            exit += times.wall - times.ready - times.conversion;
            dxf::DxfStore store;
            QElapsedTimer clock;
            clock.start();
            const bool rendered = library::makeDxfImage(store, dxf, bitmap, nullptr);
            loadRender += secondsOf(clock);
            if (rendered) {
                clock.restart();
                const QFileInfo drawing(dwg);
                thumbnails += library::saveBitmap8(bitmap, drawing.path() + QLatin1Char('/')
                                                           + drawing.completeBaseName() + QStringLiteral(".bmp"));
                save += secondsOf(clock);
            }
            QFile::remove(dxf);
        }
    }
    const double n = qMax(1, converted);
    state.counters["drawings"] = double(drawings.size());
    state.counters["converted"] = converted;
    state.counters["thumbnails"] = thumbnails;
    state.counters["start_s"] = start / n;
    state.counters["conversion_s"] = convert / n;
    state.counters["exit_s"] = exit / n;
    state.counters["load_render_s"] = loadRender / n;
    state.counters["save_s"] = save / qMax(1, thumbnails);
    state.counters["converter_cpu_s"] = (childCpuSeconds() - cpuBefore) / double(drawings.size());
}
BENCHMARK(BM_TreeConversionBundled)->Iterations(1)->Unit(benchmark::kSecond);

// tessaline-tool thumbnail of the same drawings: the preview when a drawing
// has one, else the bundled converter and the renderer.
void BM_ToolThumbnail(benchmark::State& state)
{
    QTemporaryDir tree;
    QTemporaryDir home;
    const QStringList drawings = linkDrawings(tree.path(), drawingCount());
    if (drawings.isEmpty()) {
        state.SkipWithError("no drawings");
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TESSALINE_HOME"), home.path()); // nothing registered: the bundled converter
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    double tool = 0;
    int pictures = 0;
    const double cpuBefore = childCpuSeconds();
    for (auto _ : state) {
        for (const QString& dwg : drawings) {
            QProcess process;
            process.setProcessEnvironment(env);
            QElapsedTimer clock;
            clock.start();
            process.start(buildFolder() + QStringLiteral("/tools/tessaline-tool"),
                          {QStringLiteral("thumbnail"), QStringLiteral("-s"), QStringLiteral("128"), dwg,
                           home.filePath(QStringLiteral("t.png"))});
            pictures += process.waitForFinished(-1) && process.exitCode() == 0;
            tool += secondsOf(clock);
        }
    }
    state.counters["drawings"] = double(drawings.size());
    state.counters["pictures"] = pictures;
    state.counters["tool_s"] = tool / double(drawings.size());
    state.counters["tool_cpu_s"] = (childCpuSeconds() - cpuBefore) / double(drawings.size());
}
BENCHMARK(BM_ToolThumbnail)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return benchgen::runOffscreenBenchmarks<QGuiApplication>(argc, argv);
}
