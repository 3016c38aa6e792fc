// The bundled converter tessaline-dwg2dxf on real drawings, and the
// thumbnail command converting drawings that carry no picture.
#include "library/converterfront.h"
#include "library/dxfimage.h"
#include "platform/reportsink.h"
#include "support/converters.h"
#include "support/drawingtree.h"
#include "support/paths.h"
#include "support/toolrunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testconverters::litPixels;

QString corpus(const QString& name) { return testpaths::corpusDir() + QStringLiteral("/dwg/") + name; }

QString finding(const QString& name) { return testpaths::sourceDir() + QStringLiteral("/../shared/findings/") + name; }

// The parameter is a drawing's path below the corpus's dwg folder.
class BundledConverter : public ::testing::TestWithParam<const char*> {};

// Converted, loaded with the program's own reader, every layer on (LibreDWG
// alone writes them off), and the drawing draws something.
TEST_P(BundledConverter, ConvertsADrawingThatLoadsWithItsLayersOn)
{
    const QString dwg = corpus(QString::fromLatin1(GetParam()));
    QTemporaryDir out;
    library::ConverterRequest request;
    request.program = testconverters::bundled();
    request.drawing = dwg;
    request.outputFolder = out.path();
    // The conversion must finish before anything else is worth checking, so this and the next
    // steps the test depends on are assertions that end it.
    ASSERT_EQ(library::Converter::convertAndWait(request).outcome, library::ConverterOutcome::Finished);
    const QString dxf = library::convertedDxfPath(dwg, out.path());
    ASSERT_TRUE(QFileInfo(dxf).isFile());
    // Hidden files are listed too, so a temporary file left beside the DXF fails the test.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(dxf).fileName()});

    dxf::DxfStore store;
    platform::CollectingReportSink reports;
    ASSERT_TRUE(dxf::loadDrawing(store, dxf, &reports));
    // A drawing can load and still draw reports from the reader; the converted file must cause
    // none.
    EXPECT_TRUE(reports.reports.empty());
    // Without this check the loop over the layers would pass on a drawing that has none.
    ASSERT_FALSE(store.Layers.empty());
    // DXF marks a layer that is switched off by a negative colour number, so a number above 0
    // means the layer is on.
    for (const dxf::TLayer& layer : store.Layers)
        EXPECT_GT(layer.color, 0) << layer.Name.toStdString();
    QImage picture(256, 220, QImage::Format_RGB32);
    // The draw call's result and the pixels are checked separately, so a drawing that is processed
    // but leaves the picture blank still fails.
    EXPECT_GT(library::drawWholeDrawing(store, picture, 1), 0);
    EXPECT_GT(litPixels(picture), 50);
}

INSTANTIATE_TEST_SUITE_P(CorpusVersions, BundledConverter,
                         testing::Values("AC1014/libredwg__example_r14.dwg", "AC1015/libredwg__sample_2000.dwg",
                                         "AC1018/libredwg__2004-Line.dwg", "AC1021/ezdwg__arc_2007.dwg",
                                         "AC1024/libredwg__2010-Polyline.dwg",
                                         "AC1032/libredwg__sample_2018.dwg"));

// A drawing the converter refuses: exit code 1, one line on stderr naming the
// drawing and the reason (never the converter's own source), no file.
struct Refusal {
    // The name becomes part of the test's name, so it may hold only letters, digits and
    // underscores. The reason is the text the error line must end with.
    const char* name;
    QString drawing;
    const char* reason;
};

class BundledConverterRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(BundledConverterRefusal, EndsWithOneLineAndNoFile)
{
    const Refusal& refusal = GetParam();
    QTemporaryDir out;
    QProcess process;
    // Starts the converter directly, because its own exit code and stderr are what is being
    // tested, but takes the argument list from the library.
    process.start(testconverters::bundled(), library::converterArguments(refusal.drawing, out.path()));
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
    EXPECT_TRUE(err.startsWith(QStringLiteral("tessaline-dwg2dxf: "))) << err.toStdString();
    // The slash before the file name and the colon after it make sure that the whole name is
    // there, at the end of a path.
    EXPECT_TRUE(err.contains(QLatin1Char('/') + QFileInfo(refusal.drawing).fileName() + QStringLiteral(": ")))
        << err.toStdString();
    // Trimming drops the line's newline; the reason must then be the last thing on the line, with
    // nothing such as a source position after it.
    EXPECT_TRUE(err.trimmed().endsWith(QLatin1String(refusal.reason))) << err.toStdString();
    // A refused drawing must not leave a partial or hidden file behind.
    EXPECT_TRUE(QDir(out.path()).isEmpty(QDir::Files | QDir::Hidden));
}

// The function at the end names each test after its Refusal, so a failure shows which drawing it
// was.
INSTANTIATE_TEST_SUITE_P(
    Drawings, BundledConverterRefusal,
    testing::Values(Refusal{"LibreDwgTraps", corpus(QStringLiteral("AC1018/libredwg__example_2004.dwg")),
                            "table index is out of bounds"},
                    // A truncated drawing for which LibreDWG would take gigabytes.
                    Refusal{"TruncatedOverTheMemoryLimit",
                            finding(QStringLiteral("truncated-r2.6.dwg")),
                            "over the memory limit of 512 MB"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(ThumbnailConversion, ADrawingWithoutAPictureIsConvertedByTheBundledConverter)
{
    QTemporaryDir home;
    QTemporaryDir out;
    // Starts empty and holds only the additions; runTool lays them over the system environment.
    QProcessEnvironment env;
    // The new home folder holds no settings, so no converter is registered and the bundled one has
    // to do the work.
    env.insert(QStringLiteral("TESSALINE_HOME"), home.path());
    const QString png = out.filePath(QStringLiteral("t.png"));
    const QString bare = corpus(QStringLiteral("AC1032/libredwg__2018-Line.dwg"));
    const testtool::ToolRun run = testtool::runTool({"thumbnail", "-s", "96", bare, png}, env);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(96, 96));
    // The right size alone could be an empty square, so some pixels must be lit as well.
    EXPECT_GT(litPixels(image), 20);
}

// With a registered converter (the stand-in): what it writes decides, and
// --no-convert runs nothing.
TEST(ThumbnailConversion, TheRegisteredConverterWinsAndNoConvertTurnsItOff)
{
    struct Case {
        const char* name;
        QByteArray instructions;
        QStringList options;
        int exitCode;
        int runs;
    };
    const Case cases[] = {
        {"converted", "dxf line.dxf\n", {}, 0, 1},
        {"converter writes nothing", "exit 0\n", {}, 1, 1},
        {"converter fails", "exit 3\n", {}, 1, 1},
        {"--no-convert", "dxf line.dxf\n", {"--no-convert"}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        QTemporaryDir lib;
        writeFixtureFile(home.filePath("Tessaline.ini"),
                         "[ODA]\nFullName=" + testconverters::standIn().toUtf8() + "\n");
        // A minimal DXF with one line from 0,0 to 9,9 on layer 0.
        writeFixtureFile(lib.filePath("line.dxf"),
                         "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n9\n21\n9\n0\nENDSEC\n0\nEOF\n");
        // The space in the file name also checks that the path reaches the converter as one
        // argument.
        writeFixtureFile(lib.filePath("Bare drawing.dwg"), c.instructions);
        QProcessEnvironment env;
        env.insert(QStringLiteral("TESSALINE_HOME"), home.path());
        env.insert(QStringLiteral("TESSALINE_STANDIN_LOG"), home.filePath("runs.log"));
        const QString png = lib.filePath("t.png");
        const testtool::ToolRun run =
            testtool::runTool(QStringList{"thumbnail"} + c.options + QStringList{lib.filePath("Bare drawing.dwg"), png},
                              env);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        // The picture must exist exactly when the tool reports success.
        EXPECT_EQ(QFileInfo::exists(png), c.exitCode == 0);
        EXPECT_EQ(readFixtureFile(home.filePath("runs.log")).count('\n'), c.runs);
    }
}

} // namespace
