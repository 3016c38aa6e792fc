#pragma once
// The DXF thumbnail builder: a DXF file loaded into the drawing store and the
// whole drawing rendered white on black into an 8-bit bitmap, saved as an
// 8-bit BMP file. The conversion commands, the benchmarks and tessaline-tool
// call these plain routines.
#include "dxf/loaddrawing.h"
#include "dxf/store.h"

#include <QImage>
#include <QString>

namespace platform {
class ReportSink;
}

namespace library {

// Zoom of a whole-drawing picture: the drawing fills 95 % of the bitmap in
// its limiting direction.
inline constexpr double kWholeDrawingScale = 0.95;

// Seconds spent in each step of turning a DXF file into a picture: loading
// and preparing (dxf::loadDrawing), then drawing.
struct DxfRenderTimes : dxf::DrawingLoadTimes {
    double drawSeconds = 0;
};

// Clears picture (32 bits per pixel) black and draws the whole prepared
// drawing fitted into it, centred on its extents, without culling. Returns
// the number of records drawn.
int drawWholeDrawing(dxf::DxfStore& store, QImage& picture, int colorMode,
                     const QString& layerName = {});

// The 8-bit bitmap of a black-and-white picture: a 256-entry grey palette,
// each pixel the grey level of the picture's pixel.
QImage toGrayBitmap8(const QImage& picture);

// True when a drawing that was read holds nothing to draw (an empty file, a
// text file named ".dxf"): such a drawing has no picture.
bool drawsNothing(const dxf::DxfStore& store);

// Draws the prepared drawing in store white on black into resbmp at
// resbmp's size, as an 8-bit palettised image. False (resbmp unchanged) when
// resbmp has no pixels or drawing fails.
bool drawDxfImage(dxf::DxfStore& store, QImage& resbmp);

// Loads the DXF file and draws it into resbmp as drawDxfImage does. False
// (resbmp unchanged) when the file cannot be loaded, the reader reports an
// error, resbmp has no pixels, or any step fails. Reports as dxf::loadDrawing. The store keeps the drawing afterwards.
bool makeDxfImage(dxf::DxfStore& store, const QString& dxfName, QImage& resbmp,
                  platform::ReportSink* reports);

// Writes an 8-bit BMP file whole or not at all (a temporary file beside it,
// renamed over it).
bool saveBitmap8(const QImage& bitmap, const QString& fileName);

} // namespace library
