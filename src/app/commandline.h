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

// Parses the arguments (the program name first, as QCoreApplication gives
// them, after Qt has taken its own options).
CommandLine ParseCommandLine(const QStringList& arguments);

// The usage text.
QString CommandLineUsage();

// The DXF file the viewer shows for a drawing named on the command line: a
// DXF (any other name that is not a DWG) as it is; a DWG after its
// conversion into the conversion folder. Empty, with a message box owned by
// owner, when the drawing cannot be made into a DXF file.
QString DxfForViewing(const QString& drawing, QWidget* owner);

} // namespace app
