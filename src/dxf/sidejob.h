#pragma once
// A piece of work run on a second thread while the calling thread goes on
// with another: join() waits for it and hands on whatever it threw, so that an
// error on the second thread reaches the caller as if the work had run on the
// calling thread. A job not joined (the caller left by an exception) is waited
// for when it is destroyed, and what it threw is then dropped. Work too small
// to pay for a thread (apart false), or for which no thread can be started,
// runs on the calling thread at once, its error kept for join() all the same.
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace dxf {

class SideJob {
public:
    template <class Work>
    explicit SideJob(Work work, bool apart = true)
    {
        if (apart) {
            try {
                thread_ = std::thread([this, work]() mutable { run(work); });
                return;
            } catch (const std::system_error&) {
            }
        }
        run(work);
    }
    SideJob(const SideJob&) = delete;
    SideJob& operator=(const SideJob&) = delete;
    ~SideJob()
    {
        if (thread_.joinable())
            thread_.join();
    }

    // Waits for the work; rethrows what it threw. Once only.
    void join()
    {
        if (thread_.joinable())
            thread_.join();
        if (error_)
            std::rethrow_exception(std::exchange(error_, nullptr));
    }

private:
    template <class Work>
    void run(Work& work) noexcept
    {
        try {
            work();
        } catch (...) {
            error_ = std::current_exception();
        }
    }

    std::exception_ptr error_; // before thread_: set up before the work starts
    std::thread thread_;
};

} // namespace dxf
