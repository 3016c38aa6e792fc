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
    seam.folderDrawings = [this] {
        QStringList paths;
        for (const QString& name : m_browser.drawings())
            paths.append(m_browser.folderPath() + name);
        return paths;
    };
    seam.selectedDrawing = [this] { return m_browser.currentDrawingPath(); };
    seam.topFolder = [this] { return m_browser.topFolder(); };
    seam.registeredConverter = [this] { return m_registeredConverter; };
    seam.showConverter = [this] { return showConverterItem->isChecked(); };
    seam.statusLine = statusLine;
    seam.cancelButton = cancelButton;
    seam.commandItems = {viewDrawingItem, folderBitmapsItem, treeBitmapsItem};
    seam.rebuildPage = [this] { m_browser.refresh(); };
    seam.viewDxf = [this](const QString& dxf) {
        if (m_viewDxf)
            m_viewDxf(dxf);
    };
    m_conversions = new app::ConversionCommands(std::move(seam), this);

    connect(registerConverterItem, &QAction::triggered, this, [this] { onRegisterConverter(); });
    // showConverterItem is a check item: choosing it in the menu inverts its
    // mark by itself.
    connect(viewDrawingItem, &QAction::triggered, m_conversions, &app::ConversionCommands::viewSelected);
    connect(folderBitmapsItem, &QAction::triggered, m_conversions, &app::ConversionCommands::convertFolder);
    connect(treeBitmapsItem, &QAction::triggered, m_conversions, &app::ConversionCommands::convertTree);
    connect(cancelButton, &QPushButton::clicked, m_conversions, &app::ConversionCommands::cancel);
}

// Any program can be registered; on this system a converter need not end in ".exe".
void MainWindow::onRegisterConverter()
{
    const QString start = m_registeredConverter.isEmpty() ? QString() : QFileInfo(m_registeredConverter).absolutePath();
    const QString chosen = platform::dialogs().chooseFile(this, QString(), start, QString());
    if (!chosen.isEmpty())
        m_registeredConverter = QFileInfo(chosen).absoluteFilePath();
}
