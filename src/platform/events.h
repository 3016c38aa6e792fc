#pragma once
// Pumping the event queue: long jobs on the one GUI thread call pumpEvents()
// once per item so the windows repaint and stay usable.
namespace platform {

void pumpEvents();

// How many times pumpEvents() has run since the program started.
long long pumpCount();

} // namespace platform
