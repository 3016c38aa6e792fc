#pragma once
// Command text to BricsCAD (copy-data packets) and IJCAD (copy-data packets
// for "Intelli" versions, keystrokes into the command line for the others).
#include "cad/cadbus.h"

namespace cad {

// The top-level window of class "BricscadMainWindow".
CadWindow FindBricsWindow();

// True for an IJCAD main window: title beginning with "IJCAD 20", class
// beginning with "Afx:".
bool isIjcadWindow(const CadWindowInfo& info);
// True for IJCAD's command-line pane: title beginning with "コマンド ライン",
// class beginning with "Afx:".
bool isIjcadCommandPane(const CadWindowInfo& info);

// The first IJCAD main window; also kept as the IJCAD window found last.
// Finding none leaves the window found last as it was.
CadWindow FindIjcadWindow();

// Sends Text as a command copy-data packet; false when the window is not
// enabled or the packet cannot be delivered.
bool SendCopyData(const CadWindow& Window, const QString& Text);

// Restores and activates BricsCAD and sends Text; false when there is none.
bool SendBricsCommand(const QString& Text);

// Restores and activates IJCAD and sends Text: as a copy-data packet for
// "Intelli" versions, else as one keystroke per UTF-16 unit into the
// command-line edit control. False when there is no usable window.
bool SendIjcadCommand(const QString& Text);

// Restores window when minimised and brings it to the front.
void restoreAndActivate(const CadWindow& window);

} // namespace cad
