// The job that runs a sequence of CAD calls and waits on the event loop: the
// order of its steps, the end of a sequence, and a job that goes before its
// answers and waits come.
#include "cad/cadbus.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct TurnCase {
    const char* name;
    int count;
    int stopAt;       // the step that stops the run; -1 for none
    QList<int> ran;   // the steps run, in order
};

class InTurn : public testing::TestWithParam<TurnCase> {};

TEST_P(InTurn, StepsRunInOrderUntilOneStops)
{
    const TurnCase& c = GetParam();
    cad::CadJob job;
    QList<int> ran;
    int ends = 0;
    // Each step goes on from a wait, as a step that waits for an answer does.
    cad::inTurn(
        c.count,
        [&](int index, cad::Then<bool> proceed) {
            ran.append(index);
            job.after(1, [index, stop = c.stopAt, proceed] { proceed(index != stop); });
        },
        [&] { ++ends; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ends > 0; }, 5000));
    // A wait begun now comes after any wait the sequence could still have.
    bool later = false;
    job.after(1, [&] { later = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return later; }, 5000));
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(ends, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, InTurn,
    testing::Values(TurnCase{"none", 0, -1, {}}, TurnCase{"all", 3, -1, {0, 1, 2}},
                    TurnCase{"stopsAtTheSecond", 4, 1, {0, 1}}, TurnCase{"stopsAtTheLast", 3, 2, {0, 1, 2}}),
    [](const testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

TEST(CadJob, WaitsRunLaterInTheirOrder)
{
    cad::CadJob job;
    QStringList order;
    job.after(30, [&] { order.append("second"); });
    job.after(0, [&] { order.append("first"); });
    EXPECT_TRUE(order.isEmpty());  // never inside the caller
    EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() == 2; }, 5000));
    EXPECT_EQ(order, (QStringList{"first", "second"}));
}

// A window that goes deletes its jobs: nothing of their sequences runs after.
TEST(CadJob, AJobThatGoesDropsItsWaitsAndAnswers)
{
    auto job = std::make_unique<cad::CadJob>();
    bool waited = false;
    bool answered = false;
    job->after(10, [&] { waited = true; });
    cad::windowInfo(*job, {QStringLiteral("org.tessaline.CadHost.nobody"), 1},
                    [&](const std::optional<cad::CadWindowInfo>&) { answered = true; });
    job.reset();
    // The same wait and call of a job begun after: theirs come after the
    // ones the dropped job would have had.
    cad::CadJob later;
    bool laterWaited = false;
    bool laterAnswered = false;
    later.after(10, [&] { laterWaited = true; });
    cad::windowInfo(later, {QStringLiteral("org.tessaline.CadHost.nobody"), 1},
                    [&](const std::optional<cad::CadWindowInfo>&) { laterAnswered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return laterWaited && laterAnswered; }, 5000));
    EXPECT_FALSE(waited);
    EXPECT_FALSE(answered);
}

// A host that is not there (or no bus at all) answers nothing, and the
// answer comes on the event loop like any other.
TEST(CadJob, AMissingHostAnswersNothingLater)
{
    cad::CadJob job;
    std::optional<std::optional<cad::CadWindowInfo>> answer;
    cad::windowInfo(job, {QStringLiteral("org.tessaline.CadHost.nobody"), 1},
                    [&](const std::optional<cad::CadWindowInfo>& info) { answer = info; });
    EXPECT_FALSE(answer.has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
    EXPECT_FALSE(answer->has_value());
}

// A null window is no window, without a call.
TEST(CadJob, ANullWindowIsNoWindow)
{
    cad::CadJob job;
    std::optional<bool> usable;
    cad::isWindow(job, {}, [&](bool is) { usable = is; });
    ASSERT_TRUE(usable.has_value());
    EXPECT_FALSE(*usable);
}

} // namespace
