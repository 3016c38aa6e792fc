#pragma once
// Small hand-made DWG files: a version tag, the image seeker and a preview
// directory whose second entry holds a bitmap or PNG. Nothing else of the
// format is there, because the preview reader reads nothing else.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace dwgfixture {

struct Entry {
    quint8 code = 2;       // 2 BMP, 6 PNG, anything else: no preview
    QByteArray data;       // the entry's data
    qint32 startShift = 0; // added to the true start (to point it elsewhere)
    qint32 sizeShift = 0;  // added to the true size
};

// A file with version tag tag (6 bytes, e.g. "AC1015") and the preview
// directory at seeker (at least 17).
QByteArray makeDwg(const QByteArray& tag, const Entry& second, qint32 seeker = 0x80);

// A device-independent bitmap (information header, colour table, pixels) of
// image in the given depth: 8 (with a colour table of paletteSize entries),
// 24 or 32 bits.
QByteArray makeDib(const QImage& image, int bits, int paletteSize = 256);

// The PNG stream of image.
QByteArray makePng(const QImage& image);

// Writes bytes to path; false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);

} // namespace dwgfixture
