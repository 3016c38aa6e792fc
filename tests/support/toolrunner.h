#pragma once
// Running tessaline-tool as a user runs it: a separate process on the
// offscreen platform with a private runtime folder, its exit code and both
// output streams kept.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testtool {

struct ToolRun {
    int exitCode = -1; // -1 when the tool crashed or did not end in time
    QByteArray out;
    QString err;
};

// Runs tessaline-tool with args; extra adds variables to its environment;
// addressSpace, when not 0, limits the tool's address space to that many
// bytes, so that a large allocation fails.
ToolRun runTool(const QStringList& args, const QProcessEnvironment& extra = {},
                qint64 addressSpace = 0);

} // namespace testtool
