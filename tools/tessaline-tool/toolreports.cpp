/*
 * Puts engine reports on stderr in two ways: one by one as they arrive, or gathered into the
 * single closing message of a failed command.
 */
#include "toolreports.h"

#include <QStringList>
#include <QTextStream>

void StderrReportSink::report(const platform::Report& r)
{
    QTextStream(stderr) << platform::reportLine(r) << "\n";
}

int reportedFailure(const QString& input, const platform::CollectingReportSink& reports,
                    const QString& fallback, int exitCode)
{
    QStringList lines;
    for (const platform::Report& r : reports.reports)
        lines.append(platform::reportLine(r));
    // The fallback shows only when nothing was reported.
    const QString message = lines.isEmpty() ? fallback : lines.join(QLatin1String("; "));
    QTextStream(stderr) << "tessaline-tool: " << input << ": " << message << "\n";
    return exitCode;
}
