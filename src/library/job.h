#pragma once
// Work off the GUI thread, one way for the whole program.
//
// A Job runs one piece of work at a time on a thread pool and hands what it
// reports back on the thread of its receiver (a QObject, usually the model
// that owns the job):
//   start     the work begins; every earlier run of the same job is now stale
//   cancel    the run is stopped and stale
//   progress  the work reports steps or partial results (any type) as it goes
//   result    the work's return value, once
// The staleness stamp: each start takes a new stamp; a progress or a result
// whose stamp is no longer the job's newest is dropped on arrival, so that a
// newer request always wins and nothing of an older one reaches the screen.
// A stale run is also told to stop (JobControl::stopped()); the work checks
// it between small steps and returns early.
//
// The work runs on a pool thread and must not touch its receiver: it gets
// everything by value and gives everything back through progress and result.
// Destroying the job stops the run and drops what it would still deliver;
// nobody waits for it.
#include "platform/stamp.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace library {

// The stop signal of one run, shared between the job and its work.
class JobControl {
public:
    // True once the run was cancelled or a newer run started.
    bool stopped() const { return m_stop->load(std::memory_order_relaxed); }
    // The flag itself, for engine routines that take an atomic stop.
    const std::atomic<bool>& stopFlag() const { return *m_stop; }

private:
    template <class, class>
    friend class Job;
    explicit JobControl(std::shared_ptr<std::atomic<bool>> stop) : m_stop(std::move(stop)) {}
    std::shared_ptr<std::atomic<bool>> m_stop;
};

// A staleness stamp on its own, for work that is not a pool job (a process,
// a bus call): renew() for each new request, isCurrent() on each answer.
using Stamp = platform::Stamp;

// The pool that jobs run on unless given another.
QThreadPool& jobPool();

template <class Result, class Progress = int>
class Job {
public:
    using Report = std::function<void(Progress)>;
    using Work = std::function<Result(const JobControl&, const Report&)>;

    explicit Job(QObject* receiver, QThreadPool* pool = nullptr)
        : m_pool(pool ? pool : &jobPool()), m_state(std::make_shared<State>(receiver))
    {
    }
    // Destroyed on the receiver's thread, as the receiver's member.
    ~Job()
    {
        cancel();
        m_state->close();
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // What arrives on the receiver's thread from a current run.
    void onProgress(std::function<void(Progress)> handler) { m_state->progress = std::move(handler); }
    void onResult(std::function<void(Result)> handler) { m_state->result = std::move(handler); }

    // Starts work; an earlier run is stopped and its deliveries dropped.
    // Returns the run's stamp.
    quint64 start(Work work)
    {
        stopRun();
        const quint64 stamp = m_state->stamp.renew();
        auto stop = std::make_shared<std::atomic<bool>>(false);
        m_stop = stop;
        m_state->running = true;
        m_pool->start([work = std::move(work), stop, stamp, state = m_state] {
            const JobControl control(stop);
            const Report report = [&](Progress step) {
                if (!control.stopped())
                    state->deliver([state, stamp, step = std::move(step)]() mutable {
                        if (state->stamp.isCurrent(stamp) && state->progress)
                            state->progress(std::move(step));
                    });
            };
            Result result = work(control, report);
            if (control.stopped())
                return;
            state->deliver([state, stamp, result = std::move(result)]() mutable {
                if (!state->stamp.isCurrent(stamp))
                    return;
                state->running = false;
                if (state->result)
                    state->result(std::move(result));
            });
        });
        return stamp;
    }

    // Stops the run under way; nothing more of it arrives.
    void cancel()
    {
        stopRun();
        m_state->stamp.renew();
        m_state->running = false;
    }

    // A run was started and its result has not arrived (nor was it cancelled).
    bool isRunning() const { return m_state->running; }
    // The stamp of the newest run.
    quint64 stamp() const { return m_state->stamp.value(); }

private:
    // Shared by the job and its runs, so that a run may end after the job.
    // Its fields are read and written on the receiver's thread only; the
    // runs only post calls to its context, which lives on that thread and
    // goes with the job (its calls still waiting go with it). The last
    // owner may be a call that Qt destroys while it holds its own event
    // lock: the state's end must then do nothing that posts.
    struct State {
        explicit State(QObject* receiver) : context(new QObject)
        {
            context->moveToThread(receiver->thread());
        }
        ~State() = default;
        State(const State&) = delete;
        State& operator=(const State&) = delete;

        template <class Call>
        void deliver(Call call)
        {
            const std::lock_guard<std::mutex> lock(contextLock);
            if (context)
                QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
        }

        // On the receiver's thread: no call is posted any more.
        void close()
        {
            QObject* gone = nullptr;
            {
                const std::lock_guard<std::mutex> lock(contextLock);
                gone = std::exchange(context, nullptr);
            }
            delete gone;
        }

        std::mutex contextLock;
        QObject* context;
        Stamp stamp;
        bool running = false;
        std::function<void(Progress)> progress;
        std::function<void(Result)> result;
    };

    void stopRun()
    {
        if (m_stop)
            m_stop->store(true, std::memory_order_relaxed);
        m_stop.reset();
    }

    QThreadPool* m_pool;
    std::shared_ptr<State> m_state;
    std::shared_ptr<std::atomic<bool>> m_stop;
};

// How a job asks the user: the window answers with its message boxes, a
// test with a script, the command line by its options. The logic never
// opens a dialog itself.
class UserPrompt {
public:
    virtual ~UserPrompt() = default;
    // A yes/no question; answer(true) for yes. The answer may come later.
    virtual void ask(const QString& title, const QString& text, std::function<void(bool)> answer) = 0;
    // A message the user only reads.
    virtual void tell(const QString& title, const QString& text) = 0;
    // The same for something that went wrong (the window's error box).
    virtual void warn(const QString& title, const QString& text) = 0;
};

} // namespace library
