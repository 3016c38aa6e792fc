#pragma once
// Reports of work that runs without windows (reading a drawing, building a
// thumbnail): the work hands each report to a sink chosen by its caller. A
// window shows it as a message box, the command-line tool prints it, a batch
// caller collects it and decides for itself.
#include <QString>

#include <vector>

namespace platform {

// The kind of message box a window shows a report in.
enum class ReportBox { Error, Information };

struct Report {
    QString title;
    QString text;
    ReportBox box = ReportBox::Error;
};

class ReportSink {
public:
    virtual ~ReportSink() = default;
    virtual void report(const Report& r) = 0;
};

// Keeps every report in arrival order.
class CollectingReportSink : public ReportSink {
public:
    void report(const Report& r) override { reports.push_back(r); }

    std::vector<Report> reports;
};

// A report on one line: "TITLE: TEXT", line breaks of the text turned into
// spaces.
QString reportLine(const Report& r);

// Hands r to sink; nothing when sink is nullptr.
void reportTo(ReportSink* sink, const Report& r);

} // namespace platform
