#pragma once
// Command text to BricsCAD (copy-data packets) and IJCAD (copy-data packets
// for "Intelli" versions, keystrokes into the command line for the others).
#include "cad/cadbus.h"

namespace cad {

// The top-level window of class "BricscadMainWindow".
void FindBricsWindow(CadJob& job, Then<CadWindow> then);

// True for an IJCAD main window: title beginning with "IJCAD 20", class
// beginning with "Afx:".
bool isIjcadWindow(const CadWindowInfo& info);
// True for IJCAD's command-line pane: title beginning with "コマンド ライン",
// class beginning with "Afx:".
bool isIjcadCommandPane(const CadWindowInfo& info);

// The first IJCAD main window; also kept as the IJCAD window found last.
// Finding none leaves the window found last as it was.
void FindIjcadWindow(CadJob& job, Then<CadWindow> then);

// Sends Text as a command copy-data packet; false when the window is not
// enabled or the packet cannot be delivered.
void SendCopyData(CadJob& job, const CadWindow& Window, const QString& Text, Then<bool> then);

// Restores and activates BricsCAD and sends Text; false when there is none.
void SendBricsCommand(CadJob& job, const QString& Text, Then<bool> then);

// Restores and activates IJCAD and sends Text: as a copy-data packet for
// "Intelli" versions, else as one keystroke per UTF-16 unit into the
// command-line edit control. False when there is no usable window.
void SendIjcadCommand(CadJob& job, const QString& Text, Then<bool> then);

// Restores window when minimised and brings it to the front.
void restoreAndActivate(CadJob& job, const CadWindow& window, std::function<void()> then);

} // namespace cad
