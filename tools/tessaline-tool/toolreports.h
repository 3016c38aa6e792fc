#pragma once
// Reports of the drawing engine in the tool: never a dialog, always stderr,
// each report on one line.
#include "platform/reportsink.h"

// Prints each report at once as "TITLE: TEXT" on stderr; the command goes on.
class StderrReportSink : public platform::ReportSink {
public:
    void report(const platform::Report& r) override;
};

// Ends a command whose drawing could not be used: prints
// "tessaline-tool: INPUT: " and the engine's reports on one line (fallback
// when there were none) on stderr, and returns exitCode.
int reportedFailure(const QString& input, const platform::CollectingReportSink& reports,
                    const QString& fallback, int exitCode);
