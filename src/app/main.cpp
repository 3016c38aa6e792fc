// Tessaline: a browser of DWG drawing libraries.
#include "app/commandline.h"
#include "app/startup.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    // The help needs no display; everything else is read once Qt has taken
    // its own options.
    if (const app::CommandLine early = app::ParseCommandLine(app::ArgumentsFromBytes(argc, argv));
        early.action == app::CommandLine::Action::Help) {
        std::fputs(early.message.toLocal8Bit().constData(), stdout);
        return 0;
    }
    QApplication app(argc, argv);
    // Qt has taken its own options out of argv; the rest are read by their
    // bytes, as file names.
    return runProgram(app, app::ArgumentsFromBytes(argc, argv));
}
