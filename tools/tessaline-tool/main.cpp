// tessaline-tool: the command line to Tessaline's readers and renderers.
#include "command.h"
#include "earlyload.h"
#include "platform/canvas.h"

#include <QGuiApplication>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTextStream>
#include <cstdio>
#include <optional>

namespace {

std::vector<const ToolCommand*>& registry()
{
    static std::vector<const ToolCommand*> commands;
    return commands;
}

// The usage text on out: on stdout for --help (exit 0), on stderr after a
// wrong command line (exit 2).
int usage(FILE* out, int exitCode)
{
    QTextStream text(out);
    text << "usage: tessaline-tool COMMAND ARGS...\n";
    for (const ToolCommand* c : ToolCommand::all())
        text << "  tessaline-tool " << c->usage << "\n";
    text << "options:\n"
            "  -s, --size SIZE     thumbnail: the slot's side in pixels (default 128);\n"
            "                      render: WIDTHxHEIGHT or one side for both (default 1024x768)\n"
            "  --no-convert        thumbnail: a DWG without a picture is not converted to DXF\n"
            "  --color-mode 0|1|2  render, on black: 0 each record in its own colour, black ones\n"
            "                      white (default); 1 everything white; 2 every colour inverted\n"
            "  --layer NAME        render: only the layer NAME (exact letter case), also when it\n"
            "                      is switched off; a name no layer has draws every layer\n"
            "  --texts             info: list every text read\n"
            "  --top DIR           find, index: this top folder instead of the registered ones\n"
            "                      (repeat for more)\n";
    return exitCode;
}

} // namespace

ToolCommand::ToolCommand(const char* name, const char* usage, Run run, Start start)
    : name(name), usage(usage), run(std::move(run)), start(start)
{
    registry().push_back(this);
}

const std::vector<const ToolCommand*>& ToolCommand::all() { return registry(); }

const ToolCommand* ToolCommand::find(const QString& name)
{
    for (const ToolCommand* c : registry())
        if (name == QLatin1String(c->name))
            return c;
    return nullptr;
}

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
    // Qt looks for a runtime folder while it starts and warns when there is
    // none (thumbnailers often run without one); the tool keeps nothing
    // there, so a private one lives as long as the run.
    std::optional<QTemporaryDir> runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtime.emplace();
        if (runtime->isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
    }
    // A command may begin its work while Qt starts; whatever it began ends
    // before main does, however run() ends.
    const auto ended = qScopeGuard([] { endKeptLoad(); });
    // Qt takes the first thread that uses it for the main thread: this one,
    // before early work uses Qt on another.
    QThread::currentThread();
    if (argc > 1) {
        if (const ToolCommand* c = ToolCommand::find(QString::fromLocal8Bit(argv[1])); c && c->start) {
            QStringList given;
            for (int i = 2; i < argc; ++i)
                given.append(QString::fromLocal8Bit(argv[i]));
            c->start(given);
        }
    }
    QGuiApplication app(argc, argv);
    // A run draws one picture at most: arc shapes kept for later pictures
    // would only cost the pages of their tables.
    platform::Canvas::setArcShapesKept(false);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage(stderr, 2);
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h"))
        return usage(stdout, 0);
    if (const ToolCommand* c = ToolCommand::find(name))
        return c->run(args);
    return usage(stderr, 2);
}
