/*
 * Works out the viewer's frame by arithmetic on rectangles alone: it caps the size to the screen,
 * then picks a side of the main frame or falls back to centring.
 */
#include "placement.h"

#include <algorithm>

namespace viewer {

namespace {

QRect centred(const QRect& available, QSize size)
{
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(available.center());
    frame.moveTop(std::max(frame.top(), available.top()));
    frame.moveLeft(std::max(frame.left(), available.left()));
    return frame;
}

} // namespace

QRect ViewerPlacement(const QRect& available, const QRect& mainFrame, const QSize& wanted,
                      const QSize& minimum)
{
    const int height = std::min(wanted.height(), available.height());
    const QSize size(std::min(wanted.width(), available.width()), height);
    if (mainFrame.isEmpty())
        return centred(available, size);

    // right() is the last column inside, so the difference is the free width: a screen ending at
    // column 1919 and a main frame ending at 1199 leave 720.
    const int roomRight = available.right() - mainFrame.right();
    const int roomLeft = mainFrame.left() - available.left();
    int width = wanted.width();
    bool right = true;
    if (roomRight >= width) {
        right = true;
    } else if (roomLeft >= width) {
        right = false;
    } else {
        right = roomRight >= roomLeft;
        width = std::max(roomRight, roomLeft);
        if (width < minimum.width() || height < minimum.height())
            return centred(available, size);
    }
    const int left = right ? mainFrame.right() + 1 : mainFrame.left() - width;
    // The height was capped above, so the upper bound is never less than the lower, as std::clamp
    // requires.
    const int top = std::clamp(mainFrame.top(), available.top(), available.bottom() + 1 - height);
    return QRect(left, top, width, height);
}

} // namespace viewer
