#include "commandline.h"

#include "platform/dialogs.h"

#include <QFileInfo>

namespace app {

QString CommandLineUsage()
{
    return QStringLiteral("Usage: Tessaline [--view FILE]\n"
                          "\n"
                          "Without arguments the drawing browser starts.\n"
                          "  --view FILE   open FILE (.dxf or .dwg) in the viewer; the main\n"
                          "                window stays hidden until asked for (right-click\n"
                          "                the layer list); closing the viewer then ends\n"
                          "                the program\n"
                          "  -h, --help    show this help\n");
}

CommandLine ParseCommandLine(const QStringList& arguments)
{
    CommandLine result;
    const auto fail = [&](const QString& message) {
        result.action = CommandLine::Action::Error;
        result.message = message;
        return result;
    };
    QString viewFile;
    bool view = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            result.action = CommandLine::Action::Help;
            result.message = CommandLineUsage();
            return result;
        }
        if (view && viewFile.isEmpty() && !argument.startsWith(QLatin1Char('-'))) {
            viewFile = argument;
        } else if (argument == QLatin1String("--view") && !view) {
            view = true;
        } else if (argument.startsWith(QLatin1String("--view=")) && !view) {
            view = true;
            viewFile = argument.mid(7);
            if (viewFile.isEmpty())
                return fail(QStringLiteral("--view= names no file"));
        } else {
            return fail(QStringLiteral("Unexpected argument: ") + argument);
        }
    }
    // "--view" alone is what a desktop launcher leaves of "--view %f" when
    // it starts the program without a file: the browser starts.
    if (!viewFile.isEmpty()) {
        result.action = CommandLine::Action::View;
        result.viewFile = QFileInfo(viewFile).absoluteFilePath();
    }
    return result;
}

QString DxfForViewing(const QString& drawing, QWidget* owner)
{
    if (QFileInfo(drawing).suffix().compare(QStringLiteral("dwg"), Qt::CaseInsensitive) != 0)
        return drawing;
    // ---- DWG to DXF conversion --------------------------------------------
    // A DWG is converted into the conversion folder by the registered or the
    // bundled converter, and the DXF written there is what the viewer shows.
    // Until that converter call is connected here, the drawing is refused.
    platform::dialogs().information(
        owner, QStringLiteral("情報"),
        drawing + QStringLiteral("\nDWG ファイルはまだ開けません（DXF 変換が使えません）"));
    return {};
    // ---- end of DWG to DXF conversion --------------------------------------
}

} // namespace app
