// Reports: shown as the box each one names, or as one line for the terminal.
#include "support/scripteddialogs.h"

#include "platform/dialogreportsink.h"
#include "platform/reportsink.h"

#include <QWidget>

#include <gtest/gtest.h>

using platform::Report;
using platform::ReportBox;

TEST(DialogReportSink, ShowsEachReportAsTheBoxItNames)
{
    ScriptedDialogs dialogs;
    QWidget owner;
    platform::DialogReportSink sink(&owner);
    sink.report({QStringLiteral("DxfReport"), QStringLiteral("a.dxf\n7 行=10")});
    sink.report({QStringLiteral("Note"), QStringLiteral("done"), ReportBox::Information});
    ASSERT_EQ(dialogs.records().size(), 2);
    EXPECT_EQ(dialogs.records()[0].kind, "error");
    EXPECT_EQ(dialogs.boxes()[0], QStringLiteral("DxfReport|a.dxf\n7 行=10"));
    EXPECT_EQ(dialogs.records()[1].kind, "information");
    EXPECT_EQ(dialogs.boxes()[1], "Note|done");
}

TEST(ReportSink, OneLineAndNoSink)
{
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"plain", "T: plain"},
        {"a\nb\r\nc\rd", "T: a b c d"},
        {"", "T: "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::reportLine({"T", QString::fromUtf8(c.text)}), c.line) << c.text;

    platform::reportTo(nullptr, {"T", "nobody listens"}); // nothing happens
    platform::CollectingReportSink sink;
    platform::reportTo(&sink, {"T", "kept"});
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].text, "kept");
}
