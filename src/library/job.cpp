#include "job.h"

#include <QThread>

namespace library {

QThreadPool& jobPool()
{
    // At least two threads, so that one long job never holds up another on
    // a single-processor machine. Its owners cancel their runs before the
    // program ends, so the wait of its destruction at exit is short.
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(qMax(2, QThread::idealThreadCount()));
        return true;
    }();
    Q_UNUSED(sized);
    return pool;
}

} // namespace library
