#pragma once
// Commands of tessaline-tool. Each command lives in a file of its own and
// registers itself with a static ToolCommand object:
//
//   static ToolCommand preview{"preview", "preview INPUT.dwg OUTPUT.(png|bmp)", runPreview};
//
// run() gets the arguments after the command name and returns the exit code
// (0 done, 1 no result, 2 usage or file error).
#include <QStringList>
#include <functional>
#include <vector>

struct ToolCommand {
    using Run = std::function<int(const QStringList& args)>;
    ToolCommand(const char* name, const char* usage, Run run);

    const char* name;
    const char* usage;
    Run run;

    static const std::vector<const ToolCommand*>& all();
};

// Prints "tessaline-tool: MESSAGE" on stderr and returns 2 (usage or file error).
int toolError(const QString& message);
