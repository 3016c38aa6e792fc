/*
 * Runs the stages of a load in order and turns each way they can end, exceptions included, into a
 * LoadOutcome. The options are consulted between the stages, and the shorter overload reduces the
 * outcome to a bool.
 */
#include "dxf/loaddrawing.h"
#include "platform/filenames.h"

#include "dxf/loading.h"
#include "dxf/probes.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <new>

namespace dxf {

namespace {

double secondsOf(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e9; }

bool stopped(const LoadOptions& options)
{
    return options.stop && options.stop->load(std::memory_order_relaxed);
}

} // namespace

LoadOutcome loadDrawing(DxfStore& store, const QString& path, platform::ReportSink* reports,
                        const LoadOptions& options)
{
    try {
        QString signature;
        // LoadDxfFile makes the same test but answers only false, which could not be told from
        // NotRead.
        if (platform::isFile(path) && ReadFileSignature(path, signature)
            && SignatureRefused(signature))
            return LoadOutcome::Binary;
        QElapsedTimer timer;
        QString result;
        if (!LoadDxfFile(store, path, options.progress, reports, result, &timer, options.stop))
            return LoadOutcome::NotRead;
        // Comes before the look at result: a stopped read leaves text there too, and would pass
        // for a read error.
        if (stopped(options)) {
            store.clear();
            return LoadOutcome::Stopped;
        }
        if (options.readTimer)
            *options.readTimer = timer;
        if (options.times)
            options.times->loadSeconds = secondsOf(timer);
        // The store keeps what was read here, and loadSeconds is already set.
        if (!result.isEmpty() && !options.keepPartial)
            return LoadOutcome::ReadError;
        if (options.beforePrepare)
            options.beforePrepare(store);
        // Started after beforePrepare, whose time therefore counts in neither figure.
        QElapsedTimer prepare;
        prepare.start();
        // A stop leaves the store half prepared, hence the clear.
        if (!PrepareDrawing(store, options.stop)) {
            store.clear();
            return LoadOutcome::Stopped;
        }
        if (options.times)
            options.times->prepareSeconds = secondsOf(prepare);
        return LoadOutcome::Prepared;
    } catch (const std::bad_alloc&) {
        store.clear(); // what was read gives its memory back
        // Reported after the clear, since building the message takes memory too.
        ReportOutOfMemory(reports, path);
        return LoadOutcome::OutOfMemory;
    } catch (...) {
        store.clear();
        return LoadOutcome::Failed;
    }
}

bool loadDrawing(DxfStore& store, const QString& path, platform::ReportSink* reports,
                 DrawingLoadTimes* times)
{
    LoadOptions options;
    options.times = times;
    return loadDrawing(store, path, reports, options) == LoadOutcome::Prepared;
}

} // namespace dxf
