#pragma once
// Where the viewer window opens: beside the main window, which stays on top
// of every other window, so that the drawing is not hidden under it.
#include <QRect>
#include <QSize>

namespace viewer {

// The frame of the viewer in screen coordinates. available is the screen's
// free area, mainFrame the main window's frame, wanted the viewer's frame
// size as it would open, minimum the smallest frame size worth placing
// beside. To the right of the main window when the full width fits there,
// else to its left when it fits there, else on the roomier side narrowed to
// the room when that is at least minimum wide; the top level with the main
// window's, moved up to stay on the screen. Without room on either side (or
// without a main window: an empty mainFrame) the viewer is centred on the
// screen. Its height never exceeds the screen's.
QRect ViewerPlacement(const QRect& available, const QRect& mainFrame, const QSize& wanted,
                      const QSize& minimum);

} // namespace viewer
