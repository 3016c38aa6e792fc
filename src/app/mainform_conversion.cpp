// DWG-to-DXF conversion in the main window: the converter's registration,
// the view command, and the folder and tree commands that write thumbnail
// bitmaps beside the drawings.
//
// Only one conversion command runs at a time: while one runs, the conversion
// items are disabled (the rest of the window stays usable). A converter that
// cannot be started ends a loop after its one error box. The Cancel button of
// the tree command also ends a converter that does not finish by itself.
#include "mainwindow.h"

#include "app/appinfo.h"
#include "library/dxfimage.h"
#include "library/treedrawings.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/folders.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString kCancelled = QStringLiteral("中止しました！");

// Thumbnail sizes of the folder and the tree command.
constexpr QSize kFolderBitmapSize(256, 220);
constexpr QSize kTreeBitmapSize(256, 145);

// The drawing's path with its extension replaced by ".bmp".
QString bitmapPathOf(const QString& dwgPath)
{
    const QFileInfo drawing(dwgPath);
    return drawing.path() + QLatin1Char('/') + drawing.completeBaseName() + QStringLiteral(".bmp");
}

} // namespace

void MainWindow::connectConversionHandlers()
{
    connect(registerConverterItem, &QAction::triggered, this, [this] { ODAFileConverter1Click(); });
    // showConverterItem is a check item: choosing it in the menu inverts its
    // mark by itself, which is all ODAFileConverter2Click does.
    connect(viewDrawingItem, &QAction::triggered, this, [this] { DWGDXF1Click(); });
    connect(folderBitmapsItem, &QAction::triggered, this, [this] { DWGDXFBMP1Click(); });
    connect(treeBitmapsItem, &QAction::triggered, this, [this] { DWGDXFBMP2Click(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void MainWindow::setConversionRunning(bool running)
{
    m_conversionRunning = running;
    for (QAction* item : {viewDrawingItem, folderBitmapsItem, treeBitmapsItem})
        item->setEnabled(!running);
}

// Any program can be registered; on this system a converter need not end in ".exe".
void MainWindow::ODAFileConverter1Click()
{
    const QString start = odaFullName.isEmpty() ? QString() : QFileInfo(odaFullName).absolutePath();
    const QString chosen = platform::dialogs().chooseFile(this, QString(), start, QString());
    if (!chosen.isEmpty())
        odaFullName = QFileInfo(chosen).absoluteFilePath();
}

void MainWindow::ODAFileConverter2Click()
{
    showConverterItem->toggle();
}

app::ConverterOutcome MainWindow::convertDrawing(const QString& exepath, const QString& DwgPath,
                                                       bool cancellable)
{
    app::ConverterWait wait;
    wait.shown = app::converterShown(showConverterItem->isChecked(), DwgPath,
                                     platform::conversionFolder());
    wait.abandon = [this] { return m_destroyed; };
    if (cancellable)
        wait.stopRequested = [this] { return !g_RunFlag; };
    return app::DwgToDxf(this, exepath, DwgPath, wait);
}

bool MainWindow::DwgToDxf(const QString& exepath, const QString& DwgPath)
{
    return convertDrawing(exepath, DwgPath, false) != app::ConverterOutcome::FailedToStart;
}

void MainWindow::DWGDXF1Click()
{
    if (m_conversionRunning)
        return;
    const QString exe = app::converterToUse(odaFullName);
    if (!QFileInfo(exe).isFile()) {
        platform::dialogs().information(this, appinfo::applicationTitle(), app::kConverterMissing);
        return;
    }
    const QString drawing = currentDrawingFile();
    const QString converted = app::convertedDxfPath(drawing, platform::conversionFolder());
    if (QFileInfo(converted).isFile()) {
        if (viewDxf)
            viewDxf(converted);
        return;
    }
    if (!QFileInfo(drawing).isFile()) {
        platform::dialogs().information(this, appinfo::applicationTitle(), drawing + QLatin1Char('\n') + app::kFileMissing);
        return;
    }
    setConversionRunning(true);
    statusLine->setText(QStringLiteral("DWG->DXF 変換中... "));
    platform::pumpEvents();
    const app::ConverterOutcome outcome = convertDrawing(exe, drawing, false);
    setConversionRunning(false);
    if (outcome == app::ConverterOutcome::Finished) {
        if (QFileInfo(converted).isFile()) {
            if (viewDxf)
                viewDxf(converted);
        } else {
            platform::dialogs().information(this, appinfo::applicationTitle(), converted + QLatin1Char('\n') + app::kFileMissing);
        }
    }
    statusLine->clear();
}

// Converts one drawing, renders the DXF into bitmap and saves it beside the
// drawing; the converted file is deleted in any case. A converter that
// cannot start, a cancel that had to end the converter, a closing window or
// a bitmap that cannot be written stop the loop.
MainWindow::ThumbnailStep MainWindow::makeThumbnail(const QString& exepath,
                                                                const QString& DwgPath,
                                                                QImage& bitmap, bool cancellable)
{
    const app::ConverterOutcome outcome = convertDrawing(exepath, DwgPath, cancellable);
    if (outcome == app::ConverterOutcome::FailedToStart)
        return ThumbnailStep::StopLoop;
    const QString converted = app::convertedDxfPath(DwgPath, platform::conversionFolder());
    ThumbnailStep step = ThumbnailStep::Next;
    if (outcome != app::ConverterOutcome::Finished) {
        step = ThumbnailStep::StopLoop;
    } else if (QFileInfo(converted).isFile() && makeDxfImage(converted, bitmap)) {
        const QString bmpPath = bitmapPathOf(DwgPath);
        if (!app::saveBitmap8(bitmap, bmpPath)) {
            platform::dialogs().error(this, QStringLiteral("エラー"),
                                      QStringLiteral("ファイル %1 を作成できません．").arg(bmpPath));
            step = ThumbnailStep::StopLoop;
        }
    }
    QFile::remove(converted);
    return step;
}

void MainWindow::DWGDXFBMP1Click()
{
    if (m_conversionRunning)
        return;
    const QString exe = app::converterToUse(odaFullName);
    if (!QFileInfo(exe).isFile() || int(browser().drawings().size()) == 0) {
        platform::dialogs().information(this, appinfo::applicationTitle(), app::kConverterMissing);
        return;
    }
    setConversionRunning(true);
    QImage bitmap(kFolderBitmapSize, QImage::Format_RGB888);
    const QString folder = currentFolderPath();
    QStringList names;
    for (int i = 0; i < int(browser().drawings().size()); ++i)
        names.append(browser().drawings().at(i));
    const int n = int(names.size());
    for (int i = 0; i < n && !m_destroyed; ++i) {
        const QString drawing = folder + names[i];
        if (!QFileInfo(drawing).isFile())
            continue;
        statusLine->setText(QStringLiteral("%1/%2 DWG->DXF->BMP 変換中... ").arg(i + 1).arg(n));
        platform::pumpEvents();
        if (makeThumbnail(exe, drawing, bitmap, false) == ThumbnailStep::StopLoop)
            break;
    }
    setConversionRunning(false);
    if (m_destroyed)
        return;
    statusLine->clear();
    refreshFolder();
}

// The tree command's loop; true when it was cancelled.
bool MainWindow::convertTreeDrawings(const QString& exepath, const QStringList& drawings)
{
    QImage bitmap(kTreeBitmapSize, QImage::Format_RGB888);
    const int n = int(drawings.size());
    for (int i = 0; i < n; ++i) {
        platform::pumpEvents();
        if (m_destroyed)
            return false;
        if (QFileInfo(drawings[i]).isFile()) {
            statusLine->setText(QStringLiteral("%1 / %2 DWG->DXF->BMP 変換中... ").arg(i + 1).arg(n));
            statusLine->repaint();
            platform::pumpEvents();
            if (makeThumbnail(exepath, drawings[i], bitmap, true) == ThumbnailStep::StopLoop)
                return !g_RunFlag;
        }
        platform::pumpEvents();
        if (!g_RunFlag)
            return true;
    }
    return false;
}

void MainWindow::DWGDXFBMP2Click()
{
    if (m_conversionRunning)
        return;
    cancelButton->show();
    const QString exe = app::converterToUse(odaFullName);
    const QString top = topFolder();
    if (!QFileInfo(exe).isFile() || top.isEmpty()) {
        platform::dialogs().information(this, appinfo::applicationTitle(), app::kConverterMissing);
    } else {
        setConversionRunning(true);
        g_RunFlag = true;
        const QStringList drawings = treeDrawings(top);
        statusLine->setText(QStringLiteral("%1 Files").arg(drawings.size()));
        const bool cancelled =
            platform::dialogs().question(this, QStringLiteral("DWG->DXF->BMP 変換"),
                                         QStringLiteral("%1 ファイルあります。実行しますか？").arg(drawings.size()))
            && convertTreeDrawings(exe, drawings);
        setConversionRunning(false);
        if (!m_destroyed) {
            if (cancelled)
                statusLine->setText(kCancelled);
            refreshFolder(); // clears the status line
            if (cancelled)
                statusLine->setText(kCancelled);
        }
    }
    cancelButton->hide();
    g_RunFlag = false;
}

void MainWindow::Button1Click()
{
    g_RunFlag = false;
    platform::pumpEvents();
}
