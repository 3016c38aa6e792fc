#pragma once
// Converters run in a process group of their own, so that ending one ends
// every process it started. Ending a group never waits for it: the killed
// process is reaped by the event loop when its end is reported.
#include <QtGlobal>

class QProcess;

namespace library {

// Kills every process of the group (nothing for 0).
void endProcessGroup(qint64 group);

// Kills the process's group and lets the process go: it is deleted once it
// has ended, and nothing waits for it meanwhile. process may be null.
void letGoOfProcess(QProcess* process, qint64 group);

} // namespace library
