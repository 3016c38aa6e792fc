// Tessaline: a browser of DWG drawing libraries.
#include "app/commandline.h"
#include "app/startup.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    // The help needs no display; everything else is read once Qt has taken
    // its own options.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (const app::CommandLine early = app::ParseCommandLine(arguments);
        early.action == app::CommandLine::Action::Help) {
        std::fputs(early.message.toLocal8Bit().constData(), stdout);
        return 0;
    }
    QApplication app(argc, argv);
    return runKestrel(app);
}
