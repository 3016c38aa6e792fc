#include "topmost.h"

#include <QWidget>
#include <QWindow>

namespace platform {

void setStaysOnTop(QWidget* window, bool on)
{
    Qt::WindowFlags flags = window->windowFlags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    QWindow* native = window->windowHandle();
    if (!native) {
        window->setWindowFlags(flags);  // nothing shown yet: nothing to make anew
        return;
    }
    // QWidget::setWindowFlags() would destroy the native window and make a
    // new one, which the window manager frames and places again.
    window->overrideWindowFlags(flags);
    native->setFlag(Qt::WindowStaysOnTopHint, on);
}

} // namespace platform
