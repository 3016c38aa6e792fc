#include "preview/dwgthumbnail.h"
#include "platform/filenames.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

#include <charconv>
#include <cstdlib>

namespace preview {

namespace {

// Offsets of the fixed layout (absolute, little-endian, 32-bit signed).
constexpr qint64 kVersionDigitsAt = 2;
constexpr qint64 kImageSeekerAt = 13;
constexpr qint64 kEntryCountFromSeeker = 20;
constexpr qint64 kEntryCountToSecondEntryEnd = 19; // count, first entry (9), code, start, size
constexpr int kLastRefusedVersion = 1012;          // R13 and everything older

constexpr quint8 kCodeBmp = 2;
constexpr quint8 kCodePng = 6;

// A preview entry larger than this is taken as damage, not as a picture:
// real previews are a few kilobytes to about a megabyte and a half.
constexpr qint64 kMaxPreviewBytes = 64 * 1024 * 1024;

// The bitmap headers and compressions the pixel layout depends on.
constexpr qint64 kBmpFileHeaderSize = 14;
constexpr quint32 kCoreHeaderSize = 12;  // BITMAPCOREHEADER: 3-byte colour entries
constexpr quint32 kInfoHeaderSize = 40;  // BITMAPINFOHEADER
constexpr quint32 kRgb = 0, kBitfields = 3, kAlphaBitfields = 6;
constexpr quint32 kFullPalette8Offset = 1078; // 14 + 40 + 256 x 4

// Reads exactly n bytes at offset, or nothing.
bool readAt(QIODevice& file, qint64 offset, qint64 n, QByteArray& out)
{
    if (offset < 0 || n < 0 || offset > file.size() || n > file.size() - offset)
        return false;
    if (!file.seek(offset))
        return false;
    out = file.read(n);
    return out.size() == n;
}

// The version tag's four digits as a number; 0 when they are not a number.
int versionNumber(QByteArrayView digits)
{
    int value = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    return ec == std::errc() && ptr == end ? value : 0;
}

qint32 int32At(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<qint32>(bytes.data() + at);
}

bool decode(const QByteArray& data, const char* format, QImage& bitmap)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return decodeImage(buffer, format, bitmap, kMaxPreviewPixels);
}

QByteArray bmpFileHeader(QByteArrayView dib)
{
    QByteArray header(kBmpFileHeaderSize, '\0');
    char* p = header.data();
    qToLittleEndian<quint16>(19778, p);                          // "BM"
    qToLittleEndian<quint32>(quint32(dib.size() + kBmpFileHeaderSize), p + 2);
    qToLittleEndian<quint32>(bitmapPixelOffset(dib), p + 10);
    return header;
}

} // namespace

bool decodeImage(QIODevice& device, const char* format, QImage& image, qint64 maxPixels)
{
    QImageReader reader(&device, format);
    reader.setDecideFormatFromContent(false);
    const QSize announced = reader.size();
    if (announced.isValid() && qint64(announced.width()) * announced.height() > maxPixels)
        return false;
    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull())
        return false;
    image = std::move(decoded);
    return true;
}

quint32 bitmapPixelOffset(QByteArrayView dib)
{
    if (dib.size() < 4)
        return kFullPalette8Offset;
    const quint32 headerSize = qFromLittleEndian<quint32>(dib.data());
    if (headerSize == kCoreHeaderSize) {
        if (dib.size() < 12)
            return kFullPalette8Offset;
        const quint16 bits = qFromLittleEndian<quint16>(dib.data() + 10);
        const quint32 colours = bits <= 8 ? (1u << bits) : 0;
        return quint32(kBmpFileHeaderSize) + headerSize + colours * 3;
    }
    if (headerSize < kInfoHeaderSize || dib.size() < qsizetype(kInfoHeaderSize))
        return kFullPalette8Offset;
    const quint16 bits = qFromLittleEndian<quint16>(dib.data() + 14);
    const quint32 compression = qFromLittleEndian<quint32>(dib.data() + 16);
    const quint32 used = qFromLittleEndian<quint32>(dib.data() + 32);
    const quint64 colours = used != 0 ? used : (bits <= 8 ? (1u << bits) : 0);
    quint64 masks = 0;
    if (headerSize == kInfoHeaderSize)
        masks = compression == kBitfields ? 12 : compression == kAlphaBitfields ? 16 : 0;
    const quint64 offset = quint64(kBmpFileHeaderSize) + headerSize + masks + colours * 4;
    // An offset past the data cannot be right; the decoder then refuses it.
    return offset > quint64(dib.size()) + kBmpFileHeaderSize ? quint32(dib.size() + kBmpFileHeaderSize)
                                                            : quint32(offset);
}

bool dibHoldsItsPixels(QByteArrayView dib)
{
    if (dib.size() < qsizetype(kInfoHeaderSize))
        return false;
    const quint32 headerSize = qFromLittleEndian<quint32>(dib.data());
    if (headerSize < kInfoHeaderSize)
        return true; // the old core header: left to the decoder
    const qint64 width = qFromLittleEndian<qint32>(dib.data() + 4);
    const qint64 height = qFromLittleEndian<qint32>(dib.data() + 8);
    const quint16 bits = qFromLittleEndian<quint16>(dib.data() + 14);
    const quint32 compression = qFromLittleEndian<quint32>(dib.data() + 16);
    if (compression != kRgb && compression != kBitfields && compression != kAlphaBitfields)
        return true;
    if (width <= 0 || height == 0 || bits == 0)
        return false;
    const qint64 stride = ((width * bits + 31) / 32) * 4;
    if (stride > dib.size())
        return false;
    const qint64 pixelsAt = qint64(bitmapPixelOffset(dib)) - kBmpFileHeaderSize;
    return pixelsAt + stride * std::abs(height) <= dib.size();
}

bool LoadDwgThumbnail(QIODevice& file, QImage& bitmap)
{
    QByteArray bytes;
    if (!readAt(file, kVersionDigitsAt, 4, bytes) || versionNumber(bytes) <= kLastRefusedVersion)
        return false;
    if (!readAt(file, kImageSeekerAt, 4, bytes))
        return false;
    const qint64 seeker = int32At(bytes, 0);
    if (!readAt(file, seeker + kEntryCountFromSeeker, kEntryCountToSecondEntryEnd, bytes))
        return false;
    // bytes: entry count, first entry (9 bytes), then the second entry's code, start, size.
    const quint8 code = quint8(bytes.at(10));
    const qint64 start = int32At(bytes, 11);
    const qint64 size = int32At(bytes, 15);
    if ((code != kCodeBmp && code != kCodePng) || size <= 0 || size > kMaxPreviewBytes)
        return false;
    QByteArray data;
    if (!readAt(file, start, size, data))
        return false;
    if (code == kCodePng)
        return decode(data, "PNG", bitmap);
    if (!dibHoldsItsPixels(data))
        return false;
    return decode(bmpFileHeader(data) + data, "BMP", bitmap);
}

bool LoadDwgThumbnail(const QString& fileName, QImage& bitmap)
{
    QFile file;
    if (!platform::openForRead(file, fileName))
        return false;
    return LoadDwgThumbnail(file, bitmap);
}

} // namespace preview
