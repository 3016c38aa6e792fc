// The main window's part of the CAD work: its items and slots wired to the
// CAD insertion controller, and the controller's captions shown on its items.
#include "mainwindow.h"

#include "app/cadinsertion.h"


void MainWindow::connectCadHandlers()
{
    m_cadInsertion = new CadInsertion(this);
    // Every CAD command stops the page auto-repeat first.
    const auto stopPaging = [this] {
        stopRepeat();
        pageRepeatTimer->setInterval(100);
    };
    const std::pair<QAction*, CadInsertion::CommandItem> commandItems[] = {
        {insertCommandItem, CadInsertion::CommandItem::Insert},
        {insertExplodedItem, CadInsertion::CommandItem::Function1},
        {insertCutRepeatItem, CadInsertion::CommandItem::Function2},
    };
    for (const auto& [action, item] : commandItems)
        connect(action, &QAction::triggered, this, [this, stopPaging, item = item] {
            stopPaging();
            m_cadInsertion->insertByCommand(item, insertableDrawingPath());
        });
    for (QAction* item : {autoCadItem, bricsCadItem, ijCadItem})
        connect(item, &QAction::triggered, this, [this, item] { m_cadInsertion->chooseTarget(item->text()); });
    connect(m_cadInsertion, &CadInsertion::targetCaptionChanged, targetCadItem, &QAction::setText);
    // What became of a double-click insertion.
    connect(m_cadInsertion, &CadInsertion::status, statusLine, [this](const QString& text) {
        statusLine->setText(text);
        statusLine->setCursorPosition(0);
    });
    connect(loadLispItem, &QAction::triggered, m_cadInsertion, &CadInsertion::loadAddOn);
    connect(m_cadInsertion, &CadInsertion::loadCaptionChanged, loadLispItem, &QAction::setText);
    // The settings dialog stays above the main window while it is open.
    connect(insertionSettingsItem, &QAction::triggered, this, [this] {
        setTopmost(false);
        m_cadInsertion->editSettings();
    });
    connect(m_cadInsertion, &CadInsertion::settingsDialogClosed, this, [this] { setTopmost(true); });
}
