#pragma once
// The automation CAD: finding its main window and its application object,
// inserting a drawing as a block for the user to place, and waiting for the
// user to finish a command in it. Each runs as steps of a CadJob.
#include "cad/cadautomation.h"

#include <functional>

namespace cad {

// The title of the automation CAD's main window.
inline QString nanoCadTitle() { return QStringLiteral("nanoCAD 5"); }

// Finds the enabled main window titled "nanoCAD 5" and its application
// object. With Activate, a minimised CAD is set maximised and its main window
// brought to the front. Nothing when there is none or a call fails.
void ConnectNanoCad(CadJob& job, bool Activate, Then<const std::optional<CadApplication>&> then);

// Results of WaitCadCommand.
enum WaitResult : int {
    WaitTimedOut = 0,   // the time limit passed, or a call failed
    WaitIdle = 1,       // the CAD reports that no command runs
    WaitObjectAdded = 2,// model space gained objects (CheckCount only)
    WaitEscape = -1,    // the Escape key is held down in the CAD
};

// Looks every 100 ms (a timer, the window stays usable) until the model
// space grows (when CheckCount), Escape is held, the CAD is idle or
// LimitSeconds passed; then runs with the WaitResult. With CheckCount, a CAD
// found idle is asked for its count once more, so that a placement made
// between two questions of one look counts as placed.
void WaitCadCommand(CadJob& job, const CadDocument& Doc, bool CheckCount, quint32 LimitSeconds,
                    Then<int> then);

// The double-click insertion: the drawing goes into the automation CAD as a
// block at the origin, is cut to the clipboard and pasted for the user to
// place; once placed, the add-on command "kestrel_blockcut" follows. A
// minimised CAD is restored and brought to the front first, and the
// command running there is cancelled with Escape when the CAD is in front.
// then runs when the sequence ends, whatever became of it, with true when
// the automation CAD was found (ConnectNanoCad succeeded) and false when
// there was none to insert into.
void InsertDrawing(CadJob& job, const QString& path, Then<bool> then);

} // namespace cad
