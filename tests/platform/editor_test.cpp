// Starting the editor for a description file: TESSALINE_EDITOR split into a
// program and its arguments without a shell, and a launch that fails says so.
#include "platform/editor.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// The space in the folder name shows that the file is appended as one argument after the split and
// is not split itself.
const QString kFile = QStringLiteral("/lib/My Parts/KestrelHint.txt");

struct SplitCase {
    const char* name;
    QString setting;
    QStringList command;
};

class EditorCommand : public testing::TestWithParam<SplitCase> {};

TEST_P(EditorCommand, IsSplitAsAShellSplitsWithoutRunningOne)
{
    EXPECT_EQ(platform::editorCommand(GetParam().setting, kFile), GetParam().command);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, EditorCommand,
    testing::Values(
        SplitCase{"program", "gedit", {"gedit", kFile}},
        SplitCase{"withArgument", "kate --new-window", {"kate", "--new-window", kFile}},
        SplitCase{"quotedProgram", "\"/opt/my editor/ed\" -n", {"/opt/my editor/ed", "-n", kFile}},
        SplitCase{"singleQuotes", "vim '+set nu'", {"vim", "+set nu", kFile}},
        SplitCase{"escapes", "my\\ ed \"say \\\"hi\\\"\" x\\y", {"my ed", "say \"hi\"", "xy", kFile}},
        SplitCase{"noShellMeaning", "ed $HOME;rm", {"ed", "$HOME;rm", kFile}},
        SplitCase{"blank", "   ", {}},
        SplitCase{"unset", "", {}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// Sets TESSALINE_EDITOR while it lives.
class EditorSetting {
public:
    // The variable is unset again at the end of the scope, also when an ASSERT returns early, so
    // the value does not reach later tests.
    explicit EditorSetting(const QString& value) { qputenv("TESSALINE_EDITOR", value.toUtf8()); }
    ~EditorSetting() { qunsetenv("TESSALINE_EDITOR"); }
};

TEST(EditorLaunch, TheSettingsArgumentsComeBeforeTheFile)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("editor.sh"));
    const QString record = dir.filePath(QStringLiteral("args.txt"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The arguments go to a temporary file that is then renamed to the record. The wait below
    // looks only for the record's existence, so it must appear complete; writing to it directly
    // could let the test read half of it.
    f.write("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\" && mv \"$0.tmp\" '"
            + record.toUtf8() + "'\n");
    f.close();
    // The quotes keep the script path one argument. The shell takes it as $0, so "$@" holds just
    // --new-window and the file.
    const EditorSetting setting(QStringLiteral("/bin/sh '%1' --new-window").arg(script));
    ASSERT_TRUE(platform::editor().open(kFile));
    QElapsedTimer waited;
    waited.start();
    // open returns without waiting for the editor to finish, so the record is polled for every 10
    // ms, up to 10 seconds. After a timeout the open below fails the test.
    while (!QFile::exists(record) && waited.elapsed() < 10000)
        QThread::msleep(10);
    QFile out(record);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(out.readAll()), "--new-window\n" + kFile + "\n");
}

TEST(EditorLaunch, AProgramThatDoesNotExistFails)
{
    const EditorSetting setting(QStringLiteral("/nonexistent/editor --wait"));
    EXPECT_FALSE(platform::editor().open(kFile));
}

} // namespace
