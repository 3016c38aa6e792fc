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
    EXPECT_TRUE(texts.contains(QStringLiteral("継手①②③")));
    EXPECT_TRUE(texts.contains(QStringLiteral("表～示\\テスト")));
    bool hiddenLayer = false;
    for (const QJsonValue& layer : run.json["layers"].toArray())
        if (layer["name"].toString() == QStringLiteral("非表示"))
            hiddenLayer = !layer["visible"].toBool() && layer["color"].toInt() == -5;
    EXPECT_TRUE(hiddenLayer);
    EXPECT_TRUE(run.json["seconds"].toObject().contains("read"));
}

TEST(InfoCommand, RefusedFilesAndUsage)
{
    const InfoRun binary = runInfo(
        {testpaths::corpusDir() + QStringLiteral("/dxf/AC1009/ezdxf__bin_dxf_r12.dxf")});
    EXPECT_EQ(binary.exitCode, 1);
    EXPECT_FALSE(binary.json["loaded"].toBool());
    EXPECT_FALSE(binary.json.contains("read"));

    EXPECT_EQ(runInfo({QStringLiteral("/nonexistent/x.dxf")}).exitCode, 1);
    EXPECT_EQ(runInfo({}).exitCode, 2);
    EXPECT_EQ(runInfo({QStringLiteral("--bogus"), QStringLiteral("x.dxf")}).exitCode, 2);
}

TEST(InfoCommand, PairErrorIsReportedAndTheDrawingStillCounted)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("bad.dxf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  0\nLINE\n 62\nabc\n  0\nENDSEC\n");
    file.close();
    const InfoRun run = runInfo({file.fileName()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.json["result"].toString(), "9:62/10:abc");
    EXPECT_EQ(run.json["read"].toObject()["DrawLines"].toInt(), 2);
    EXPECT_TRUE(run.stderrText.contains(QStringLiteral("DxfReport")));
}

} // namespace
