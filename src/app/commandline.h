#pragma once
// The program's command line: no arguments starts the browser; "--view FILE"
// opens FILE in the viewer with the main window hidden until asked for.
#include <QString>
#include <QStringList>

class QWidget;

namespace app {

struct CommandLine {
    enum class Action { Browse, View, Help, Error };
    Action action = Action::Browse;
    QString viewFile; // absolute path of the drawing to view
    QString message;  // the usage text (Help) or what is wrong (Error)
};

// The arguments of main() as the program reads them: each one's bytes as a
// file name holds them (platform::fileNameFromBytes), so that a path that is
// not UTF-8 reaches its file. (QCoreApplication::arguments() decodes them as
// text and loses such bytes.)
QStringList ArgumentsFromBytes(int argc, const char* const* argv);

// Parses the arguments (the program name first, after Qt has taken its own
// options). A relative FILE is taken from the current folder.
CommandLine ParseCommandLine(const QStringList& arguments);

// The usage text.
QString CommandLineUsage();

// The DXF file the viewer shows for a drawing named on the command line: a
// DXF (any other name that is not a DWG) as it is; a DWG after its
// conversion into the conversion folder by registeredConverter (the program's
// [ODA] FullName), or by the bundled converter when none is registered.
// Empty, with a message box owned by owner, when the drawing cannot be made
// into a DXF file.
QString DxfForViewing(const QString& drawing, const QString& registeredConverter, QWidget* owner);

} // namespace app
