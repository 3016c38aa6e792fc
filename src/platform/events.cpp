/*
 * Runs one pass over Qt's pending events per call, counting the calls.
 */
#include "events.h"

#include <QCoreApplication>

namespace platform {

namespace {
long long pumps = 0;
}

void pumpEvents()
{
    ++pumps;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

long long pumpCount() { return pumps; }

} // namespace platform
