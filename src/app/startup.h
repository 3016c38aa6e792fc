#pragma once
// The program's start: style, splash, main window; then the event loop.
class QApplication;
#include <QStringList>

// Runs the program in app with its arguments (the program name first, Qt's
// own options taken out) and returns its exit code.
int runProgram(QApplication& app, const QStringList& arguments);
