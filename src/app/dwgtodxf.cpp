/*
 * Wraps the library's converter run in two blocking calls: a bare one, and one for windows that
 * adds the conversion folder, the wait cursor and an error box.
 */
#include "dwgtodxf.h"

#include "platform/dialogs.h"
#include "platform/folders.h"

#include <QCursor>
#include <QGuiApplication>

namespace app {

ConverterOutcome runConverter(const QString& exePath, const QString& dwgPath, const QString& outputFolder)
{
    library::ConverterRequest request;
    request.program = exePath;
    request.drawing = dwgPath;
    request.outputFolder = outputFolder;
    return library::runConverter(request).outcome;
}

ConverterOutcome DwgToDxf(QWidget* owner, const QString& exepath, const QString& DwgPath, bool shown)
{
    library::ConverterRequest request;
    request.program = exepath;
    request.drawing = DwgPath;
    request.outputFolder = platform::conversionFolder();
    // Decided from the folder the request carries, so outputFolder has to be set first.
    request.shown = converterShown(shown, DwgPath, request.outputFolder);
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const ConverterOutcome outcome = library::runConverter(request).outcome;
    // Taken off before the error box, which would otherwise open under the hourglass.
    QGuiApplication::restoreOverrideCursor();
    if (outcome == ConverterOutcome::FailedToStart)
        platform::dialogs().error(owner, QStringLiteral("エラー"), QStringLiteral("起動に失敗しました．"));
    return outcome;
}

} // namespace app
