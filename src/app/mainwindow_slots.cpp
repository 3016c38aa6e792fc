// The slot under the pointer: its drawing becomes the current one and its
// description shows; the description file of the folder.
#include "mainwindow.h"

#include "app/appinfo.h"
#include "app/searchcontroller.h"
#include "library/folderscan.h"
#include "library/hintfile.h"
#include "platform/dialogs.h"
#include "platform/editor.h"
#include "platform/filenames.h"
#include "platform/textfile.h"


void MainWindow::onSlotHovered(int slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return;
    const int index = m_browser.drawingOfSlot(slot);
    const bool holdsDrawing = index >= 0;
    const bool entered = holdsDrawing && slotPanels[slot]->bevelOuter() != platform::BevelPanel::Bevel::None;
    flattenSlot(holdsDrawing ? slot : -1);
    if (!holdsDrawing) {
        // An empty slot leaves the drawing pointed at before as it is.
        if (!statusLine->text().isEmpty())
            statusLine->clear();
        return;
    }
    m_browser.setCurrentDrawing(index);
    if (entered)
        showDescription(index);
}

// The status line: the drawing's description, else its time and name.
void MainWindow::showDescription(int index)
{
    if (m_search->showHint(index))
        return;

    const QString folder = m_browser.folderPath();
    const QString drawing = m_browser.drawings().at(index);
    bool described = false;
    const QString hintFile = library::hintFilePath(folder);
    if (platform::fileExists(hintFile)) {
        platform::TextContent content;
        if (!platform::readTextFile(hintFile, content)) {
            platform::dialogs().error(this, appinfo::applicationTitle(),
                                      QStringLiteral("ファイル %1 を開けません。").arg(hintFile));
        } else if (const auto text = library::findDescription(content.lines, library::drawingKey(drawing))) {
            described = true;
            if (!text->isEmpty())
                statusLine->setText(*text);
        }
    }
    const platform::FileStatus file = platform::fileStatus(folder + drawing);
    if (!described && file.exists)
        statusLine->setText(library::statusTimeStamp(file.modified) + platform::displayFileName(drawing));
}

void MainWindow::onEditDescriptions()
{
    if (m_browser.topFolder().isEmpty())
        return; // no folder is shown
    const QString path = library::hintFilePath(m_browser.folderPath());
    // Every drawing of the folder, DXF drawings also while they are hidden, so
    // that their lines are never taken for those of vanished drawings.
    QStringList drawings = m_browser.drawings();
    if (!m_browser.searchShown()) {
        drawings = listDrawings(m_browser.folderPath(), drawingExtensions(true));
        sortNames(drawings);
    }
    const auto confirm = [this] {
        return platform::dialogs().question(
            this, appinfo::applicationTitle(),
            QStringLiteral("説明ファイル KestrelHint.txt のたたき台を作成しますか？"));
    };
    switch (library::makeOrUpdateHintFile(path, drawings, confirm)) {
    case library::HintFileOutcome::Updated:
    case library::HintFileOutcome::Created:
        if (!platform::editor().open(path))
            platform::dialogs().error(this, appinfo::applicationTitle(),
                                      QStringLiteral("ファイル %1 を開くエディタを起動できません。").arg(path));
        break;
    case library::HintFileOutcome::ReadFailed:
        platform::dialogs().error(this, appinfo::applicationTitle(),
                                  QStringLiteral("ファイル %1 を開けません。").arg(path));
        break;
    case library::HintFileOutcome::WriteFailed:
        platform::dialogs().error(this, appinfo::applicationTitle(),
                                  QStringLiteral("ファイル %1 を作成できません。").arg(path));
        break;
    case library::HintFileOutcome::Declined:
    case library::HintFileOutcome::NoDrawings:
        break;
    }
}
