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

// The most pixels a preview embedded in a drawing may have (2048 x 2048;
// real previews are a few hundred pixels across).
inline constexpr qint64 kMaxPreviewPixels = 2048LL * 2048;

// The most pixels of a picture file beside a drawing (4096 x 4096).
inline constexpr qint64 kMaxPicturePixels = 4096LL * 4096;

// Decodes one picture of the given format ("BMP", "PNG") from device, the
// format taken as given rather than guessed from the content. False when it
// does not decode or its header announces more than maxPixels pixels.
bool decodeImage(QIODevice& device, const char* format, QImage& image, qint64 maxPixels);

// True when dib (information header, colour table, pixels) is long enough
// for the pixels its header announces; compressed bitmaps pass unchecked.
bool dibHoldsItsPixels(QByteArrayView dib);

// The pixel-data offset of a bitmap file made of a 14-byte file header
// followed by dib (a device-independent bitmap: information header, colour
// table or masks, pixels): 14 + header size + colour table bytes. 1078 for
// the usual 8-bit preview with a full 256-entry palette.
quint32 bitmapPixelOffset(QByteArrayView dib);

} // namespace preview
