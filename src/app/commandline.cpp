#include "commandline.h"

#include "platform/dialogs.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace app {

namespace {

QCommandLineOption ViewOption()
{
    return QCommandLineOption(QStringList{QStringLiteral("view")},
                              QStringLiteral("Open FILE (.dxf or .dwg) in the viewer."),
                              QStringLiteral("FILE"));
}

QCommandLineOption HelpOption()
{
    return QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                              QStringLiteral("Show this help."));
}

} // namespace

QString CommandLineUsage()
{
    return QStringLiteral("Usage: Tessaline [--view FILE]\n"
                          "\n"
                          "Without arguments the drawing browser starts.\n"
                          "  --view FILE   open FILE (.dxf or .dwg) in the viewer; the main\n"
                          "                window stays hidden until asked for\n"
                          "  -h, --help    show this help\n");
}

CommandLine ParseCommandLine(const QStringList& arguments)
{
    CommandLine result;
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption view = ViewOption();
    const QCommandLineOption help = HelpOption();
    parser.addOption(view);
    parser.addOption(help);
    QStringList args = arguments;
    if (args.isEmpty())
        args << QStringLiteral("Tessaline");
    if (!parser.parse(args)) {
        result.action = CommandLine::Action::Error;
        result.message = parser.errorText();
        return result;
    }
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::Help;
        result.message = CommandLineUsage();
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.action = CommandLine::Action::Error;
        result.message = QStringLiteral("Unexpected argument: ") + parser.positionalArguments().front();
        return result;
    }
    if (parser.isSet(view)) {
        const QStringList files = parser.values(view);
        if (files.size() != 1 || files.front().isEmpty()) {
            result.action = CommandLine::Action::Error;
            result.message = QStringLiteral("--view takes one file");
            return result;
        }
        result.action = CommandLine::Action::View;
        result.viewFile = QFileInfo(files.front()).absoluteFilePath();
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
