#pragma once
// Fitting of thumbnail pictures into the grid slots: the picture source of a
// drawing (embedded preview, then .bmp, then .png beside it), the background
// vote, the black/white exchange, the crop to the drawn content, the reduction
// that keeps thin light lines, and the centring. Plain routines on QImage, so
// that they run without the window.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QFontMetrics;

namespace library {

// Fraction of the slot's width and height that a fitted picture may take.
inline constexpr long double kFitFactor = 0.9L;

// The background of a picture: the colour of the corner (top-left, top-right,
// bottom-left, bottom-right) that the most corners share, the earlier corner
// winning a tie. Alpha is ignored.
QRgb cornerBackground(const QImage& picture);

// Exchanges pure black and pure white in every pixel (a 32-bit picture).
void exchangeBlackAndWhite(QImage& picture);

// The scan for drawn content: L, R the leftmost and rightmost content
// columns; Bt the last content row; T the row of the last background pixel
// met before the first content pixel (0 when content lies in row 0).
struct ContentBox {
    int L = 0, T = 0, R = 0, Bt = 0;
    bool found = false;
};
ContentBox contentBox(const QImage& picture, QRgb background);

// Where the picture goes: the source rectangle of the picture, the size it is
// stretched to and the position of the result in the slot.
struct FitPlan {
    QRect source;
    QSize target;
    QPoint at;
};
FitPlan planFit(QSize picture, const ContentBox& box, QSize slot, bool clip);

// Stretches the source rectangle of picture to size, each target pixel the
// bitwise OR of every source pixel that maps onto it (so that thin light lines
// on black survive a reduction). An empty source or size gives an empty image.
QImage stretchOr(const QImage& picture, const QRect& source, QSize size);

// Steps shared by the three sources once the picture is decoded: convert,
// find the background, turn white backgrounds black, crop (when clip), reduce
// and draw centred onto slot.
void fitPictureIntoSlot(QImage picture, QImage& slot, bool clip);

// Fills slot with colour.
void clearSlot(QImage& slot, QRgb colour);

// The aqua cross of a drawing without a usable preview, near the top-left
// corner of slot.
void drawNoPreviewCross(QImage& slot);

// The three picture sources. Each first clears slot (which keeps its size) to
// backColor and returns true when it drew a picture.
bool dwgPreviewToImage(const QString& fileName, QImage& slot, QRgb backColor, bool clip);
bool bmpFileToImage(const QString& fileName, QImage& slot, QRgb backColor, bool clip);
bool pngFileToImage(const QString& fileName, QImage& slot, QRgb backColor, bool clip);

// A DXF drawing rendered whole by our own renderer (white on black, with a
// drawing store of its own, so that it may run on any thread). A file that
// cannot be read leaves the aqua cross of a drawing without a preview.
bool dxfDrawingToImage(const QString& fileName, QImage& slot, QRgb backColor, bool clip);

// The size a DXF drawing is rendered at before it is fitted into slot: the
// size of the bitmaps the conversion commands write, larger for large slots.
QSize dxfRenderSize(QSize slot);

// Which source filled a slot.
enum class SlotPicture { None, Preview, Bmp, Png, Cached, Rendered };

// The picture of the drawing at path in slot (a black background). A DWG
// drawing: the embedded preview, else path's .bmp, else its .png, else its
// picture in the desktop's thumbnail cache (library::ThumbnailCache). A DXF
// drawing ("*.dxf", any letter case): path's .bmp, else its .png, else its
// picture in the cache, else (with renderDxf) the drawing rendered. An empty
// path leaves the slot black.
SlotPicture fillSlotPicture(const QString& path, QImage& slot, bool clip, bool renderDxf = true);

// text shortened from the left with "..." to fit width pixels in metrics.
QString shortenPath(const QString& text, const QFontMetrics& metrics, int width);

} // namespace library
