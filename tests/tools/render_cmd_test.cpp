// The render command, and the thumbnail command given a DXF, run as a user
// runs them.
#include "support/converters.h"
#include "support/drawingtree.h"
#include "support/paths.h"
#include "support/memorylimit.h"
#include "support/toolrunner.h"
#include "../bench/gen/hostilegen.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testtool::runTool;
using testtool::ToolRun;

// The name is a path below the corpus directory with forward slashes. It is joined as given,
// without a check that the file exists, so a mistyped name shows up only in what the tool then
// returns.
QString corpus(const char* name) { return testpaths::corpusDir() + QLatin1Char('/') + QLatin1String(name); }

} // namespace

TEST(RenderCommand, DrawsTheWholeDrawingAndReportsItsSteps)
{
    QTemporaryDir dir;
    const QString png = dir.filePath("ja.png");
    const ToolRun run = runTool({"render", corpus("dxf-ja/ja_r2010_utf8.dxf"), png, "--size", "320x200",
                                   "--color-mode", "1"});
    // The checks run from the outside in: exit code, then the JSON on standard output, then the
    // picture file. A failed run stops here because it would have neither report nor picture to
    // look at.
    ASSERT_EQ(run.exitCode, 0);
    const QJsonObject report = QJsonDocument::fromJson(run.out).object();
    // toInt() gives 0 for a key that is absent or not a number, so a report without a count fails
    // here too.
    EXPECT_GT(report.value("drawn").toInt(), 0) << run.out.toStdString();
    // The default of -1 makes a missing or non-numeric key fail, while a step too quick for the
    // clock may still report 0.
    for (const char* key : {"load_seconds", "prepare_seconds", "draw_seconds"})
        EXPECT_GE(report.value(key).toDouble(-1), 0) << key;
    const QImage picture(png);
    // An image that could not be read is null and has size 0x0, so this must stop the test before
    // any pixel is asked for.
    ASSERT_EQ(picture.size(), QSize(320, 200));
    int white = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // The mask drops the alpha byte: opaque black 0xFF000000 becomes 0 and opaque white
            // 0xFFFFFFFF becomes 0xFFFFFF.
            const QRgb pixel = picture.pixel(x, y) & 0xFFFFFF;
            ASSERT_TRUE(pixel == 0 || pixel == 0xFFFFFF) << "colour mode 1 is white on black";
            white += pixel != 0;
        }
    // A low floor among 64,000 pixels: it shows that something was drawn without tying the test to
    // the exact strokes.
    EXPECT_GT(white, 100);
}

TEST(RenderCommand, ExitCodes)
{
    QTemporaryDir dir;
    const QString png = dir.filePath("out.png");
    const QString ok = corpus("dxf/AC1015/netdxf__sample_2000.dxf");
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
    };
    // The failing rows change one thing each against the defaults row, so a wrong exit code points
    // at that argument. The two good rows leave out.png behind in the shared directory, so whether
    // that file exists says nothing about the rows after them.
    const Case cases[] = {
        {"defaults", {"render", ok, png}, 0},
        {"one layer", {"render", ok, png, "--layer", "0"}, 0},
        {"binary DXF", {"render", corpus("dxf/AC1015/ezdxf__bin_dxf_r2000.dxf"), png}, 2},
        {"missing input", {"render", dir.filePath("none.dxf"), png}, 2},
        {"not a png", {"render", ok, dir.filePath("out.bmp")}, 2},
        {"bad size", {"render", ok, png, "--size", "0x10"}, 2},
        {"bad colour mode", {"render", ok, png, "--color-mode", "3"}, 2},
        {"value missing", {"render", ok, png, "--layer"}, 2},
        {"unknown option", {"render", ok, png, "--fast"}, 2},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure; the row's name tells
    // which one it was.
    for (const Case& c : cases)
        EXPECT_EQ(runTool(c.args).exitCode, c.exitCode) << c.name;
}

TEST(ThumbnailCommand, DxfDrawingIsRenderedIntoTheSlot)
{
    QTemporaryDir dir;
    const QString png = dir.filePath("t.png");
    ASSERT_EQ(runTool({"thumbnail", "-s", "96", corpus("dxf-ja/ja_r2018_utf8.dxf"), png}).exitCode, 0);
    const QImage slot(png);
    // The slot is a square of the size given with -s, so the picture is 96 by 96 whatever the
    // proportions of the drawing.
    ASSERT_EQ(slot.size(), QSize(96, 96));
    int lit = 0;
    // No colour mode is given here, so any pixel that is not pure black counts as lit.
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            lit += (slot.pixel(x, y) & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 50);
    // For a binary DXF this command ends with 1, where render ends with 2. The picture of the
    // first run is still at this path, so only the exit code is checked.
    EXPECT_EQ(runTool({"thumbnail", corpus("dxf/AC1009/ezdxf__bin_dxf_r12.dxf"), png}).exitCode, 1);
}

// A DXF drawing starts loading before Qt has taken its own options out of
// the command line: with such options among the arguments, or an output
// that cannot be written, the command still ends as it would otherwise.
TEST(ThumbnailCommand, SamePictureWhetherTheDrawingLoadsBeforeQtStartsOrAfter)
{
    QTemporaryDir dir;
    const QString drawing = corpus("dxf/AC1015/netdxf__sample_2000.dxf");
    const QString early = dir.filePath("early.png");
    const QString late = dir.filePath("late.png");
    // Both commands write to the same two paths. The second round overwrites the pictures of the
    // first, and the ASSERTs on the exit codes keep a failed run from being compared through files
    // left by the round before.
    for (const QString& command : {QStringLiteral("thumbnail"), QStringLiteral("render")}) {
        ASSERT_EQ(runTool({command, "-s", "120", drawing, early}).exitCode, 0) << command.toStdString();
        // Qt removes -platform and its value from the arguments when the application object is
        // built. Put before the drawing, they are still in the way of anything that looks for the
        // drawing earlier than that.
        ASSERT_EQ(runTool({command, "-platform", "offscreen", "-s", "120", drawing, late}).exitCode, 0)
            << command.toStdString();
        QFile a(early), b(late);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        // The encoded files are compared byte for byte, which is stricter than comparing pixels:
        // size, format and metadata must agree as well.
        EXPECT_EQ(a.readAll(), b.readAll()) << command.toStdString();
        const ToolRun unwritable = runTool({command, drawing, dir.filePath("no/such/dir/t.png")});
        // An output that cannot be written ends both commands with 2, although thumbnail uses 1
        // for a drawing it cannot read.
        EXPECT_EQ(unwritable.exitCode, 2) << command.toStdString();
        EXPECT_EQ(unwritable.err.count(QLatin1Char('\n')), 1) << unwritable.err.toStdString();
    }
}

// A DWG is converted first, as the thumbnail command converts one: by the
// registered converter (here the stand-in), else the bundled one; a
// converter's reason ends the command on one line.
TEST(RenderCommand, ConvertsADwgFirst)
{
    struct Case {
        const char* name;
        QByteArray instructions;
        int exitCode;
        QString err; // {dwg}: the drawing's path
    };
    // The last row ends with exit code 0 but writes no DXF, and the command must still fail: a
    // converter's success is not enough without its output. With no reason to pass on, the message
    // stops after "DXF".
    const Case cases[] = {
        {"converted", "dxf line.dxf\n", 0, {}},
        {"the converter's reason", "stderr table index is out of bounds\nexit 1\n", 2,
         "tessaline-tool: {dwg}: not converted to DXF: table index is out of bounds\n"},
        {"nothing written", "exit 0\n", 2, "tessaline-tool: {dwg}: not converted to DXF\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings and the drawing get separate directories, made anew for each row, so no
        // picture or converted file of an earlier row can satisfy a later check.
        QTemporaryDir home;
        QTemporaryDir lib;
        // The settings file must be in place before the tool starts; TESSALINE_HOME below points
        // the tool at its directory, and FullName names the converter to run.
        writeFixtureFile(home.filePath("Tessaline.ini"),
                         "[ODA]\nFullName=" + testconverters::standIn().toUtf8() + "\n");
        // One LINE on layer 0 from (0, 0) to (9, 9): groups 10 and 20 hold the start, 11 and 21
        // the end. This single entity is why the report must say 1 drawn.
        writeFixtureFile(lib.filePath("line.dxf"),
                         "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n9\n21\n9\n0\nENDSEC\n0\nEOF\n");
        // The space checks that the path reaches the converter whole, and the capitals that the
        // extension is recognised in either case.
        const QString dwg = lib.filePath("Valve 1.DWG");
        writeFixtureFile(dwg, c.instructions);
        QProcessEnvironment env;
        env.insert(QStringLiteral("TESSALINE_HOME"), home.path());
        const QString png = lib.filePath("v.png");
        const ToolRun run = runTool({"render", dwg, png, "--size", "64", "--color-mode", "1"}, env);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        // The path is known only once the temporary directory exists, so it is put into a copy of
        // the expected text here. The successful row expects nothing at all on standard error.
        EXPECT_EQ(run.err, QString(c.err).replace("{dwg}", dwg));
        EXPECT_EQ(QFile::exists(png), c.exitCode == 0);
        if (c.exitCode == 0) {
            EXPECT_EQ(QJsonDocument::fromJson(run.out).object().value("drawn").toInt(), 1);
            EXPECT_GT(testconverters::litPixels(QImage(png)), 20);
        }
        // Nothing of the conversion is left beside the drawing.
        EXPECT_EQ(QDir(lib.path()).entryList(QDir::Files).filter(".dxf"), QStringList{"line.dxf"});
    }
}

TEST(RenderCommand, ConvertsADwgWithTheBundledConverter)
{
    QTemporaryDir home;
    QTemporaryDir out;
    QProcessEnvironment env;
    // The home directory is left empty, so no settings name a converter and the choice falls to
    // the bundled one.
    env.insert(QStringLiteral("TESSALINE_HOME"), home.path());
    const QString png = out.filePath(QStringLiteral("r.png"));
    const ToolRun run = runTool({"render", testpaths::corpusDir() + "/dwg/AC1032/libredwg__2018-Line.dwg", png,
                                 "--size", "200x150", "--color-mode", "1"},
                                env);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_GT(QJsonDocument::fromJson(run.out).object().value("drawn").toInt(), 0);
    EXPECT_GT(testconverters::litPixels(QImage(png)), 20);
}

// A drawing with one value that is not a number: the reader's report becomes
// the one line of the tool's failure, and no message box waits for a click.
TEST(RenderCommand, ReaderReportEndsTheCommandOnOneLine)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("bad.dxf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\nabc\n  0\nENDSEC\n  0\nEOF\n");
    file.close();
    const QString png = dir.filePath("out.png");
    struct Case {
        QStringList args;
        int exitCode;
    };
    // The same failure and the same message, but each command keeps its own exit code: 2 for
    // render, 1 for thumbnail.
    const Case cases[] = {
        {{"render", file.fileName(), png}, 2},
        {{"thumbnail", file.fileName(), png}, 1},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0].toStdString();
        // The tool's prefix carries the full path, while the reader's own report names the file
        // without its directory.
        EXPECT_EQ(run.err, "tessaline-tool: " + file.fileName()
                               + ": DxfReport: bad.dxf 7 行=10 8 行=abc\n");
        EXPECT_FALSE(QFile::exists(png));
    }
}

// A drawing whose INSERTs multiply needs more memory than the tool may have:
// each command refuses it on one line and exits, nothing aborts.
TEST(ToolCommands, AllocationFailureIsReportedOnOneLine)
{
    if (!testmemory::addressSpaceCanBeLimited())
        GTEST_SKIP() << "the address sanitizer reserves more than the limit";
    QTemporaryDir dir;
    QFile file(dir.filePath("nested.dxf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(benchgen::multiplyingInserts(300, 300, 300)); // 3.6 million lines after the cap
    file.close();
    const QString png = dir.filePath("out.png");
    const QString refusal = QStringLiteral("DxfReport: nested.dxf メモリが足りないため図面を読み込めません．\n");
    struct Case {
        QStringList args;
        int exitCode;
        QString err;
    };
    // info prints the reader's report as it is, without the tool's name and the path that the
    // other two put before it.
    const Case cases[] = {
        {{"render", file.fileName(), png}, 2, "tessaline-tool: " + file.fileName() + ": " + refusal},
        {{"thumbnail", file.fileName(), png}, 1, "tessaline-tool: " + file.fileName() + ": " + refusal},
        {{"info", file.fileName()}, 1, refusal},
    };
    for (const Case& c : cases) {
        // 400 shifted left by 20 is 419,430,400 bytes, or 400 MiB. The 64-bit type matters if the
        // limit is raised: 2048 shifted the same way no longer fits an int.
        const ToolRun run = runTool(c.args, {}, qint64(400) << 20);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0].toStdString();
        EXPECT_EQ(run.err, c.err) << c.args[0].toStdString();
        // A refused drawing must not leave part of a report on standard output, where a caller
        // would try to parse it.
        EXPECT_TRUE(run.out.isEmpty()) << c.args[0].toStdString();
    }
}
