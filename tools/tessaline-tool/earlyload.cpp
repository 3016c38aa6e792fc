#include "earlyload.h"
#include "keptstore.h"

#include "platform/reportsink.h"

#include <system_error>
#include <thread>

namespace {

struct EarlyLoad {
    QString path;
    std::thread thread;
    platform::CollectingReportSink reports;
    dxf::DrawingLoadTimes times;
    bool loaded = false;
};

EarlyLoad& early()
{
    static EarlyLoad load;
    return load;
}

} // namespace

void startKeptLoad(const QString& path)
{
    EarlyLoad& load = early();
    if (!load.path.isEmpty())
        return;
    load.path = path;
    try {
        load.thread = std::thread([&load] {
            load.loaded = dxf::loadDrawing(keptStore(), load.path, &load.reports, &load.times);
        });
    } catch (const std::system_error&) {
        load.path.clear(); // no thread to spare: the command loads the drawing itself
    }
}

bool loadKeptDrawing(const QString& path, platform::ReportSink& reports,
                     dxf::DrawingLoadTimes* times)
{
    EarlyLoad& load = early();
    const bool started = load.thread.joinable();
    if (started)
        load.thread.join(); // the store is the early load's until it has ended
    if (!started || load.path != path)
        return dxf::loadDrawing(keptStore(), path, &reports, times);
    for (const platform::Report& r : load.reports.reports)
        reports.report(r);
    if (times)
        *times = load.times;
    return load.loaded;
}

void endKeptLoad()
{
    EarlyLoad& load = early();
    if (load.thread.joinable())
        load.thread.join();
}
