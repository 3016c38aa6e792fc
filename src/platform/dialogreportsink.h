#pragma once
// Reports shown to the user: each one as the message box it names, owned by
// one window, through the dialog service.
#include "platform/reportsink.h"

class QWidget;

namespace platform {

class DialogReportSink : public ReportSink {
public:
    explicit DialogReportSink(QWidget* owner) : owner_(owner) {}

    void report(const Report& r) override;

private:
    QWidget* owner_;
};

} // namespace platform
