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

} // namespace

LoadOutcome loadDrawing(DxfStore& store, const QString& path, platform::ReportSink* reports,
                        const LoadOptions& options)
{
    try {
        QString signature;
        if (platform::isFile(path) && ReadFileSignature(path, signature)
            && SignatureRefused(signature))
            return LoadOutcome::Binary;
        QElapsedTimer timer;
        QString result;
        if (!LoadDxfFile(store, path, options.progress, reports, result, &timer))
            return LoadOutcome::NotRead;
        if (options.readTimer)
            *options.readTimer = timer;
        if (options.times)
            options.times->loadSeconds = secondsOf(timer);
        if (!result.isEmpty() && !options.keepPartial)
            return LoadOutcome::ReadError;
        if (options.beforePrepare)
            options.beforePrepare(store);
        QElapsedTimer prepare;
        prepare.start();
        PrepareDrawing(store);
        if (options.times)
            options.times->prepareSeconds = secondsOf(prepare);
        return LoadOutcome::Prepared;
    } catch (const std::bad_alloc&) {
        store.clear(); // what was read gives its memory back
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
