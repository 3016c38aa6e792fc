// The program's command line and the desktop entry that passes files to it.
#include "app/commandline.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using Action = app::CommandLine::Action;

// Each row is parsed on its own and compared by action and view file. A relative file comes back
// absolute, so with /w as the current directory rel/plan.dxf gives /w/rel/plan.dxf. A bare --view
// at the end is Browse, but --view= with an empty value is an Error.
TEST(CommandLine, ArgumentsToActions)
{
    const QString here = QDir::currentPath();
    struct Case {
        QStringList arguments;
        Action action;
        QString viewFile;
    } cases[] = {
        {{"Tessaline"}, Action::Browse, ""},
        {{}, Action::Browse, ""},
        {{"Tessaline", "--view", "/d/plan.dxf"}, Action::View, "/d/plan.dxf"},
        {{"Tessaline", "--view=/d/plan.DWG"}, Action::View, "/d/plan.DWG"},
        {{"Tessaline", "--view", "rel/plan.dxf"}, Action::View, here + "/rel/plan.dxf"},
        {{"Tessaline", "--view", "/d/a b/図面.dxf"}, Action::View, "/d/a b/図面.dxf"},
        // What a launcher leaves of "--view %f" without a file.
        {{"Tessaline", "--view"}, Action::Browse, ""},
        {{"Tessaline", "--help"}, Action::Help, ""},
        {{"Tessaline", "-h", "--view", "x.dxf"}, Action::Help, ""},
        {{"Tessaline", "--view", "a.dxf", "b.dxf"}, Action::Error, ""},
        {{"Tessaline", "--view", "--view", "a.dxf"}, Action::Error, ""},
        {{"Tessaline", "--view="}, Action::Error, ""},
        {{"Tessaline", "plan.dxf"}, Action::Error, ""},
        {{"Tessaline", "--bogus"}, Action::Error, ""},
    };
    for (const Case& c : cases) {
        const app::CommandLine parsed = app::ParseCommandLine(c.arguments);
        const QString name = c.arguments.join(' ');
        EXPECT_EQ(parsed.action, c.action) << name.toStdString();
        EXPECT_EQ(parsed.viewFile, c.viewFile) << name.toStdString();
        // An error must say something, but its wording is left open; only the help text is pinned
        // exactly, below the loop.
        if (c.action == Action::Error) {
            EXPECT_FALSE(parsed.message.isEmpty()) << name.toStdString();
        }
    }
    EXPECT_EQ(app::ParseCommandLine({"Tessaline", "--help"}).message, app::CommandLineUsage());
}

TEST(CommandLine, DesktopEntryOpensDxfAndDwgFilesInTheViewer)
{
    QFile file(testpaths::sourceDir() + "/src/app/tessaline.desktop");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QString exec;
    QStringList mimeTypes;
    // Plain prefix matching: the five characters of Exec= and the nine of MimeType= are cut off.
    // If a key occurred twice, the last line would win.
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        if (line.startsWith("Exec="))
            exec = line.mid(5);
        if (line.startsWith("MimeType="))
            mimeTypes = line.mid(9).split(';', Qt::SkipEmptyParts);
    }
    EXPECT_TRUE(mimeTypes.contains("image/vnd.dxf"));
    EXPECT_TRUE(mimeTypes.contains("image/vnd.dwg"));
    // The launcher puts the file in place of %f, or drops %f without one.
    QStringList withFile = exec.split(' ');
    // The replacement works inside an argument too, so --view=%f would also be filled in. The
    // removal further down takes out only an argument that is exactly %f.
    withFile.replaceInStrings("%f", "/d/plan.dxf");
    const app::CommandLine opened = app::ParseCommandLine(withFile);
    EXPECT_EQ(opened.action, Action::View);
    EXPECT_EQ(opened.viewFile, "/d/plan.dxf");
    QStringList withoutFile = exec.split(' ');
    withoutFile.removeAll("%f");
    EXPECT_EQ(app::ParseCommandLine(withoutFile).action, Action::Browse);
}

TEST(CommandLine, ProgramAnswersWrongArgumentsWithItsUsage)
{
    // The program's home and runtime directory both point into a temporary directory, which keeps
    // the run apart from the user's own.
    const QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TESSALINE_HOME", runtime.path());
    struct Case {
        QStringList arguments;
        int exitCode;
        bool usageOnStdout;
        bool display = true;
    } cases[] = {
        {{"--bogus"}, 2, false},
        {{"--view", "a.dxf", "b.dxf"}, 2, false},
        {{"--help"}, 0, true},
        {{"--help"}, 0, true, false},  // the help needs no display
    };
    for (const Case& c : cases) {
        QProcess program;
        QProcessEnvironment caseEnv = env;
        // QT_QPA_PLATFORM has to go as well, since offscreen would let the program start without a
        // display. The removal is done on the case's copy, so the other rows keep their
        // environment.
        if (!c.display) {
            caseEnv.remove("QT_QPA_PLATFORM");
            caseEnv.remove("DISPLAY");
            caseEnv.remove("WAYLAND_DISPLAY");
        }
        program.setProcessEnvironment(caseEnv);
        // The path starts from the test's own directory, not the current one, so the test depends
        // on the build tree's layout.
        program.start(QCoreApplication::applicationDirPath() + "/../src/app/Tessaline", c.arguments);
        // This is false also when the program could not be started; the exit code and output would
        // mean nothing then, hence the assertion that stops the test.
        ASSERT_TRUE(program.waitForFinished(60000)) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.exitCode) << c.arguments.join(' ').toStdString();
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        const QString err = QString::fromUtf8(program.readAllStandardError());
        // The usage goes to exactly one stream: standard output when asked for, standard error
        // with exit code 2.
        EXPECT_EQ(out.contains(app::CommandLineUsage()), c.usageOnStdout);
        EXPECT_EQ(err.contains(app::CommandLineUsage()), !c.usageOnStdout);
    }
}
