#include "startup.h"

#include "app/appinfo.h"
#include "app/commandline.h"
#include "app/mainwindow.h"
#include "app/splashwindow.h"
#include "platform/appearance.h"
#include "platform/filenames.h"
#include "viewer/viewerwindow.h"
#include "platform/translations.h"

#include <QApplication>
#include <cstdio>
#include <memory>

int runProgram(QApplication& app, const QStringList& arguments)
{
    // ---- command line ----------------------------------------------------
    const app::CommandLine commandLine = app::ParseCommandLine(arguments);
    if (commandLine.action == app::CommandLine::Action::Help) {
        std::fputs(qPrintable(commandLine.message), stdout);
        return 0;
    }
    if (commandLine.action == app::CommandLine::Action::Error) {
        std::fprintf(stderr, "%s\n\n%s", qPrintable(platform::displayFileName(commandLine.message)),
                     qPrintable(app::CommandLineUsage()));
        return 2;
    }
    const bool viewOnly = commandLine.action == app::CommandLine::Action::View;
    // ----------------------------------------------------------------------

    platform::applyDarkStyle(app);
    platform::applyDesignFont(app);
    platform::installQtTranslations(app);

    auto* splash = new SplashWindow;
    splash->nameLabel->setText(appinfo::splashName());
    splash->show();


    // The main window reads its settings and scans the first tree while the
    // splash shows (its CAD insertion makes the insertion settings dialog).
    // The viewer window is made here too once it exists.
    std::unique_ptr<MainWindow> form(new MainWindow);

    // ---- viewer window: made once, hidden ---------------------------------
    std::unique_ptr<ViewerWindow> viewer(new ViewerWindow);
    viewer->setMainWindow(form.get());
    QObject::connect(viewer.get(), &ViewerWindow::mainWindowRequested, form.get(), [&form] {
        form->show();
        form->raise();
    });
    // Opened on its own from the command line, the viewer ends the program
    // when it closes while the main window was never asked for.
    QObject::connect(viewer.get(), &ViewerWindow::closed, form.get(), [&form] {
        if (!form->isVisible()) {
            form->close();
            QCoreApplication::quit();
        }
    });
    form->setViewDxf([&viewer](const QString& dxfFullName) { viewer->openDrawing(dxfFullName); });
    if (viewOnly) {
        const QString dxf = app::DxfForViewing(commandLine.viewFile, form->registeredConverter(), nullptr);
        if (dxf.isEmpty())
            form->show();
        else
            viewer->openDrawing(dxf);
    } else {
        form->show();
    }
    // ------------------------------------------------------------------------

    splash->deleteLater();
    const int code = app.exec();
    viewer.reset();
    form.reset();
    return code;
}
