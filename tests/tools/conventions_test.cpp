// What every command of tessaline-tool keeps to: --help on stdout, one line
// on stderr for a file it cannot use, -s/--size where a size is asked, the
// README naming every command, and silence without a runtime folder.
#include "support/paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Keeps stdout as text, since these tests compare the usage text and not raw bytes. The -1 stands
// for a crash.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool offscreen; without a runtime folder when runtimeFolder is false.
ToolRun runTool(const QStringList& args, bool runtimeFolder = true)
{
    // One folder serves all runs of this test program and is deleted when the program exits.
    static const QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Leaving the variable unset is not enough for the second case: the copied system environment
    // may already hold one, so it has to be removed.
    if (runtimeFolder)
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    else
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/tessaline-tool"),
                  args);
    process.waitForFinished(60000);
    ToolRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString corpus(const char* path) { return testpaths::corpusDir() + u'/' + QLatin1String(path); }

// The command names the usage text lists.
QStringList commandsOf(const QString& usage)
{
    // Takes the word after the program name on each usage line, so "  tessaline-tool info FILE"
    // gives "info". The multiline option lets ^ match at every line start, not just at the start
    // of the text. A command with two usage lines would be listed twice.
    QStringList names;
    static const QRegularExpression line(QStringLiteral("^  tessaline-tool (\\S+)"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(usage); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

TEST(ToolConventions, HelpGoesToStdoutAndExitsZero)
{
    // Both spellings must give the same result, and stderr must stay empty so that the help can be
    // piped.
    for (const char* option : {"--help", "-h"}) {
        const ToolRun run = runTool({QLatin1String(option)});
        EXPECT_EQ(run.exitCode, 0) << option;
        EXPECT_TRUE(run.out.startsWith(QStringLiteral("usage: tessaline-tool"))) << option;
        EXPECT_EQ(run.err, QString()) << option;
        // The whole list is compared, so a new command, a renamed one or another order in the
        // usage text fails here until the list is updated.
        EXPECT_EQ(commandsOf(run.out), (QStringList{"find", "index", "info", "preview", "render", "thumbnail"}));
    }
    // With no arguments the same usage text is an error message: it moves to stderr, stdout stays
    // empty and the exit code is 2.
    const ToolRun wrong = runTool({});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_EQ(wrong.out, QString());
    EXPECT_EQ(commandsOf(wrong.err).size(), 6);
}

// Every option a command line shows is explained by a line of its own.
TEST(ToolConventions, HelpExplainsEveryOption)
{
    // Works in two passes over the help text: first it gathers the long options from the command
    // lines, then it looks for an explaining line for each of them.
    const QString help = runTool({QStringLiteral("--help")}).out;
    static const QRegularExpression commandLine(QStringLiteral("^  tessaline-tool .*$"),
                                                QRegularExpression::MultilineOption);
    // Matches long options only; "[--size N]" on a command line gives "--size".
    static const QRegularExpression option(QStringLiteral("--[a-z-]+"));
    QStringList options;
    for (auto line = commandLine.globalMatch(help); line.hasNext();)
        for (auto it = option.globalMatch(line.next().captured()); it.hasNext();)
            options << it.next().captured();
    // Several commands may share an option, and one explanation is enough for all of them.
    options.removeDuplicates();
    // Guards the loop below, which would pass without checking anything if the patterns above
    // stopped matching and the list were empty.
    for (const char* shown : {"--color-mode", "--layer", "--size", "--no-convert", "--texts", "--top"})
        EXPECT_TRUE(options.contains(QLatin1String(shown))) << shown;
    for (const QString& name : options) {
        // An explaining line is two spaces, perhaps a short form such as "-s, ", the option, a
        // space and later at least one word character. The command lines themselves cannot match,
        // because their two spaces are followed by the program name.
        const QRegularExpression explained(QStringLiteral("^  (-\\w, )?%1 .*\\w").arg(name),
                                           QRegularExpression::MultilineOption);
        EXPECT_TRUE(explained.match(help).hasMatch()) << name.toStdString();
    }
}

TEST(ToolConventions, TheReadmeShowsEveryCommand)
{
    QFile readme(QStringLiteral(TESSALINE_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // The space after the name makes it match as a whole word, so a longer name beginning with the
    // same letters does not count. A name at the very end of a README line does not count either.
    for (const QString& name : commandsOf(runTool({QStringLiteral("--help")}).out))
        EXPECT_TRUE(text.contains(QStringLiteral("tessaline-tool ") + name + u' ')) << name.toStdString();
}

TEST(ToolConventions, AFileItCannotUseIsOneLineAndExitTwo)
{
    QTemporaryDir dir;
    const QString dxf = corpus("dxf/AC1015/netdxf__sample_2000.dxf");
    // Each case gives the arguments and a part of the expected message. A folder is reported in
    // the same words as a missing file.
    const struct {
        const char* name;
        QStringList args;
        const char* says;
    } cases[] = {
        {"info of a missing file", {"info", dir.filePath("none.dxf")}, "no such file"},
        {"info of a folder", {"info", dir.path()}, "no such file"},
        {"preview of a DXF", {"preview", dxf, dir.filePath("p.png")}, "not a DWG drawing"},
    };
    for (const auto& c : cases) {
        const ToolRun run = runTool(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.name;
        EXPECT_EQ(run.err.count(u'\n'), 1) << c.name << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.says))) << c.name << ": " << run.err.toStdString();
        EXPECT_EQ(run.out, QString()) << c.name;
    }
}

TEST(ToolConventions, SizeOptionsOfThumbnailAndRender)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("out.png"));
    const QString dwg = corpus("dwg/AC1015/libredwg__sample_2000.dwg");
    const QString dxf = corpus("dxf/AC1015/netdxf__sample_2000.dxf");
    // A single number asks for a square and WxH for width by height, so "64x32" gives 64 by 32.
    // The option may stand before, between or after the file names.
    const struct {
        const char* name;
        QStringList args;
        QSize size;
    } cases[] = {
        {"thumbnail -s first", {"thumbnail", "-s", "48", dwg, png}, {48, 48}},
        {"thumbnail --size last", {"thumbnail", dwg, png, "--size", "40"}, {40, 40}},
        {"thumbnail --size=", {"thumbnail", dwg, "--size=36", png}, {36, 36}},
        {"render -s WxH", {"render", dxf, png, "-s", "64x32"}, {64, 32}},
        {"render --size one side", {"render", "--size", "50", dxf, png}, {50, 50}},
    };
    for (const auto& c : cases) {
        // All cases write to the same path, so a picture left by the case before could otherwise
        // pass for this one's.
        QFile::remove(png);
        const ToolRun run = runTool(c.args);
        ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err.toStdString();
        EXPECT_EQ(QImage(png).size(), c.size) << c.name;
    }
    // An option without its value and a size of zero are both usage errors.
    EXPECT_EQ(runTool({"thumbnail", dwg, png, "-s"}).exitCode, 2);
    EXPECT_EQ(runTool({"render", dxf, png, "--size", "0"}).exitCode, 2);
}

TEST(ToolConventions, NoWarningWithoutARuntimeFolder)
{
    QTemporaryDir dir;
    // False takes the runtime folder away; stderr must then be as empty as with one.
    const ToolRun help = runTool({QStringLiteral("--help")}, false);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, QString());
    const ToolRun thumbnail =
        runTool({QStringLiteral("thumbnail"), corpus("dwg/AC1015/libredwg__sample_2000.dwg"),
                 dir.filePath(QStringLiteral("t.png"))},
                false);
    EXPECT_EQ(thumbnail.exitCode, 0);
    EXPECT_EQ(thumbnail.err, QString());
}

} // namespace
