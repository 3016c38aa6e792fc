#pragma once
// The program's start: style, splash, main window; then the event loop.
class QApplication;

// Runs the program in app and returns its exit code.
int runKestrel(QApplication& app);
