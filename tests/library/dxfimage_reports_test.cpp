// DXF thumbnails and what they report: the drawing lands in the caller's
// store, refused files leave the bitmap alone, and the reader's error is the
// only report.
#include "library/dxfimage.h"
#include "platform/reportsink.h"
#include "support/memorylimit.h"
#include "support/paths.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../bench/gen/hostilegen.h"

namespace {

// The ramp maps index i to gray i, and the fill with index 7 leaves a known, non-black pattern. A
// refused load that cleared or repainted the bitmap would therefore show up when it is compared
// with its copy.
QImage sizedBitmap()
{
    QImage bitmap(256, 220, QImage::Format_Indexed8);
    bitmap.setColorCount(256);
    for (int i = 0; i < 256; ++i)
        bitmap.setColor(i, qRgb(i, i, i));
    bitmap.fill(7);
    return bitmap;
}

// Only pure black counts as unlit. Index 7 from sizedBitmap() is gray 7 and so counts as lit.
int litPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}

// Gives an empty string when the file cannot be opened. The bytes reach the disk when the QFile is
// destroyed on return, so the caller can read the path at once.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return file.fileName();
}

// CP932 drawings read as a Japanese system reads them.
class DxfImageReports : public testing::Test {
protected:
    void SetUp() override { qputenv("TESSALINE_ANSI_CODEPAGE", "932"); }
    void TearDown() override { qunsetenv("TESSALINE_ANSI_CODEPAGE"); }
};

TEST_F(DxfImageReports, JapaneseDrawingFillsTheStoreAndTheBitmap)
{
    // The same drawing number has to come out of a CP932 file and a UTF-8 one, so text decoding is
    // checked for both encodings.
    for (const char* file : {"dxf-ja/ja_r2000_cp932.dxf", "dxf-ja/ja_r2018_utf8.dxf"}) {
        SCOPED_TRACE(file);
        dxf::DxfStore store;
        platform::CollectingReportSink reports;
        QImage bitmap = sizedBitmap();

        ASSERT_TRUE(library::makeDxfImage(store, testpaths::corpusDir() + "/" + file, bitmap, &reports));

        EXPECT_EQ(bitmap.size(), QSize(256, 220));
        EXPECT_EQ(bitmap.format(), QImage::Format_Indexed8);
        EXPECT_GT(litPixels(bitmap), 100);
        QStringList texts;
        for (const auto& text : store.DrawTexts)
            texts << text.str;
        // The texts are joined because the test does not care which entity carries the number, and
        // a failure then prints all of them.
        EXPECT_TRUE(texts.join('|').contains(QString::fromUtf8("図面番号 A-101"))) << texts.join('|').toStdString();
        EXPECT_TRUE(reports.reports.empty());
    }
}

TEST_F(DxfImageReports, RefusedFilesLeaveTheBitmapAlone)
{
    struct Case {
        const char* label;
        QString name;
        QByteArray bytes;
        // How many reports the refusal leaves: a file turned away before reading gives 0, a
        // failure inside the reader gives 1.
        size_t reports;
    };
    // The explicit lengths keep the NUL bytes, which would otherwise end the literal: 6 letters
    // and 5 NULs make 11, and 18 letters, CR, LF, 0x1A and NUL make 22. In the last case group 62
    // needs a number but holds "abc".
    const Case cases[] = {
        {"DWG under a .dxf name", "x.dxf", QByteArray("AC1032\0\0\0\0\0", 11), 0},
        {"binary DXF", "b.dxf", QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22), 0},
        {"not a .dxf", "a.txt", QByteArray("0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n"), 0},
        {"reader error", "e.dxf", QByteArray("0\nSECTION\n2\nENTITIES\n0\nLINE\n62\nabc\n0\nENDSEC\n0\nEOF\n"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        const QString path = writeFile(dir, c.name, c.bytes);
        dxf::DxfStore store;
        platform::CollectingReportSink reports;
        QImage bitmap = sizedBitmap();
        const QImage before = bitmap.copy();

        EXPECT_FALSE(library::makeDxfImage(store, path, bitmap, &reports));

        EXPECT_EQ(bitmap, before);
        // Must be an ASSERT, since front() below is undefined on an empty list.
        ASSERT_EQ(reports.reports.size(), c.reports);
        if (c.reports > 0) {
            EXPECT_EQ(reports.reports.front().title, QStringLiteral("DxfReport"));
        }
    }
}

// A drawing that needs more memory than there is: one error report, the
// bitmap left alone, and the next drawing is made as usual.
TEST_F(DxfImageReports, AllocationFailureIsReportedAndTheNextDrawingIsMade)
{
    if (!testmemory::addressSpaceCanBeLimited())
        GTEST_SKIP() << "the address sanitizer reserves more than the limit";
    QTemporaryDir dir;
    const QString nested =
        writeFile(dir, QStringLiteral("nested.dxf"), benchgen::multiplyingInserts(300, 300, 300));
    dxf::DxfStore store;
    platform::CollectingReportSink reports;
    QImage bitmap = sizedBitmap();
    const QImage before = bitmap.copy();
    bool made = true;
    {
        // 256 << 20 is 268,435,456 bytes. The nested file is written before the limit starts, and
        // the block ends it before the checks and the second drawing.
        const testmemory::AddressSpaceLimit limit(qint64(256) << 20);
        made = library::makeDxfImage(store, nested, bitmap, &reports);
    }
    EXPECT_FALSE(made);
    EXPECT_EQ(bitmap, before);
    ASSERT_EQ(reports.reports.size(), size_t(1));
    EXPECT_EQ(reports.reports.front().title, QStringLiteral("DxfReport"));
    EXPECT_EQ(reports.reports.front().text, QStringLiteral("nested.dxf\nメモリが足りないため図面を読み込めません．"));
    EXPECT_EQ(reports.reports.front().box, platform::ReportBox::Error);

    // The store and bitmap of the failed load are used again on purpose: both must still be fit
    // for a normal drawing.
    EXPECT_TRUE(library::makeDxfImage(store, testpaths::corpusDir() + "/dxf-ja/ja_r2010_utf8.dxf", bitmap, &reports));
    EXPECT_GT(litPixels(bitmap), 0);
}

} // namespace
