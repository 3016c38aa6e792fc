#pragma once
// DwgThumbnailUnit: the raster preview that a CAD program stores inside a DWG
// file, found through the fixed-layout image directory and decoded without
// understanding anything else of the DWG format.
#include <QString>

class QIODevice;
class QImage;

namespace preview {

// The preview of the DWG at fileName, decoded into bitmap (which takes the
// preview's own size and format). False when the file cannot be opened or
// read, is older than R14, carries no BMP or PNG preview as the second
// directory entry, or the preview does not decode; bitmap is then unspecified.
bool LoadDwgThumbnail(const QString& fileName, QImage& bitmap);

// The same on an open, readable, random-access device.
bool LoadDwgThumbnail(QIODevice& file, QImage& bitmap);

// Decodes one picture of the given format ("BMP", "PNG") from device, the
// format taken as given rather than guessed from the content.
bool decodeImage(QIODevice& device, const char* format, QImage& image);

// The pixel-data offset of a bitmap file made of a 14-byte file header
// followed by dib (a device-independent bitmap: information header, colour
// table or masks, pixels): 14 + header size + colour table bytes. 1078 for
// the usual 8-bit preview with a full 256-entry palette.
quint32 bitmapPixelOffset(QByteArrayView dib);

} // namespace preview
