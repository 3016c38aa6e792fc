/*
 * Builds drawing files and bitmaps byte by byte in memory. makeDwg appends whatever data an Entry
 * carries, so the result of makeDib or makePng can go in as it is, and writeFile puts the finished
 * bytes on disk. The buffers start zeroed, so a field that is not set reads as zero.
 */
#include "dwgfixture.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

namespace dwgfixture {

namespace {

// Writes in place without growing the array: four bytes from at must already exist.
void put32(QByteArray& bytes, qsizetype at, qint32 value)
{
    qToLittleEndian<qint32>(value, bytes.data() + at);
}

void put16(QByteArray& bytes, qsizetype at, qint16 value)
{
    qToLittleEndian<qint16>(value, bytes.data() + at);
}

} // namespace

QByteArray makeDwg(const QByteArray& tag, const Entry& second, qint32 seeker)
{
    // The directory ends with two 9-byte entries, at seeker + 21 and seeker + 30, so 39 bytes are
    // needed from seeker on. With seeker 0x80 the array has 167 bytes and the second entry's data
    // starts at 167.
    QByteArray bytes(seeker + 39, '\0');
    bytes.replace(0, qMin<qsizetype>(tag.size(), 6), tag.left(6));
    // These four bytes fill offsets 13 to 16, which is why the directory cannot start before 17.
    put32(bytes, 13, seeker);
    bytes[seeker + 20] = 2;                  // entry count
    bytes[seeker + 21] = 1;                  // first entry: header data
    const qint32 start = qint32(bytes.size());
    bytes[seeker + 30] = char(second.code);
    put32(bytes, seeker + 31, start + second.startShift);
    put32(bytes, seeker + 35, qint32(second.data.size()) + second.sizeShift);
    return bytes + second.data;
}

QByteArray makeDib(const QImage& source, int bits, int paletteSize)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    // Rows are padded to whole 32-bit units: 5 pixels at 24 bits are 120 bits, so 16 bytes instead
    // of 15.
    const int stride = ((w * bits + 31) / 32) * 4;
    const int colours = bits == 8 ? paletteSize : 0;
    QByteArray dib(40 + colours * 4 + stride * h, '\0');
    put32(dib, 0, 40);
    put32(dib, 4, w);
    put32(dib, 8, h);
    put16(dib, 12, 1);
    put16(dib, 14, qint16(bits));
    put32(dib, 20, stride * h);
    // A colour count of 0 means the full 256 entries at 8 bits, so only other table sizes are
    // written out.
    put32(dib, 32, bits == 8 && paletteSize != 256 ? paletteSize : 0);
    QList<QRgb> palette;
    char* pixels = dib.data() + 40 + colours * 4;
    for (int y = 0; y < h; ++y) {
        char* row = pixels + (h - 1 - y) * stride; // bottom-up
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            if (bits == 8) {
                // Colours get their index in order of first appearance; the table itself is filled
                // after the loop.
                qsizetype index = palette.indexOf(c);
                if (index < 0) {
                    index = palette.size();
                    palette.append(c);
                }
                row[x] = char(index);
            } else {
                char* p = row + x * (bits / 8);
                p[0] = char(qBlue(c));
                p[1] = char(qGreen(c));
                p[2] = char(qRed(c));
            }
        }
    }
    // The second bound keeps the writes inside the colour table, since the pixels may use more
    // colours than it has entries.
    for (qsizetype i = 0; i < palette.size() && i < colours; ++i) {
        char* p = dib.data() + 40 + i * 4;
        p[0] = char(qBlue(palette[i]));
        p[1] = char(qGreen(palette[i]));
        p[2] = char(qRed(palette[i]));
    }
    return dib;
}

QByteArray makePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace dwgfixture
