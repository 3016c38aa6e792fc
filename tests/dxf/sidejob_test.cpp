#include "dxf/sidejob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <thread>

namespace {

using dxf::SideJob;

TEST(SideJob, RunsBesideTheCallerAndIsDoneWhenJoined)
{
    std::atomic<int> steps{0};
    std::thread::id where;
    SideJob job([&] {
        where = std::this_thread::get_id();
        for (int i = 0; i < 1000; ++i)
            ++steps;
    });
    job.join();
    EXPECT_EQ(steps.load(), 1000);
    EXPECT_NE(where, std::this_thread::get_id());
}

// What the work throws reaches the caller from join(), of its own type; an
// allocation failure stays an allocation failure.
TEST(SideJob, AnErrorOfTheWorkReachesTheCaller)
{
    SideJob failing([] { throw std::runtime_error("worker failed"); });
    try {
        failing.join();
        ADD_FAILURE() << "join() returned";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "worker failed");
    }
    SideJob outOfMemory([] { throw std::bad_alloc(); });
    EXPECT_THROW(outOfMemory.join(), std::bad_alloc);
}

// Small work runs on the calling thread before the job is made; its error
// still waits for join().
TEST(SideJob, WorkKeptOnTheCallingThread)
{
    std::thread::id where;
    SideJob job([&] { where = std::this_thread::get_id(); }, false);
    EXPECT_EQ(where, std::this_thread::get_id());
    job.join();
    SideJob failing([] { throw std::runtime_error("kept"); }, false);
    EXPECT_THROW(failing.join(), std::runtime_error);
}

// A job left behind when the caller fails is waited for, and its own error
// dropped, rather than ending the program.
TEST(SideJob, AJobNotJoinedIsWaitedFor)
{
    std::atomic<bool> done{false};
    try {
        SideJob job([&] {
            done = true;
            throw std::runtime_error("never seen");
        });
        throw std::logic_error("the caller failed");
    } catch (const std::logic_error&) {
    }
    EXPECT_TRUE(done.load());
}

} // namespace
