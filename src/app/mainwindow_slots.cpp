// The slot under the pointer: its drawing becomes the current one and its
// description shows; the description file of the folder.
#include "mainwindow.h"

#include "app/appinfo.h"
#include "library/hintfile.h"
#include "platform/dialogs.h"
#include "platform/editor.h"


// An out-of-range slot is ignored entirely, whereas an empty slot within range still raises the
// panels and clears the status line.
void MainWindow::onSlotHovered(int slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return;
    const int index = m_browser.drawingOfSlot(slot);
    const bool holdsDrawing = index >= 0;
    // Must be read before flattenSlot, which changes the bevel tested here. A raised slot counts
    // as newly entered, a flat one as already pointed at: further moves inside slot 4 leave the
    // status line alone, and going on to slot 5 shows that slot's description.
    const bool entered = holdsDrawing && slotPanels[slot]->bevelOuter() != platform::BevelPanel::Bevel::None;
    // An empty slot passes -1, which matches no index and raises every panel, so returning to a
    // drawing counts as entering it again.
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

// With no status from the browser the line keeps its old text; an empty status is still written
// and blanks it.
void MainWindow::showDescription(int index)
{
    const std::optional<QString> text = m_browser.drawingStatus(index);
    if (!text)
        return;
    statusLine->setText(*text);
    if (m_browser.searchShown())
        statusLine->setCursorPosition(0);  // the description's start, the folder after it
}

void MainWindow::onEditDescriptions()
{
    if (m_browser.topFolder().isEmpty())
        return; // no folder is shown
    const QString path = library::hintFilePath(m_browser.folderPath());
    // Passed on as a callback, so nothing is asked at this point; makeOrUpdateHintFile decides
    // whether the question appears.
    const auto confirm = [this] {
        return platform::dialogs().question(
            this, appinfo::applicationTitle(),
            QStringLiteral("説明ファイル KestrelHint.txt のたたき台を作成しますか？"));
    };
    switch (library::makeOrUpdateHintFile(path, m_browser.drawingsToDescribe(), confirm)) {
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
    // Neither outcome opens the editor or shows a message.
    case library::HintFileOutcome::Declined:
    case library::HintFileOutcome::NoDrawings:
        break;
    }
}
