// The job vocabulary: results and progress arrive on the receiver's thread,
// a newer start or a cancel makes an older run stale (it is told to stop and
// nothing of it arrives), and a job destroyed mid-run delivers nothing.
#include "library/job.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

using library::Job;
using library::JobControl;

// Runs the event loop until done() or five seconds.
template <class Done>
bool spinUntil(Done done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

// Lets the queued deliveries of finished runs arrive.
void drainEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

TEST(Job, ResultAndProgressArriveOnTheReceiverThreadInOrder)
{
    QObject receiver;
    Job<int, int> job(&receiver);
    std::vector<int> steps;
    int result = -1;
    QThread* resultThread = nullptr;
    job.onProgress([&](int step) { steps.push_back(step); });
    job.onResult([&](int r) {
        result = r;
        resultThread = QThread::currentThread();
    });
    job.start([](const JobControl&, const auto& report) {
        for (int i = 1; i <= 3; ++i)
            report(i);
        return 42;
    });
    EXPECT_TRUE(job.isRunning());
    ASSERT_TRUE(spinUntil([&] { return result == 42; }));
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(resultThread, receiver.thread());
    EXPECT_FALSE(job.isRunning());
}

// The first run is held until the second has been started, so that it
// surely finishes after it: its result must not arrive.
TEST(Job, ANewerStartMakesTheOlderRunStaleAndStopsIt)
{
    QObject receiver;
    Job<int> job(&receiver);
    std::vector<int> results;
    job.onResult([&](int r) { results.push_back(r); });
    QSemaphore release;
    auto sawStop = std::make_shared<std::atomic<bool>>(false);
    job.start([&release, sawStop](const JobControl& control, const auto&) {
        release.acquire();
        sawStop->store(control.stopped());
        return 1;
    });
    const quint64 first = job.stamp();
    job.start([](const JobControl&, const auto&) { return 2; });
    EXPECT_GT(job.stamp(), first);
    ASSERT_TRUE(spinUntil([&] { return !results.empty(); }));
    release.release();
    library::jobPool().waitForDone();
    drainEvents();
    EXPECT_EQ(results, std::vector<int>{2});
    EXPECT_TRUE(sawStop->load());
}

TEST(Job, CancelAndDestructionDeliverNothing)
{
    QObject receiver;
    int delivered = 0;
    QSemaphore release;
    {
        Job<int> cancelled(&receiver);
        cancelled.onResult([&](int) { ++delivered; });
        cancelled.onProgress([&](int) { ++delivered; });
        cancelled.start([&release](const JobControl&, const auto& report) {
            release.acquire();
            report(1);
            return 1;
        });
        cancelled.cancel();
        EXPECT_FALSE(cancelled.isRunning());
        release.release();
        library::jobPool().waitForDone();
        drainEvents();
    }
    {
        auto destroyed = std::make_unique<Job<int>>(&receiver);
        destroyed->onResult([&](int) { ++delivered; });
        destroyed->start([&release](const JobControl&, const auto&) {
            release.acquire();
            return 1;
        });
        destroyed.reset();
        release.release();
        library::jobPool().waitForDone();
        drainEvents();
    }
    EXPECT_EQ(delivered, 0);
}

} // namespace
