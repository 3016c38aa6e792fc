// The library index in its own thread: a refresh and queries answered
// without blocking the caller, the newest query answered last.
#include "libraryfixture.h"

#include "search/searchservice.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace searchtest;

namespace {

// Follows one refresh and three overlapping queries through the signals of a service that works in
// the background. The refresh has to finish first, so that the queries have drawings to find.
TEST(SearchService, RefreshesAndAnswersTheNewestQuery)
{
    Library lib;
    for (int i = 0; i < 5; ++i)
        makeDrawings(lib.at(QStringLiteral("F%1").arg(i)), 20, QStringLiteral("valve"));
    lib.drawing(QStringLiteral("pump.dwg"));
    search::SearchService service(library::libraryIndexOptions(), lib.indexPath());
    QSignalSpy refreshed(&service, &search::SearchService::refreshFinished);
    QSignalSpy answered(&service, &search::SearchService::resultsReady);

    service.refresh({lib.top()});
    EXPECT_TRUE(service.isRefreshing());
    ASSERT_TRUE(refreshed.wait(10000));
    EXPECT_FALSE(service.isRefreshing());
    // Five folders of 20 drawings plus pump.dwg make 101.
    EXPECT_EQ(refreshed.first().first().value<search::RefreshStats>().drawings, 101);

    service.search(QStringLiteral("valve"), {lib.top()});
    service.search(QStringLiteral("valve0"), {lib.top()}, 10);
    const quint64 last = service.search(QStringLiteral("pump"), {lib.top()});
    // Waits for the number of the last query, not for a count of signals, because an overtaken
    // query may get no answer.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !answered.isEmpty() && answered.last().first().toULongLong() == last;
    }, 10000));
    const auto matches = answered.last().at(2).value<QList<search::Match>>();
    ASSERT_EQ(matches.size(), 1);
    EXPECT_EQ(matches.first().path(), lib.at(QStringLiteral("pump.dwg")));
    // Query numbers grow with each call, so no answer may carry one above the last.
    for (const QList<QVariant>& answer : std::as_const(answered))  // older answers come first, if at all
        EXPECT_LE(answer.first().toULongLong(), last);
}

} // namespace
