#pragma once
// Whether LibreCAD can read a drawing, found out before LibreCAD is asked to
// load it: LibreCAD 2.2's block-from-file call brings LibreCAD down on a file
// that it cannot read (its warning message formats a text it was not
// given), so a drawing goes to LibreCAD only once its own reader, built into
// this plug-in from LibreCAD's sources, read it through.
#include <QString>

// Empty when LibreCAD can read the drawing, else why not.
QString readCheck(const QString& file);
