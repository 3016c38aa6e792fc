// The converter call without the window: its command line, the converter
// chosen, how a run ends, and the drawings a tree conversion lists.
#include "app/dwgtodxf.h"
#include "library/treedrawings.h"
#include "support/converters.h"
#include "support/drawingtree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

const QByteArray kLineDxf = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n"
                            "0\nENDSEC\n0\nEOF\n";

} // namespace

TEST(ConverterCommandLine, SevenArgumentsInOrder)
{
    struct Case {
        const char* drawing;
        QStringList expected;
    };
    const Case cases[] = {
        {"/lib/Valve 1.dwg", {"/lib", "/out", "ACAD2000", "DXF", "0", "0", "Valve 1.dwg"}},
        {"/Valve.dwg", {"/", "/out", "ACAD2000", "DXF", "0", "0", "Valve.dwg"}},
        {"/a \"b\"/$x\n.dwg", {"/a \"b\"", "/out", "ACAD2000", "DXF", "0", "0", "$x\n.dwg"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::converterArguments(QString::fromUtf8(c.drawing), "/out"), c.expected) << c.drawing;
}

TEST(ConverterCommandLine, ExpectedDxfReplacesTheLastExtension)
{
    EXPECT_EQ(app::convertedDxfPath("/lib/Valve 1.dwg", "/out"), "/out/Valve 1.dxf");
    EXPECT_EQ(app::convertedDxfPath("/lib/a.b.DWG", "/out"), "/out/a.b.dxf");
    EXPECT_EQ(app::convertedDxfPath(QStringLiteral("/lib/図面.dwg"), "/out"), QStringLiteral("/out/図面.dxf"));
}

TEST(ConverterCommandLine, ShownWhenAskedOrAtARoot)
{
    struct Case {
        bool wanted;
        const char* drawing;
        const char* output;
        bool shown;
    };
    const Case cases[] = {
        {false, "/lib/Valve.dwg", "/home/u/convert", false},
        {true, "/lib/Valve.dwg", "/home/u/convert", true},
        {false, "/Valve.dwg", "/home/u/convert", true},
        {false, "/lib/Valve.dwg", "/", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::converterShown(c.wanted, c.drawing, c.output), c.shown) << c.drawing << " " << c.output;
}

TEST(ConverterChoice, ARegisteredConverterAlwaysWins)
{
    EXPECT_EQ(app::converterToUse("/opt/oda/ODAFileConverter"), "/opt/oda/ODAFileConverter");
    EXPECT_EQ(app::converterToUse("/gone/converter"), "/gone/converter");
    EXPECT_EQ(app::converterToUse(QString()), app::bundledConverterPath());
}

TEST(ConverterChoice, RegisteredConverterComesFromTheProgramsSettings)
{
    ProgramHome home;
    EXPECT_EQ(app::registeredConverterPath(), QString());
    ASSERT_TRUE(writeFixtureFile(home.file("Tessaline.ini"), "[oda]\nfullname=/opt/conv/run me\n"));
    EXPECT_EQ(app::registeredConverterPath(), "/opt/conv/run me");
}

class ConverterRun : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString drawing(const QByteArray& instructions)
    {
        writeFixtureFile(dir.filePath("line.dxf"), kLineDxf);
        const QString path = dir.filePath("in/Valve 1.dwg");
        writeFixtureFile(path, instructions);
        QFile::copy(dir.filePath("line.dxf"), dir.filePath("in/line.dxf"));
        return path;
    }
    QString output() { QDir().mkpath(dir.filePath("out")); return dir.filePath("out"); }
};

TEST_F(ConverterRun, FinishedWithTheDxfWritten)
{
    const QString dwg = drawing("dxf line.dxf\n");
    EXPECT_EQ(app::runConverter(testconverters::standIn(), dwg, output()), app::ConverterOutcome::Finished);
    EXPECT_TRUE(QFileInfo(app::convertedDxfPath(dwg, output())).isFile());
}

TEST_F(ConverterRun, FailsToStartWhatIsNoProgram)
{
    const QString dwg = drawing("dxf line.dxf\n");
    const QString text = dir.filePath("text");
    writeFixtureFile(text, "not a program\n");
    QFile::setPermissions(text, QFile::permissions(text) | QFile::ExeOwner);
    for (const QString& exe : {dir.filePath("missing"), text, dir.path()})
        EXPECT_EQ(app::runConverter(exe, dwg, output()), app::ConverterOutcome::FailedToStart) << exe.toStdString();
}

TEST_F(ConverterRun, AStopEndsAConverterThatHangs)
{
    const QString dwg = drawing("hang\n");
    app::ConverterWait wait;
    wait.stopRequested = [] { return true; };
    wait.graceMs = 50;
    EXPECT_EQ(app::runConverter(testconverters::standIn(), dwg, output(), wait), app::ConverterOutcome::Stopped);
}

TEST_F(ConverterRun, AStopLetsAConversionUnderWayFinish)
{
    const QString dwg = drawing("sleep 100\ndxf line.dxf\n");
    app::ConverterWait wait;
    wait.stopRequested = [] { return true; };
    wait.graceMs = 60000;
    EXPECT_EQ(app::runConverter(testconverters::standIn(), dwg, output(), wait), app::ConverterOutcome::Finished);
    EXPECT_TRUE(QFileInfo(app::convertedDxfPath(dwg, output())).isFile());
}

TEST_F(ConverterRun, ClosingTheProgramAbandonsTheWait)
{
    const QString dwg = drawing("hang\n");
    app::ConverterWait wait;
    int asked = 0;
    wait.abandon = [&asked] { return ++asked > 3; };
    EXPECT_EQ(app::runConverter(testconverters::standIn(), dwg, output(), wait), app::ConverterOutcome::Abandoned);
}

TEST_F(ConverterRun, WithoutWindowUsesTheRegisteredConverterWithinItsTimeLimit)
{
    ProgramHome home;
    writeFixtureFile(home.file("Tessaline.ini"), "[ODA]\nFullName=" + testconverters::standIn().toUtf8() + "\n");
    const QString good = drawing("dxf line.dxf\n");
    EXPECT_EQ(app::convertWithoutWindow(good, output(), 60000), app::convertedDxfPath(good, output()));
    QFile::remove(app::convertedDxfPath(good, output()));
    writeFixtureFile(good, "hang\n");
    EXPECT_EQ(app::convertWithoutWindow(good, output(), 100), QString());
    writeFixtureFile(good, "exit 0\n");
    EXPECT_EQ(app::convertWithoutWindow(good, output(), 60000), QString());
}

TEST(TreeDrawings, NamesLongerThanFiveCharactersAtAnyDepth)
{
    QTemporaryDir dir;
    for (const char* name : {"a.dwg", "ab.dwg", "AB2.DWG", "notes.txt", "x.dwg.bak", "sub/c.dwg", "sub/cd.Dwg",
                             "sub/deep/efgh.dwg"})
        ASSERT_TRUE(writeFixtureFile(dir.filePath(name)));
    QStringList found = treeDrawings(dir.path());
    for (QString& path : found)
        path = QDir(dir.path()).relativeFilePath(path);
    EXPECT_EQ(found, QStringList({"ab.dwg", "AB2.DWG", "sub/cd.Dwg", "sub/deep/efgh.dwg"}));
}
