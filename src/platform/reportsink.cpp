/*
 * Turns a report into text or forwards it without owning the sink.
 */
#include "reportsink.h"

namespace platform {

QString reportLine(const Report& r)
{
    QString text = r.text;
    // Pairs go first: CR LF becomes one space.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return r.title + QLatin1String(": ") + text;
}

void reportTo(ReportSink* sink, const Report& r)
{
    if (sink)
        sink->report(r);
}

} // namespace platform
