// The find and index commands of tessaline-tool, run as a user runs them.
#include "support/drawingtree.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Holds stdout split into lines, since find and index print one JSON object on each.
struct ToolRun {
    int exitCode = -1;
    QStringList lines;   // stdout
    QString stderrText;
};

// Runs the tool with a cache folder and a program folder of the test's own.
class FindTool : public ::testing::Test {
protected:
    // The framework builds a new fixture for every test, so each one starts with its own drawings
    // and an empty cache.
    QTemporaryDir dir;
    QString top() const { return dir.filePath(QStringLiteral("lib")); }

    void SetUp() override
    {
        // Makes three drawings in two folders. The hint file gives descriptions to the two in
        // Valves; the one in Pipe has none.
        writeFixtureFile(top() + QStringLiteral("/Valves/gate01.dwg"));
        writeFixtureFile(top() + QStringLiteral("/Valves/gate02.dwg"));
        writeFixtureFile(top() + QStringLiteral("/Valves/KestrelHint.txt"),
                         QStringLiteral("gate01,\"ゲート弁 DN50\"\ngate02,仕切弁\n").toUtf8());
        // The name is in full-width characters, so a query for "dn50" finds it only if width and
        // case are both ignored.
        writeFixtureFile(top() + QStringLiteral("/Pipe/ＤＮ５０.dwg"));
        QDir().mkpath(dir.filePath(QStringLiteral("home")));
    }

    ToolRun run(const QStringList& args)
    {
        static const QTemporaryDir runtime;
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        // Cache and home are set to folders inside dir, which keeps the index and settings of the
        // user running the tests out of the results.
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("TESSALINE_HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/tessaline-tool"),
                      args);
        process.waitForFinished(60000);
        ToolRun result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        // Skipping empty parts drops the piece after the last newline, so the size of the list is
        // the number of printed lines.
        result.lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        result.stderrText = QString::fromUtf8(process.readAllStandardError());
        return result;
    }
};

// Text that is not a JSON object gives an empty object, so the checks on its values fail instead
// of crashing.
QJsonObject json(const QString& line) { return QJsonDocument::fromJson(line.toUtf8()).object(); }

TEST_F(FindTool, PrintsOneJsonLinePerMatchBestFirst)
{
    // The query matches one drawing by its name and gate01 by its description "ゲート弁 DN50"; the
    // match in the name must come first.
    const ToolRun r = run({"find", "--top", top(), "dn50"});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.stderrText);
    ASSERT_EQ(r.lines.size(), 2);
    const QJsonObject best = json(r.lines[0]);
    EXPECT_EQ(best["name"].toString(), QStringLiteral("ＤＮ５０.dwg"));  // name before description
    EXPECT_EQ(best["folder"].toString(), top() + QStringLiteral("/Pipe"));
    EXPECT_EQ(best["path"].toString(), top() + QStringLiteral("/Pipe/ＤＮ５０.dwg"));
    EXPECT_EQ(best["description"].toString(), QString());
    EXPECT_EQ(json(r.lines[1])["description"].toString(), QStringLiteral("ゲート弁 DN50"));
}

TEST_F(FindTool, ExitStatusSaysWhetherAnythingMatched)
{
    struct Case {
        QStringList args;
        int exitCode;
        int lines;
    };
    // 0 means something matched, 1 that nothing did, and 2 that the command could not be carried
    // out. "弁" is in both descriptions and gives two lines. "ゲート" with "dn50" gives only gate01,
    // since every word must match and the drawing in Pipe has just the second.
    const Case cases[] = {
        {{"find", "--top", top(), "弁"}, 0, 2},
        {{"find", "--top", top(), "ゲート", "dn50"}, 0, 1},     // the words of a query may come apart
        {{"find", "--top", top(), "nothing-like-it"}, 1, 0},
        {{"find", "--top", top()}, 2, 0},                        // no query
        {{"find", "--top"}, 2, 0},
        {{"find", "--top", top() + QStringLiteral("/missing"), "gate"}, 2, 0},
        {{"find", "--fast", "gate"}, 2, 0},
        {{"index", "--top", top(), "extra"}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(u' ')));
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.lines.size(), c.lines);
        // Finding nothing is not an error, so a message is asked for only with exit code 2.
        if (c.exitCode == 2) {
            EXPECT_TRUE(r.stderrText.contains(QStringLiteral("tessaline-tool:")));
        }
    }
}

TEST_F(FindTool, IndexReportsWhatItDid)
{
    ToolRun r = run({"index", "--top", top()});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.stderrText);
    ASSERT_EQ(r.lines.size(), 1);
    QJsonObject report = json(r.lines[0]);
    // The first run adds all three drawings. The three folders are the top folder itself, Valves
    // and Pipe.
    EXPECT_EQ(report["drawings"].toInt(), 3);
    EXPECT_EQ(report["added"].toInt(), 3);
    EXPECT_EQ(report["folders"].toInt(), 3);
    EXPECT_TRUE(report["index"].toString().startsWith(dir.filePath(QStringLiteral("cache/tessaline/"))));

    // The second run finds the index of the first in the same cache, so it can report the deleted
    // drawing as removed and count the two that remain.
    QFile::remove(top() + QStringLiteral("/Valves/gate02.dwg"));
    r = run({"index", "--top", top()});
    // value(0) gives an empty string when nothing was printed, where an index would be out of
    // range.
    report = json(r.lines.value(0));
    EXPECT_EQ(report["removed"].toInt(), 1);
    EXPECT_EQ(report["drawings"].toInt(), 2);
}

TEST_F(FindTool, WithoutTopTheRegisteredFoldersAreSearched)
{
    // Only Valves is registered, so the drawing in Pipe, which also matches "dn50", must not
    // appear.
    writeFixtureFile(dir.filePath(QStringLiteral("home/KestrelTopDirs.txt")),
                     (top() + QStringLiteral("/Valves\n")).toUtf8());
    const ToolRun r = run({"find", "dn50"});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.stderrText);
    ASSERT_EQ(r.lines.size(), 1);
    EXPECT_EQ(json(r.lines[0])["name"].toString(), QStringLiteral("gate01.dwg"));
}

} // namespace
