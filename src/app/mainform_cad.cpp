// The main window's part of the CAD work: its items and slots wired to the
// CAD insertion controller, and the controller's captions shown on its items.
#include "kestrelmainform.h"

#include "app/cadinsertion.h"

#include <QFileInfo>

void TKestrelMainForm::connectCadHandlers()
{
    cadInsertion = new CadInsertion(this);
    // Every CAD command stops the page auto-repeat first.
    const auto stopPaging = [this] {
        stopAutoRepeat();
        Timer1->setInterval(100);
    };
    for (platform::ImageBox* image : ImgAry)
        connect(image, &platform::ImageBox::doubleClicked, this, [this, stopPaging] {
            stopPaging();
            cadInsertion->insert(currentDrawingPath());
        });
    const std::pair<QAction*, CadInsertion::CommandItem> commandItems[] = {
        {CAD2, CadInsertion::CommandItem::Insert},
        {CAD3, CadInsertion::CommandItem::Function1},
        {CAD4, CadInsertion::CommandItem::Function2},
    };
    for (const auto& [action, item] : commandItems)
        connect(action, &QAction::triggered, this, [this, stopPaging, item = item] {
            stopPaging();
            cadInsertion->insertByCommand(item, currentDrawingPath());
        });
    for (QAction* item : {AntoCAD1, BricsCAD1, IJCAD1})
        connect(item, &QAction::triggered, this, [this, item] { cadInsertion->chooseTarget(item->text()); });
    connect(cadInsertion, &CadInsertion::targetCaptionChanged, CAD1, &QAction::setText);
    connect(LISP1, &QAction::triggered, cadInsertion, &CadInsertion::loadAddOn);
    connect(cadInsertion, &CadInsertion::loadCaptionChanged, LISP1, &QAction::setText);
    // The settings dialog stays above the main window while it is open.
    connect(N6, &QAction::triggered, this, [this] {
        setTopmost(false);
        cadInsertion->editSettings();
    });
    connect(cadInsertion, &CadInsertion::settingsDialogClosed, this, [this] { setTopmost(true); });
}

QString TKestrelMainForm::currentDrawingPath() const
{
    if (ComboBox3->currentText().isEmpty())
        return {};
    const QString path = currentFolderPath() + ComboBox3->currentText();
    return QFileInfo::exists(path) ? path : QString();
}
