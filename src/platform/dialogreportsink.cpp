/*
 * Passes each report to the current dialog service, which is looked up anew for every report.
 */
#include "dialogreportsink.h"

#include "dialogs.h"

namespace platform {

void DialogReportSink::report(const Report& r)
{
    switch (r.box) {
    case ReportBox::Information:
        dialogs().information(owner_, r.title, r.text);
        break;
    case ReportBox::Error:
        dialogs().error(owner_, r.title, r.text);
        break;
    }
}

} // namespace platform
