/*
 * Checks the path from a DXF file to a thumbnail: makeDxfImage reads the file into a DxfStore and
 * draws it into a bitmap the caller has sized, and saveBitmap8 writes that bitmap out. Small
 * drawings are put together from line() and writeDxf() in a temporary folder, while real ones come
 * from the corpus. The results are judged through inkBox(), which finds the non-black area, so
 * black has to be the background. The last test skips makeDxfImage and calls loadDrawing and
 * drawWholeDrawing directly, in that order, on the corpus drawings.
 */
#include "library/dxfimage.h"

#include "support/paths.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using library::makeDxfImage;

namespace {

// A DXF of the given ENTITIES lines (pairs of code and value).
QString writeDxf(const QTemporaryDir& dir, const QString& name, const QByteArray& entities)
{
    // An empty entities argument still gives a complete file with an empty ENTITIES section. The
    // result is an empty string when the file cannot be opened.
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n"
               "0\nSECTION\n2\nENTITIES\n");
    file.write(entities);
    file.write("0\nENDSEC\n0\nEOF\n");
    return path;
}

// Each arg() replaces the lowest numbered marker left, so the calls must stay in the order x1, y1,
// x2, y2. Codes 10 and 20 hold the start point, 11 and 21 the end point.
QByteArray line(double x1, double y1, double x2, double y2)
{
    return QStringLiteral("0\nLINE\n8\n0\n10\n%1\n20\n%2\n11\n%3\n21\n%4\n")
        .arg(x1)
        .arg(y1)
        .arg(x2)
        .arg(y2)
        .toLatin1();
}

// Columns and rows holding a non-black pixel.
QRect inkBox(const QImage& image)
{
    // Starts as a null rectangle, which a union ignores, so an all-black image gives an empty box.
    // Ink at (3,4) and (10,6) gives a box 8 wide and 3 high.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) != 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The single colour (1,2,3) has gray value 1, so inkBox() sees an undrawn bitmap as fully inked. A
// black result therefore proves that the background was painted.
QImage sizedBitmap(int width, int height)
{
    QImage bitmap(width, height, QImage::Format_Indexed8);
    bitmap.setColorTable({qRgb(1, 2, 3)});
    bitmap.fill(0);
    return bitmap;
}

} // namespace

TEST(MakeDxfImage, WideDrawingSpans95PercentOfTheWidthWhiteOnBlack)
{
    QTemporaryDir dir;
    // Four lines form a closed rectangle of 200 by 100 units, twice as wide as high.
    const QString path = writeDxf(dir, "wide.dxf",
                                  line(0, 0, 200, 0) + line(200, 0, 200, 100) + line(200, 100, 0, 100)
                                      + line(0, 100, 0, 0));
    dxf::DxfStore store;
    QImage bitmap = sizedBitmap(256, 145);
    ASSERT_TRUE(makeDxfImage(store, path, bitmap, nullptr));
    EXPECT_EQ(bitmap.size(), QSize(256, 145));
    EXPECT_EQ(bitmap.format(), QImage::Format_Indexed8);
    // The bitmap went in with one colour, so a larger count shows that its colour table was
    // replaced.
    EXPECT_GT(bitmap.colorCount(), 16);
    const QRect ink = inkBox(bitmap);
    // 95% of 256 is 243.2, and half of that gives the height of about 122. The width decides the
    // scale because 122 is below 95% of 145, which is 137.75.
    EXPECT_NEAR(ink.width(), 243, 2);
    // right() is the last column inside the box, so 256 - right() - 1 is the number of black
    // columns to its right.
    EXPECT_NEAR(ink.left(), 256 - ink.right() - 1, 1) << "centred";
    EXPECT_NEAR(ink.height(), 122, 2);
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x) {
            const int gray = qGray(bitmap.pixel(x, y));
            // Only pure black and white may occur, so smoothed line edges would fail here.
            ASSERT_TRUE(gray == 0 || gray == 255) << x << "," << y;
        }
    EXPECT_EQ(store.DrawLines.size(), 4u) << "the store keeps the drawing";
}

TEST(MakeDxfImage, RefusedFilesLeaveTheBitmapAsItWas)
{
    QTemporaryDir dir;
    const QString dwg = dir.filePath("x.dxf");
    {
        // The inner block closes the file, so its bytes are on disk before makeDxfImage opens it.
        QFile file(dwg);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("AC1032") + QByteArray(200, '\0'));
    }
    const QString wrongExtension = writeDxf(dir, "drawing.txt", line(0, 0, 1, 1));
    // One case for each ground of refusal: DWG content, wrong extension, no such file, and binary
    // DXF.
    const QString cases[] = {dwg, wrongExtension, dir.filePath("missing.dxf"),
                             testpaths::corpusDir() + "/dxf/AC1015/ezdxf__bin_dxf_r2000.dxf"};
    for (const QString& path : cases) {
        dxf::DxfStore store;
        QImage bitmap = sizedBitmap(32, 20);
        const QImage before = bitmap.copy();
        EXPECT_FALSE(makeDxfImage(store, path, bitmap, nullptr)) << path.toStdString();
        EXPECT_EQ(bitmap, before) << path.toStdString();
    }
}

// With no entities, or only lines of zero length, there is no extent to scale by. That still
// counts as success, with a black picture; only a bitmap without pixels is refused.
TEST(MakeDxfImage, DrawingsWithoutSizeGiveABlackBitmap)
{
    QTemporaryDir dir;
    const QString cases[] = {writeDxf(dir, "empty.dxf", {}),
                             writeDxf(dir, "point.dxf", line(5, 5, 5, 5) + line(5, 5, 5, 5))};
    for (const QString& path : cases) {
        dxf::DxfStore store;
        QImage bitmap = sizedBitmap(64, 55);
        ASSERT_TRUE(makeDxfImage(store, path, bitmap, nullptr)) << path.toStdString();
        EXPECT_TRUE(inkBox(bitmap).isEmpty()) << path.toStdString();
    }
    dxf::DxfStore store;
    QImage empty;
    EXPECT_FALSE(makeDxfImage(store, cases[0], empty, nullptr)) << "a bitmap without pixels";
}

TEST(MakeDxfImage, SavesAnEightBitBmp)
{
    QTemporaryDir dir;
    dxf::DxfStore store;
    QImage bitmap = sizedBitmap(256, 220);
    ASSERT_TRUE(makeDxfImage(store, testpaths::corpusDir() + "/dxf-ja/ja_r2010_utf8.dxf", bitmap,
                             nullptr));
    EXPECT_FALSE(inkBox(bitmap).isEmpty());
    const QString path = dir.filePath("drawing.bmp");
    ASSERT_TRUE(library::saveBitmap8(bitmap, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // 30 bytes reach past the bit count field, which starts at offset 28: 14 bytes of file header
    // and 14 into the info header. Its low byte is enough for the value 8.
    const QByteArray header = file.read(30);
    ASSERT_EQ(header.left(2), "BM");
    EXPECT_EQ(quint8(header[28]), 8) << "bits per pixel";
    const QImage back(path);
    EXPECT_EQ(back.size(), bitmap.size());
    // Reading the file back and comparing the ink boxes would catch a picture saved upside down or
    // shifted, unless its ink lay symmetrically.
    EXPECT_EQ(inkBox(back), inkBox(bitmap));
    EXPECT_FALSE(library::saveBitmap8(bitmap, dir.filePath("no/such/folder/x.bmp")));
}

TEST(DrawWholeDrawing, EveryCorpusDxfRendersOrIsRefused)
{
    // ASCII drawings load and render; binary ones are refused.
    QTemporaryDir dir;
    int rendered = 0, withInk = 0, refused = 0;
    const QStringList folders = {testpaths::corpusDir() + "/dxf", testpaths::corpusDir() + "/dxf-ja"};
    for (const QString& folder : folders) {
        QDirIterator it(folder, {"*.dxf", "*.DXF"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            dxf::DxfStore store;
            if (!dxf::loadDrawing(store, path, nullptr)) {
                ++refused;
                // A refusal is accepted only for a path containing "bin"; any other drawing has to
                // load.
                EXPECT_TRUE(path.contains("bin")) << "refused: " << path.toStdString();
                continue;
            }
            // QImage leaves new pixels uninitialised, so the ink check below relies on
            // drawWholeDrawing painting the background too.
            QImage picture(320, 240, QImage::Format_RGB32);
            library::drawWholeDrawing(store, picture, 0);
            ++rendered;
            withInk += !inkBox(picture).isEmpty();
            EXPECT_TRUE(picture.save(dir.filePath(QString::number(rendered) + ".png")));
        }
    }
    EXPECT_GE(rendered, 80);
    EXPECT_EQ(refused, 7);
    // Some drawings may come out black: with 80 rendered, at least 60 must show ink. The exact
    // count of refusals above changes when binary files are added to the corpus.
    EXPECT_GE(withInk, rendered * 3 / 4);
}
