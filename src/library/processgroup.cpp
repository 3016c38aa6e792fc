#include "processgroup.h"

#include <QCoreApplication>
#include <QProcess>

#include <csignal>
#include <sys/types.h>

namespace library {

void endProcessGroup(qint64 group)
{
    if (group > 0)
        ::kill(-pid_t(group), SIGKILL);
}

void letGoOfProcess(QProcess* process, qint64 group)
{
    endProcessGroup(group);
    if (!process)
        return;
    process->disconnect();
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // The program itself outlives its owner until the end is reported; what
    // is still running when the program quits goes with the application.
    process->setParent(QCoreApplication::instance());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->kill();
}

} // namespace library
