// The preview and thumbnail commands of tessaline-tool, run as a user runs them.
#include "support/paths.h"
#include "support/toolrunner.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testtool::runTool;
using testtool::ToolRun;

// What the corpus catalogue says of each DWG: the preview's size when the
// second directory entry is a BMP or PNG, else an invalid size.
std::vector<std::pair<QString, QSize>> catalogue()
{
    // If the catalogue cannot be opened the list is empty, and the caller's check on the number of
    // drawings fails.
    QFile file(testpaths::corpusDir() + QStringLiteral("/CATALOGUE.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only table rows that begin with a dwg path count; the path is captured relative to the
    // corpus folder.
    const QRegularExpression row(QStringLiteral(R"(^\| (dwg/\S+\.dwg) \|)"));
    // Captures width and height, so "2nd entry code 2 (BMP) 256x160" gives 256 and 160.
    const QRegularExpression entry(QStringLiteral(R"(2nd entry code [26] \((?:BMP|PNG)\) (\d+)x(\d+))"));
    std::vector<std::pair<QString, QSize>> out;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const auto r = row.match(line);
        if (!r.hasMatch())
            continue;
        const auto e = entry.match(line);
        // A default QSize is -1 by -1 and so not valid, which is how a drawing without a usable
        // preview is marked.
        out.emplace_back(r.captured(1), e.hasMatch() ? QSize(e.captured(1).toInt(), e.captured(2).toInt())
                                                     : QSize());
    }
    return out;
}

TEST(PreviewCommand, EveryCorpusDrawingGivesItsCataloguedPreviewOrExit1)
{
    const auto drawings = catalogue();
    // Keeps the test from passing on a short list if the catalogue's layout changes and rows no
    // longer match.
    ASSERT_GE(drawings.size(), 70u);
    QTemporaryDir out;
    int withPreview = 0;
    for (const auto& [name, size] : drawings) {
        SCOPED_TRACE(name.toStdString());
        const QString png = out.filePath(QStringLiteral("preview.png"));
        // Every drawing writes to the same path, so the last preview must go first or it would
        // hide a missing one.
        QFile::remove(png);
        const ToolRun run = runTool({QStringLiteral("preview"), testpaths::corpusDir() + QLatin1Char('/') + name, png});
        if (size.isValid()) {
            ++withPreview;
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_EQ(QImage(png).size(), size);
        } else {
            // A drawing without a preview is a normal outcome with its own exit code, 1, and a
            // single line on stderr.
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_FALSE(QFile::exists(png));
            EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1);
        }
    }
    // Fixes how many drawings have a preview, so a change in the corpus or in the catalogue's
    // wording is noticed.
    EXPECT_EQ(withPreview, 50);
}

TEST(PreviewCommand, DeepColourPreviewIsNotShifted)
{
    // A 32-bit preview without colour table: its first row must not be the
    // pixels of rows further up (which a fixed 1078 offset gives).
    QTemporaryDir out;
    const QString bmp = out.filePath(QStringLiteral("p.bmp"));
    const QString dwg = testpaths::corpusDir() + QStringLiteral("/dwg/AC1021/libredwg__2007-ATMOS-DC22S.dwg");
    ASSERT_EQ(runTool({QStringLiteral("preview"), dwg, bmp}).exitCode, 0);
    const QImage image(bmp);
    ASSERT_EQ(image.size(), QSize(256, 160));
    // The picture's bottom row is grey but for one black pixel in the corner;
    // read a row too far, the corner would be grey and the black pixel gone.
    EXPECT_EQ(image.pixel(0, 159) & 0xFFFFFF, 0u);
    // The neighbours to the right and above must be grey, which pins the black pixel to the
    // corner; a shift by one pixel or one row would fail.
    EXPECT_EQ(image.pixel(1, 159), qRgb(192, 192, 192));
    EXPECT_EQ(image.pixel(0, 158), qRgb(192, 192, 192));
    // The opposite corner shows that the top row is picture as well.
    EXPECT_EQ(image.pixel(255, 0), qRgb(192, 192, 192));
}

// A file that is not a DWG drawing: a damaged DWG is said to be no DWG
// drawing, and only a file named as a DXF drawing hears about DXF.
TEST(PreviewCommand, AFileThatIsNoDwgIsSaidToBeNone)
{
    QTemporaryDir out;
    QFile source(testpaths::corpusDir() + QStringLiteral("/dwg/AC1015/libredwg__sample_2000.dwg"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray damaged = source.readAll();
    // A DWG file begins with its version, here AC1015, so changing the first byte spoils the
    // signature and leaves the rest as it was.
    damaged[0] = 'X';
    const QString damagedDwg = out.filePath(QStringLiteral("damaged.dwg"));
    QFile file(damagedDwg);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(damaged);
    file.close();
    const QString dxf = testpaths::corpusDir() + QStringLiteral("/dxf/AC1015/libredwg__sample_2000.dxf");

    struct Case {
        QString input;
        QString message;
    };
    // The messages are compared whole, with the path put in for %1. Only the DXF file gets the
    // advice to use another command.
    const Case cases[] = {
        {damagedDwg, QStringLiteral("tessaline-tool: %1: not a DWG drawing\n").arg(damagedDwg)},
        {dxf, QStringLiteral("tessaline-tool: %1: not a DWG drawing; a DXF drawing holds no preview "
                             "(use thumbnail or render)\n")
                  .arg(dxf)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        const QString png = out.filePath(QStringLiteral("p.png"));
        const ToolRun run = runTool({QStringLiteral("preview"), c.input, png});
        // A file of the wrong kind gives 2, unlike a real DWG without a preview, which gives 1.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, c.message);
        EXPECT_FALSE(QFile::exists(png));
    }
}

// The arguments may hold @OUT and @CORPUS, because the cases are set up before a test has made its
// temporary folder.
struct UsageCase {
    const char* name;
    QStringList args;
    int exitCode;
};

class ToolUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(ToolUsage, ExitCodeAndOneLineMessage)
{
    QTemporaryDir out;
    QStringList args;
    // Takes each argument by value, since replace() changes the string in place and the parameter
    // is const.
    for (QString a : GetParam().args)
        args << a.replace(QStringLiteral("@OUT"), out.path())
                    .replace(QStringLiteral("@CORPUS"), testpaths::corpusDir());
    const ToolRun run = runTool(args);
    EXPECT_EQ(run.exitCode, GetParam().exitCode);
    // Success may print what it likes; a failure must print exactly one line.
    if (run.exitCode != 0) {
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
    }
}

// The first drawing holds a picture and the second does not.
const QString kBmpDwg = QStringLiteral("@CORPUS/dwg/AC1015/libredwg__sample_2000.dwg");
const QString kBareDwg = QStringLiteral("@CORPUS/dwg/AC1032/libredwg__2018-Line.dwg");

// 0 is success, 1 a drawing that yields no picture, and 2 wrong arguments or a file that cannot be
// read or written. The case with exit code 1 needs --no-convert, as the bare drawing would
// otherwise be converted and give a picture.
INSTANTIATE_TEST_SUITE_P(
    Commands, ToolUsage,
    testing::Values(
        UsageCase{"preview_bmp", {"preview", kBmpDwg, "@OUT/p.bmp"}, 0},
        UsageCase{"preview_no_args", {"preview"}, 2},
        UsageCase{"preview_bad_extension", {"preview", kBmpDwg, "@OUT/p.jpg"}, 2},
        UsageCase{"preview_missing_input", {"preview", "@OUT/none.dwg", "@OUT/p.png"}, 2},
        UsageCase{"preview_unwritable", {"preview", kBmpDwg, "@OUT/no/such/dir/p.png"}, 2},
        UsageCase{"thumbnail_default", {"thumbnail", kBmpDwg, "@OUT/t.png"}, 0},
        UsageCase{"thumbnail_no_picture", {"thumbnail", "--no-convert", kBareDwg, "@OUT/t.png"}, 1},
        UsageCase{"thumbnail_bad_size", {"thumbnail", "-s", "x", kBmpDwg, "@OUT/t.png"}, 2},
        UsageCase{"thumbnail_missing_input", {"thumbnail", "@OUT/none.dwg", "@OUT/t.png"}, 2},
        UsageCase{"thumbnail_not_png", {"thumbnail", kBmpDwg, "@OUT/t.bmp"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ThumbnailCommand, GivesASlotOfTheAskedSize)
{
    QTemporaryDir out;
    const QString png = out.filePath(QStringLiteral("t.png"));
    const ToolRun run = runTool({QStringLiteral("thumbnail"), QStringLiteral("-s"), QStringLiteral("64"),
                             testpaths::corpusDir() + QStringLiteral("/dwg/AC1032/libredwg__sample_2018.dwg"), png});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage image(png);
    // One number gives a square whatever the shape of the drawing's own picture, and the corner of
    // that square must be black.
    EXPECT_EQ(image.size(), QSize(64, 64));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
}

} // namespace
