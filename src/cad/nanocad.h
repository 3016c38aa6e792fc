#pragma once
// The automation CAD: finding its main window and its application object,
// and waiting for the user to finish a command in it.
#include "cad/cadautomation.h"

#include <functional>

namespace cad {

// The title of the automation CAD's main window.
inline QString nanoCadTitle() { return QStringLiteral("nanoCAD 5"); }

// Finds the enabled main window titled "nanoCAD 5" and its application
// object. With Activate, a minimised CAD is set maximised and its main window
// brought to the front. False when there is none or a call fails.
bool ConnectNanoCad(CadApplication& App, bool Activate);

// Results of WaitCadCommand.
enum WaitResult : int {
    WaitTimedOut = 0,   // the time limit passed, or a call failed
    WaitIdle = 1,       // the CAD reports that no command runs
    WaitObjectAdded = 2,// model space gained objects (CheckCount only)
    WaitEscape = -1,    // the Escape key is held down in the CAD
};

// Waits, pumping events every 100 ms, until the model space grows (when
// CheckCount), Escape is held, the CAD is idle or LimitSeconds passed. The
// wait also ends (WaitTimedOut) as soon as abandoned, when given, says so.
int WaitCadCommand(const CadDocument& Doc, bool CheckCount, quint32 LimitSeconds,
                   const std::function<bool()>& abandoned = {});

// Sleeps ms milliseconds without pumping events.
void sleepMs(int ms);

} // namespace cad
