#pragma once
// Command text to the AutoCAD family (AutoCAD, Autodesk products, DWG
// TrueView), delivered as copy-data packets to the main window.
#include "cad/cadbus.h"

namespace cad {

// True for a main window of the AutoCAD family: a title beginning with
// "DWG TrueView ", "AutoCAD " or "Autodesk " (case-sensitive) and an MFC frame
// class ("Afx:" with ":8:", or "AfxMDIFrame...").
bool isAcadWindow(const CadWindowInfo& info);

// The first such top-level window; it is also kept as the window found last.
// Finding none leaves the window found last as it was.
void FindAcadWindow(CadJob& job, Then<CadWindow> then);

// Sends Text to the AutoCAD window (not activated). False when the window
// found last is no window.
void SendAcadCommand(CadJob& job, const QString& Text, Then<bool> then);

} // namespace cad
