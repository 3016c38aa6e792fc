// tessaline-tool info, run as a user runs it: probes, reader result, counts,
// layers and texts as one JSON object.
#include "support/paths.h"
#include "support/toolrunner.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct InfoRun {
    int exitCode = -1;
    QJsonObject json;
    QString stderrText;
};

// Sets the code page to 932 for every run, so that the results do not depend on the machine's own.
// Output that is not JSON becomes an empty object.
InfoRun runInfo(const QStringList& args)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("TESSALINE_ANSI_CODEPAGE"), QStringLiteral("932"));
    const testtool::ToolRun tool = testtool::runTool(QStringList{QStringLiteral("info")} + args, env);
    return {tool.exitCode, QJsonDocument::fromJson(tool.out).object(), tool.err};
}

TEST(InfoCommand, JapaneseDrawingWithTexts)
{
    const InfoRun run = runInfo(
        {QStringLiteral("--texts"), testpaths::corpusDir() + QStringLiteral("/dxf-ja/ja_r2000_cp932.dxf")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.json["loaded"].toBool());
    EXPECT_EQ(run.json["version"].toString(), "AC1015");
    EXPECT_EQ(run.json["encoding"].toString(), "CP932");
    EXPECT_EQ(run.json["result"].toString(), "");
    EXPECT_EQ(run.json["read"].toObject()["DrawTexts"].toInt(), 8);
    EXPECT_EQ(run.json["read"].toObject()["NestedInserts"].toInt(), 0);
    const QJsonArray texts = run.json["texts"].toArray();
    // The circled digits are in code page 932 but not in the plain JIS X 0208 set, so they show
    // that the right table was used.
    EXPECT_TRUE(texts.contains(QStringLiteral("継手①②③")));
    // The second byte of "表" in code page 932 is 0x5C, the backslash. Handling escapes before
    // decoding would break this text, while the real backslash after "示" must stay.
    EXPECT_TRUE(texts.contains(QStringLiteral("表～示\\テスト")));
    bool hiddenLayer = false;
    // Looks for the layer by name, as its place in the list does not matter. A negative colour
    // number marks a layer that is off, so -5 goes with not visible.
    for (const QJsonValue& layer : run.json["layers"].toArray())
        if (layer["name"].toString() == QStringLiteral("非表示"))
            hiddenLayer = !layer["visible"].toBool() && layer["color"].toInt() == -5;
    EXPECT_TRUE(hiddenLayer);
    EXPECT_TRUE(run.json["seconds"].toObject().contains("read"));
}

TEST(InfoCommand, RefusedFilesAndUsage)
{
    // A binary DXF exists but is refused: exit code 1, and no counts in the output. The missing
    // file below gives 2 and no JSON at all.
    const InfoRun binary = runInfo(
        {testpaths::corpusDir() + QStringLiteral("/dxf/AC1009/ezdxf__bin_dxf_r12.dxf")});
    EXPECT_EQ(binary.exitCode, 1);
    EXPECT_FALSE(binary.json["loaded"].toBool());
    EXPECT_FALSE(binary.json.contains("read"));

    const InfoRun missing = runInfo({QStringLiteral("/nonexistent/x.dxf")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.stderrText, QStringLiteral("tessaline-tool: /nonexistent/x.dxf: no such file\n"));
    EXPECT_TRUE(missing.json.isEmpty());
    EXPECT_EQ(runInfo({}).exitCode, 2);
    EXPECT_EQ(runInfo({QStringLiteral("--bogus"), QStringLiteral("x.dxf")}).exitCode, 2);
}

// A pair the reader cannot take stops it with its report: the drawing is not
// loaded (and not prepared), and what was read up to the pair is counted.
// "-NAN" (LibreDWG writes it for a coordinate it cannot compute) is such a
// value like any other bad number; the thumbnail command makes no picture.
TEST(InfoCommand, PairErrorIsReportedAndTheDrawingIsNotLoaded)
{
    struct Case {
        const char* name;
        QByteArray dxf;
        const char* result;
        int lines;
    };
    const Case cases[] = {
        {"bad colour", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  0\nLINE\n 62\nabc\n  0\nENDSEC\n", "9:62/10:abc", 2},
        {"-NAN coordinates",
         "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\n1\n 20\n1\n 11\n5\n 21\n5\n"
         "  0\nLINE\n  8\n0\n 10\n-NAN\n 20\n-NAN\n 11\n-NAN\n 21\n-NAN\n  0\nENDSEC\n  0\nEOF\n",
         "21:10/22:-NAN", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("bad.dxf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.dxf);
        // Closing writes the buffered bytes to disk before the tool opens the file.
        file.close();
        const InfoRun run = runInfo({file.fileName()});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_FALSE(run.json["loaded"].toBool());
        EXPECT_EQ(run.json["result"].toString(), QLatin1String(c.result));
        EXPECT_EQ(run.json["read"].toObject()["DrawLines"].toInt(), c.lines);
        // Preparing follows a successful load, so its section must be missing here.
        EXPECT_FALSE(run.json.contains("prepared"));
        EXPECT_TRUE(run.stderrText.contains(QStringLiteral("DxfReport")));

        const QString png = dir.filePath(QStringLiteral("t.png"));
        // The same file must also fail as a thumbnail and leave no picture behind.
        const testtool::ToolRun thumbnail = testtool::runTool({QStringLiteral("thumbnail"), file.fileName(), png});
        EXPECT_EQ(thumbnail.exitCode, 1) << thumbnail.err.toStdString();
        EXPECT_FALSE(QFile::exists(png));
    }
}

} // namespace
