// DWG-to-DXF conversion in the main window: the converter's registration,
// and the wiring of the view, folder and tree commands (ConversionCommands)
// to the menu, the status line and the Cancel button.
#include "mainwindow.h"

#include "app/conversioncommands.h"
#include "platform/dialogs.h"

#include <QFileInfo>

void MainWindow::connectConversionHandlers()
{
    app::ConversionSeam seam;
    seam.window = this;
    seam.folderDrawings = [this] { return folderDrawingPaths(); };
    seam.selectedDrawing = [this] { return currentDrawingFile(); };
    seam.topFolder = [this] { return topFolder(); };
    seam.registeredConverter = [this] { return odaFullName; };
    seam.showConverter = [this] { return showConverterItem->isChecked(); };
    seam.statusLine = statusLine;
    seam.cancelButton = cancelButton;
    seam.commandItems = {viewDrawingItem, folderBitmapsItem, treeBitmapsItem};
    seam.rebuildPage = [this] { refreshFolder(); };
    seam.viewDxf = [this](const QString& dxf) {
        if (viewDxf)
            viewDxf(dxf);
    };
    m_conversions = new app::ConversionCommands(std::move(seam), this);

    connect(registerConverterItem, &QAction::triggered, this, [this] { onRegisterConverter(); });
    // showConverterItem is a check item: choosing it in the menu inverts its
    // mark by itself, which is all onToggleConverterShown does.
    connect(viewDrawingItem, &QAction::triggered, m_conversions, &app::ConversionCommands::viewSelected);
    connect(folderBitmapsItem, &QAction::triggered, m_conversions, &app::ConversionCommands::convertFolder);
    connect(treeBitmapsItem, &QAction::triggered, m_conversions, &app::ConversionCommands::convertTree);
    connect(cancelButton, &QPushButton::clicked, m_conversions, &app::ConversionCommands::cancel);
}

// Any program can be registered; on this system a converter need not end in ".exe".
void MainWindow::onRegisterConverter()
{
    const QString start = odaFullName.isEmpty() ? QString() : QFileInfo(odaFullName).absolutePath();
    const QString chosen = platform::dialogs().chooseFile(this, QString(), start, QString());
    if (!chosen.isEmpty())
        odaFullName = QFileInfo(chosen).absoluteFilePath();
}

void MainWindow::onToggleConverterShown()
{
    showConverterItem->toggle();
}
