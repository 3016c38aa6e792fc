#include "earlyload.h"
#include "keptstore.h"

#include "dxf/sidejob.h"
#include "platform/reportsink.h"

#include <optional>

namespace {

struct EarlyLoad {
    QString path;
    std::optional<dxf::SideJob> job; // on a thread of its own unless none could start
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
    load.job.emplace([&load] {
        load.loaded = dxf::loadDrawing(keptStore(), load.path, &load.reports, &load.times);
    });
}

bool loadKeptDrawing(const QString& path, platform::ReportSink& reports,
                     dxf::DrawingLoadTimes* times)
{
    EarlyLoad& load = early();
    const bool started = load.job.has_value();
    if (started) {
        // The store is the early load's until it has ended; what the load
        // threw reaches the command here.
        load.job->join();
        load.job.reset();
    }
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
    load.job.reset(); // waits for it; what it threw is dropped
}
