#include "job.h"

#include <QThread>

namespace library {

namespace {

// At least two threads, so that one long job never holds up another on a
// single-processor machine.
struct JobPool : QThreadPool {
    JobPool() { setMaxThreadCount(qMax(2, QThread::idealThreadCount())); }
};

} // namespace

QThreadPool& jobPool()
{
    // Its owners cancel their runs before the program ends, so the wait of
    // its destruction at exit is short.
    static JobPool pool;
    return pool;
}

} // namespace library
