#pragma once
// The topmost state of a window (it stays above the windows of other
// programs), switched on the window as it is.
class QWidget;

namespace platform {

// Makes window stay on top (on) or not. A window that has its native window
// already keeps it: the state is changed in place, so the window is neither
// hidden nor made anew, and the window manager does not place it again.
void setStaysOnTop(QWidget* window, bool on);

} // namespace platform
