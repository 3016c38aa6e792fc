/*
 * Asks Qt for the scale afresh on each call.
 */
#include "screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace platform {

int displayScalePercent()
{
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return 100;
    // Rounded, not cut: a ratio of 1.25 gives 125.
    return static_cast<int>(std::lround(screens.first()->devicePixelRatio() * 100.0));
}

} // namespace platform
