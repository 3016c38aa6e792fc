/*
 * Renders a drawing store into a 32-bit work picture, turns that into an 8-bit grey bitmap and
 * writes it as BMP. makeDxfImage loads the file and passes on to drawDxfImage, which calls
 * drawWholeDrawing and then toGrayBitmap8. The caller's image supplies the size and is replaced
 * only after the steps have succeeded.
 */
#include "dxfimage.h"

#include "dxf/render.h"
#include "platform/canvas.h"
#include "platform/filenames.h"

#include <QBuffer>
#include <QSaveFile>

namespace library {

namespace {

// Largest side of a bitmap this builder makes: keeps a caller's mistake from
// allocating without bound.
constexpr int kLargestSide = 16384;

// Whether this builder makes a bitmap of image's size.
bool isBitmapSize(const QImage& image)
{
    return image.width() > 0 && image.height() > 0 && image.width() <= kLargestSide
           && image.height() <= kLargestSide;
}

} // namespace

int drawWholeDrawing(dxf::DxfStore& store, QImage& picture, int colorMode, const QString& layerName)
{
    platform::Canvas canvas(picture);
    const int width = picture.width();
    const int height = picture.height();
    platform::ClearCanvas(canvas, width, height, platform::clBlack);
    // The middle of the extents lands on the middle of the picture: X from 10 to 30 gives a centre
    // of 20.
    const dxf::TAcadPoint center{(store.ExtMin.X + store.ExtMax.X) / 2,
                                 (store.ExtMin.Y + store.ExtMax.Y) / 2, 0};
    return dxf::DrawDxf(store, layerName, center, platform::clBlack,
                        double(store.ExtMax.X - store.ExtMin.X),
                        double(store.ExtMax.Y - store.ExtMin.Y), 1, canvas,
                        QPoint(width / 2, height / 2), width, height, kWholeDrawingScale, colorMode,
                        true, false);
}

QImage toGrayBitmap8(const QImage& picture)
{
    // RGB32 guarantees one QRgb per pixel, which the cast of the scan lines below relies on.
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    QImage bitmap(source.size(), QImage::Format_Indexed8);
    QList<QRgb> palette;
    palette.reserve(256);
    // Entry n is grey level n, so a pixel's grey level can be stored directly as its index.
    for (int level = 0; level < 256; ++level)
        palette.append(qRgb(level, level, level));
    bitmap.setColorTable(palette);
    for (int y = 0; y < source.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        uchar* out = bitmap.scanLine(y);
        // Black gives 0 and white 255; colours are weighted, so pure red gives 87.
        for (int x = 0; x < source.width(); ++x)
            out[x] = uchar(qGray(in[x]));
    }
    return bitmap;
}

bool drawDxfImage(dxf::DxfStore& store, QImage& resbmp)
{
    if (!isBitmapSize(resbmp))
        return false;
    try {
        // Drawing goes to a separate picture so that a failure halfway leaves resbmp as it was.
        QImage work(resbmp.size(), QImage::Format_RGB32);
        if (work.isNull())
            return false;
        drawWholeDrawing(store, work, 1);
        QImage bitmap = toGrayBitmap8(work);
        if (bitmap.isNull())
            return false;
        resbmp = std::move(bitmap);
        return true;
    } catch (...) {
        // Exceptions end here and become false, so callers have one kind of failure to handle.
        return false;
    }
}

bool makeDxfImage(dxf::DxfStore& store, const QString& dxfName, QImage& resbmp,
                  platform::ReportSink* reports)
{
    // Tested before loading, so a bad size does not cost the store the drawing it holds.
    if (!isBitmapSize(resbmp))
        return false;
    try {
        if (!dxf::loadDrawing(store, dxfName, reports))
            return false;
    } catch (...) {
        return false;
    }
    return drawDxfImage(store, resbmp);
}

bool saveBitmap8(const QImage& bitmap, const QString& fileName)
{
    // Qt writes an indexed image of 16 colours or fewer as a 4-bit BMP. Such images, and other
    // formats, are given the 256-grey palette first to get 8 bits.
    const QImage image = bitmap.format() == QImage::Format_Indexed8 && bitmap.colorCount() > 16
        ? bitmap
        : toGrayBitmap8(bitmap);
    if (platform::hasEscapedBytes(fileName)) {  // a name that is not UTF-8: by its bytes
        QByteArray data;
        QBuffer buffer(&data);
        // The BMP is built in memory because the byte-named file is written in one call.
        return buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "BMP")
               && platform::writeFileWhole(fileName, data);
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Leaving without commit discards the temporary file and keeps an existing target untouched.
    if (!image.save(&file, "BMP"))
        return false;
    return file.commit();
}

bool drawsNothing(const dxf::DxfStore& store)
{
    return store.DrawLines.empty() && store.DrawCircles.empty() && store.DrawArcs.empty()
        && store.DrawTexts.empty();
}

} // namespace library
