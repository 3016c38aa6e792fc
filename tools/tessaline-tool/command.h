#pragma once
// Commands of tessaline-tool. Each command lives in a file of its own and
// registers itself with a static ToolCommand object:
//
//   static ToolCommand preview{"preview", "preview INPUT.dwg OUTPUT.(png|bmp)", runPreview};
//
// run() gets the arguments after the command name and returns the exit code
// (0 done, 1 no result, 2 usage or file error). start(), when a command has
// one, gets the same arguments as the command line gave them, before the
// application object exists (which takes Qt's own options out of them), and
// may begin work that run() takes over (see earlyload.h).
#include <QStringList>
#include <functional>
#include <vector>

struct ToolCommand {
    using Run = std::function<int(const QStringList& args)>;
    using Start = void (*)(const QStringList& args);
    ToolCommand(const char* name, const char* usage, Run run, Start start = nullptr);

    const char* name;
    const char* usage;
    Run run;
    Start start;

    static const std::vector<const ToolCommand*>& all();
    // The command of that name; nullptr when there is none.
    static const ToolCommand* find(const QString& name);
};

// Prints "tessaline-tool: MESSAGE" on stderr and returns 2 (usage or file error).
int toolError(const QString& message);
