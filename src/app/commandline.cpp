/*
 * Turns the raw arguments of main() into a decision about what to start, and a drawing named there
 * into a DXF file that can be shown. The bytes are decoded as file names first, and the resulting
 * list is parsed into one CommandLine value holding the action with its path or text. Parsing
 * opens no window and does not look whether the file exists. DxfForViewing does the slow part: it
 * blocks while a DWG is converted and reports failures in boxes, so it needs a running GUI
 * application.
 */
#include "commandline.h"

#include "app/appinfo.h"
#include "library/converterfront.h"
#include "platform/dialogs.h"
#include "platform/filenames.h"
#include "platform/folders.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cerrno>
#include <unistd.h>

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

QStringList ArgumentsFromBytes(int argc, const char* const* argv)
{
    QStringList arguments;
    // Ends at a null entry as well as at argc, so a short argv is not read past its end.
    for (int i = 0; i < argc && argv[i]; ++i)
        arguments.append(platform::fileNameFromBytes(QByteArrayView(argv[i])));
    return arguments;
}

namespace {

// The current folder as a file name holds it.
QString currentFolder()
{
    QByteArray buffer(4096, '\0');
    // getcwd reports ERANGE while the buffer is too small, so the size doubles from 4096 bytes. A
    // buffer of exactly 1 MiB may still double once; a failure at 2 MiB, or any other error, falls
    // back to Qt's idea of the current folder.
    while (!::getcwd(buffer.data(), size_t(buffer.size()))) {
        if (errno != ERANGE || buffer.size() > (1 << 20))
            return QDir::currentPath();
        buffer.resize(buffer.size() * 2);
    }
    // Passing the char pointer ends the view at the terminator getcwd wrote; the whole buffer
    // would bring its unused zeros into the name.
    return platform::fileNameFromBytes(QByteArrayView(buffer.constData()));
}

} // namespace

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
        // Help ends the parsing where it is met, even in the place of the file: "--view -h" shows
        // the usage. An unexpected argument standing before it is reported instead.
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            result.action = CommandLine::Action::Help;
            result.message = CommandLineUsage();
            return result;
        }
        // One file is taken, and not one with a leading dash. "--view a.dxf b.dxf" therefore fails
        // on b.dxf, while a name such as -a.dxf has to be written "--view=-a.dxf".
        if (view && viewFile.isEmpty() && !argument.startsWith(QLatin1Char('-'))) {
            viewFile = argument;
        } else if (argument == QLatin1String("--view") && !view) {
            view = true;
        } else if (argument.startsWith(QLatin1String("--view=")) && !view) {
            view = true;
            // 7 is the length of "--view=".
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
        // From the folder /work/plans, "../a.dxf" is joined to "/work/plans/../a.dxf" and cleaned
        // to "/work/a.dxf".
        result.viewFile = QDir::cleanPath(QDir::isAbsolutePath(viewFile)
                                              ? viewFile
                                              : currentFolder() + QLatin1Char('/') + viewFile);
    }
    return result;
}

QString DxfForViewing(const QString& drawing, const QString& registeredConverter, QWidget* owner)
{
    if (QFileInfo(drawing).suffix().compare(QStringLiteral("dwg"), Qt::CaseInsensitive) != 0)
        return drawing;
    // A DWG is converted afresh into the conversion folder by the registered
    // or the bundled converter; the DXF written there is what the viewer shows.
    const auto tell = [owner](const QString& text) {
        platform::dialogs().information(owner, appinfo::applicationTitle(), text);
    };
    library::ConverterRequest request;
    request.program = library::converterToUse(registeredConverter);
    request.drawing = drawing;
    request.outputFolder = platform::conversionFolder();
    request.shown = library::converterShown(false, drawing, request.outputFolder);
    if (!QFileInfo(request.program).isFile()) {
        tell(library::kConverterMissing);
        return {};
    }
    if (!platform::isFile(drawing)) {
        tell(platform::displayFileName(drawing) + QLatin1Char('\n') + library::kFileMissing);
        return {};
    }
    const QString converted = library::convertedDxfPath(drawing, request.outputFolder);
    platform::removeFile(converted);  // never show an earlier conversion of another state
    // Before any window is shown: the hourglass while the converter runs.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const library::ConverterOutcome outcome = library::Converter::convertAndWait(request).outcome;
    // Override cursors stack, so the one set above is taken off once on every path, and before an
    // error box can open under it.
    QGuiApplication::restoreOverrideCursor();
    if (outcome == library::ConverterOutcome::FailedToStart)
        platform::dialogs().error(owner, QStringLiteral("エラー"), QStringLiteral("起動に失敗しました．"));
    if (outcome != library::ConverterOutcome::Finished)
        return {};
    // A finished run does not prove that a DXF was written. The old file was removed above, so one
    // found here speaks for this run.
    if (!platform::isFile(converted)) {
        tell(platform::displayFileName(converted) + QLatin1Char('\n') + library::kFileMissing);
        return {};
    }
    return converted;
}

} // namespace app
