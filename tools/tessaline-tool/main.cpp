// tessaline-tool: the command line to Tessaline's readers and renderers.
#include "command.h"

#include <QApplication>
#include <QTextStream>
#include <cstdio>

namespace {

std::vector<const ToolCommand*>& registry()
{
    static std::vector<const ToolCommand*> commands;
    return commands;
}

int usage()
{
    QTextStream err(stderr);
    err << "usage: tessaline-tool COMMAND ARGS...\n";
    for (const ToolCommand* c : ToolCommand::all())
        err << "  tessaline-tool " << c->usage << "\n";
    return 2;
}

} // namespace

ToolCommand::ToolCommand(const char* name, const char* usage, Run run)
    : name(name), usage(usage), run(std::move(run))
{
    registry().push_back(this);
}

const std::vector<const ToolCommand*>& ToolCommand::all() { return registry(); }

int toolError(const QString& message)
{
    QTextStream(stderr) << "tessaline-tool: " << message << "\n";
    return 2;
}

int main(int argc, char** argv)
{
    // Rendering text needs a GUI application; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString name = args.takeFirst();
    for (const ToolCommand* c : ToolCommand::all())
        if (name == QLatin1String(c->name))
            return c->run(args);
    return usage();
}
