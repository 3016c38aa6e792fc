/*
 * Passes the reader's progress to a QProgressBar, painting a visible bar within the call because
 * repaint doesn't wait for the event loop.
 */
#include "progressbar.h"

#include <QProgressBar>

namespace viewer {

void RepaintingProgress::setMaximum(int maximum)
{
    m_bar->setMaximum(maximum);
}

int RepaintingProgress::position() const
{
    return m_bar->value();
}

void RepaintingProgress::setPosition(int position)
{
    if (position == m_bar->value())
        return;
    m_bar->setValue(position);
    if (m_bar->isVisible())
        m_bar->repaint();
}

} // namespace viewer
