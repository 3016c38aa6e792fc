// DWG-to-DXF conversion in the main window: the converter's registration,
// and the wiring of the view, folder and tree commands (ConversionCommands)
// to the menu, the status line and the Cancel button.
#include "kestrelmainform.h"

#include "app/conversioncommands.h"
#include "platform/dialogs.h"

#include <QFileInfo>

void TKestrelMainForm::connectConversionHandlers()
{
    app::ConversionSeam seam;
    seam.window = this;
    seam.folderDrawings = [this] {
        QStringList drawings;
        const QString folder = currentFolderPath();
        for (int i = 0; i < ComboBox3->count(); ++i)
            drawings.append(folder + ComboBox3->itemText(i));
        return drawings;
    };
    seam.selectedDrawing = [this] { return currentFolderPath() + ComboBox3->currentText(); };
    seam.topFolder = [this] { return ComboBox1->currentText(); };
    seam.registeredConverter = [this] { return odaFullName; };
    seam.showConverter = [this] { return ODAFileConverter2->isChecked(); };
    seam.statusLine = Edit1;
    seam.cancelButton = Button1;
    seam.commandItems = {DWGDXF1, DWGDXFBMP1, DWGDXFBMP2};
    seam.rebuildPage = [this] { ComboBox2Change(); };
    seam.viewDxf = [this](const QString& dxf) {
        if (viewDxf)
            viewDxf(dxf);
    };
    m_conversions = new app::ConversionCommands(std::move(seam), this);

    connect(ODAFileConverter1, &QAction::triggered, this, [this] { ODAFileConverter1Click(); });
    // ODAFileConverter2 is a check item: choosing it in the menu inverts its
    // mark by itself, which is all ODAFileConverter2Click does.
    connect(DWGDXF1, &QAction::triggered, m_conversions, &app::ConversionCommands::viewSelected);
    connect(DWGDXFBMP1, &QAction::triggered, m_conversions, &app::ConversionCommands::convertFolder);
    connect(DWGDXFBMP2, &QAction::triggered, m_conversions, &app::ConversionCommands::convertTree);
    connect(Button1, &QPushButton::clicked, m_conversions, &app::ConversionCommands::cancel);
}

// Any program can be registered; on this system a converter need not end in ".exe".
void TKestrelMainForm::ODAFileConverter1Click()
{
    const QString start = odaFullName.isEmpty() ? QString() : QFileInfo(odaFullName).absolutePath();
    const QString chosen = platform::dialogs().chooseFile(this, QString(), start, QString());
    if (!chosen.isEmpty())
        odaFullName = QFileInfo(chosen).absoluteFilePath();
}

void TKestrelMainForm::ODAFileConverter2Click()
{
    ODAFileConverter2->toggle();
}
