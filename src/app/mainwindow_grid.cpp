// The thumbnail grid: the page of the browser in 30 slots whose pictures
// arrive from the browser's workers, paged by the buttons (held, they repeat),
// the wheel and the drawing list.
#include "mainwindow.h"

#include "library/paging.h"

#include <QCursor>
#include <QSignalBlocker>

void MainWindow::showPage()
{
    pageLabel->setText(::pageLabel(m_browser.pageTop(), m_browser.pageCount()));
    for (int i = 0; i < kSlotCount; ++i) {
        const int index = m_browser.drawingOfSlot(i);
        slotImages[i]->setHint(index >= 0 ? m_browser.drawings().at(index) : QString());
        slotImages[i]->fill(Qt::black);
    }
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

bool MainWindow::onGridWheel(const QPoint& globalPos, bool down)
{
    const QPoint at = gridBackground->mapFromGlobal(globalPos);
    if (!gridBackground->rect().contains(at))
        return false;
    if (down)
        m_browser.pageForward();
    else
        m_browser.pageBack();
    return true;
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
