#pragma once
// The scale factor of the first screen in percent (100, 125, 150, ...):
// its device pixel ratio times 100; 100 without a screen.
namespace platform {

int displayScalePercent();

} // namespace platform
