// The thumbnail grid: the page of the browser in 30 slots whose pictures
// arrive from the browser's workers, paged by the buttons (held, they repeat),
// the wheel and the drawing list.
#include "mainwindow.h"

#include "app/searchcontroller.h"
#include "library/paging.h"
#include "platform/dragout.h"
#include "platform/filenames.h"

#include <QCursor>
#include <QFileInfo>
#include <QMimeData>
#include <QPixmap>
#include <QSignalBlocker>
#include <QUrl>

#include <algorithm>

void MainWindow::showPage()
{
    pageLabel->setText(::pageLabel(m_browser.pageTop(), m_browser.pageCount()));
    for (int i = 0; i < kSlotCount; ++i) {
        const int index = m_browser.drawingOfSlot(i);
        slotImages[i]->setHint(index >= 0 ? platform::displayFileName(m_browser.drawings().at(index)) : QString());
        slotImages[i]->fill(Qt::black);
    }
    // The frame stays on its slot while it holds a drawing.
    if (m_keySlot >= 0 && m_browser.drawingOfSlot(m_keySlot) < 0)
        setKeySlot(-1);
}

void MainWindow::showCurrentDrawing(int index)
{
    const QSignalBlocker block(drawingList);
    drawingList->setCurrentIndex(index < drawingList->count() ? index : -1);
}

void MainWindow::showSlotPicture(int slot, const QImage& picture)
{
    if (slot >= 0 && slot < kSlotCount)
        slotImages[slot]->setPicture(picture);
}

// The slot of the drawing is flat, every other raised.
void MainWindow::flattenSlot(int slot)
{
    for (int i = 0; i < kSlotCount; ++i) {
        const auto bevel = i == slot ? platform::BevelPanel::Bevel::None : platform::BevelPanel::Bevel::Raised;
        if (slotPanels[i]->bevelOuter() != bevel)
            slotPanels[i]->setBevelOuter(bevel);
    }
}

void MainWindow::startRepeat(Repeat direction)
{
    statusLine->clear();
    m_repeat = direction;
    m_repeatTicked = false;
    pageRepeatTimer->start();
}

void MainWindow::stopRepeat()
{
    m_repeat = Repeat::Idle;
    pageRepeatTimer->stop();
}

// A button released before the first tick (an ordinary click) pages once.
void MainWindow::releaseRepeat()
{
    if (!m_repeatTicked)
        onRepeatTick();
    stopRepeat();
}

// One page per tick while a paging button is held; the repeat ends by itself
// at the end of the list.
void MainWindow::onRepeatTick()
{
    if (m_repeat == Repeat::Idle)
        return;
    m_repeatTicked = true;
    const bool forward = m_repeat == Repeat::Forward;
    if (forward)
        m_browser.pageForward();
    else
        m_browser.pageBack();
    if (forward ? !m_browser.canPageForward() : !m_browser.canPageBack())
        stopRepeat();
}

// A notch (120 steps) turns one page; the finer steps of a touchpad or a
// fine-step wheel add up to it, and a turn the other way starts again.
bool MainWindow::onGridWheel(const QPoint& globalPos, int delta)
{
    const QPoint at = gridBackground->mapFromGlobal(globalPos);
    if (!gridBackground->rect().contains(at))
        return false;
    if ((m_wheelSteps > 0 && delta < 0) || (m_wheelSteps < 0 && delta > 0))
        m_wheelSteps = 0;
    m_wheelSteps += delta;
    while (m_wheelSteps <= -kWheelNotch) {
        m_wheelSteps += kWheelNotch;
        m_browser.pageForward();
    }
    while (m_wheelSteps >= kWheelNotch) {
        m_wheelSteps -= kWheelNotch;
        m_browser.pageBack();
    }
    return true;
}

// The keys of the grid (library::gridKeyTarget): the drawing they go to
// becomes the current one, its slot framed and flattened and its description
// shown; Enter inserts the framed drawing as a double-click does.
bool MainWindow::onGridKey(int key)
{
    static const std::pair<int, library::GridKey> kKeys[] = {
        {Qt::Key_Left, library::GridKey::Left},         {Qt::Key_Right, library::GridKey::Right},
        {Qt::Key_Up, library::GridKey::Up},             {Qt::Key_Down, library::GridKey::Down},
        {Qt::Key_PageUp, library::GridKey::PageUp},     {Qt::Key_PageDown, library::GridKey::PageDown},
        {Qt::Key_Home, library::GridKey::Home},         {Qt::Key_End, library::GridKey::End},
    };
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (m_keySlot >= 0 && m_browser.drawingOfSlot(m_keySlot) >= 0)
            onSlotDoubleClicked(m_keySlot);
        return true;
    }
    const auto found = std::find_if(std::begin(kKeys), std::end(kKeys),
                                    [key](const auto& entry) { return entry.first == key; });
    if (found == std::end(kKeys))
        return false;
    const library::GridPlace place{int(m_browser.drawings().size()), m_browser.pageTop(), m_keySlot,
                                   m_browser.currentDrawing()};
    const std::optional<int> target = library::gridKeyTarget(found->second, place);
    if (!target)
        return true;
    statusLine->clear();
    m_browser.showDrawing(*target);
    const int slot = *target - m_browser.pageTop();
    flattenSlot(slot);
    setKeySlot(slot);
    showDescription(*target);
    return true;
}

// The frame sits over the slot (none for -1).
void MainWindow::setKeySlot(int slot)
{
    m_keySlot = slot >= 0 && slot < kSlotCount ? slot : -1;
    if (!slotFrame)
        return;
    if (m_keySlot < 0) {
        slotFrame->hide();
        return;
    }
    slotFrame->setGeometry(slotPanels[m_keySlot]->geometry());
    slotFrame->raise();
    slotFrame->show();
}

// F5: the folders are read again; a search shown ends.
void MainWindow::onReadFoldersAgain()
{
    stopRepeat();
    m_search->end();
    m_browser.rescan();
}

// The chosen drawing's slot is flattened and its page shown (the grid is
// yellow until the page's pictures are in); the pointer is carried to the
// slot when the choice was made from the opened list.
void MainWindow::onDrawingChosen(int index)
{
    statusLine->clear();
    if (index < 0)
        return;
    gridBackground->setBrushColor(Qt::yellow);
    const int slot = index % kSlotCount;
    flattenSlot(slot);
    const QPoint pointer = drawingList->mapFromGlobal(QCursor::pos());
    const QRect inner(1, 1, drawingList->width() - 3, drawingList->height() - 3);
    if (!inner.contains(pointer))
        QCursor::setPos(slotPanels[slot]->mapToGlobal(slotPanels[slot]->rect().center()));
    m_browser.showDrawing(index);
    if (!m_browser.picturesPending())
        gridBackground->setBrushColor(Qt::cyan);
}

void MainWindow::onPreviewModeChosen(bool clip)
{
    previewModeItem->setText(clip ? QStringLiteral("プレビューイメージ=拡大")
                                  : QStringLiteral("プレビューイメージ=そのまま"));
    m_browser.setClip(clip);
    m_browser.refresh();
}

// A press and a move on a slot drags its drawing out of the window; the
// slot's clicks, double-click and pointing stay as they are.
void MainWindow::connectGridDrag()
{
    for (int i = 0; i < kSlotCount; ++i) {
        auto* watcher = new platform::DragWatcher(slotImages[i]);
        connect(watcher, &platform::DragWatcher::dragStarted, this, [this, i] { onSlotDragged(i); });
    }
}

// The drawing goes as a file (text/uri-list) with the slot's picture; an
// empty slot or a drawing whose file is gone drags nothing.
void MainWindow::onSlotDragged(int slot)
{
    const QString path = m_browser.drawingPath(m_browser.drawingOfSlot(slot));
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    stopRepeat();
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile(path)});
    platform::startDrag(slotImages[slot], std::move(data), QPixmap::fromImage(slotImages[slot]->picture()));
}

// The count replaces only an empty status line or the count shown before, and
// goes when it was the last thing shown.
void MainWindow::showBackgroundStatus(const QString& text)
{
    const QString shown = statusLine->text();
    if (shown.isEmpty() || shown == m_backgroundStatus)
        statusLine->setText(text);
    m_backgroundStatus = text;
}
