// Reports as one line for the terminal, and collected (the boxes of the
// windows are in dialogreportsink_qtest.cpp).
#include "platform/reportsink.h"

#include <gtest/gtest.h>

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
