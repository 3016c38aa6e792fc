#pragma once
// The renderer: draws the prepared drawing (lines, circles, arcs, then texts,
// each in array order) onto a canvas for one view, with a layer filter,
// colour modes, cull tests that skip what lies outside the visible window,
// and a coarse mode for dragging.
#include "dxf/store.h"
#include "platform/canvas.h"

#include <QPoint>
#include <QString>

#include <cstddef>

namespace dxf {

// The RGB complement of a colour.
TColor InvertColor(TColor C);

// The colour a record of pen colour P is drawn in on background B:
// mode 1 the inverted background for everything; mode 2 every colour
// inverted; other modes the record's own colour. A colour equal to the
// background is drawn in the inverted background in modes 0 and 2 alike.
TColor ItemColor(int ColorMode, TColor P, TColor B);

// Draws the drawing for the view (Center, DrawWidth, DrawHeight, DispScale,
// PixCenter, WidthPx x HeightPx) and returns how many records were drawn.
// A non-empty LayerName that names a layer draws that layer alone, hidden or
// not and without culling. NoCull skips the cull tests; Coarse draws every
// second line, circle and arc and no texts. Arcs whose start exceeds their
// end get their end raised by 360 in the store.
int DrawDxf(DxfStore& s, const QString& LayerName, const TAcadPoint& Center, TColor BackColor,
            double DrawWidth, double DrawHeight, int PenWidth, platform::Canvas& Canvas,
            QPoint PixCenter, int WidthPx, int HeightPx, double DispScale, int ColorMode,
            bool NoCull, bool Coarse);

// How DrawDxf uses the machine: the calling thread alone, or more. With a
// copying pen, the lines, circles and arcs are cut into parts drawn at once
// by the calling thread and helper threads (one per further core) on layers
// laid over the canvas in order, and the texts drawn last; with other pen
// modes a second thread works out the canvas calls while the calling thread
// makes them on the canvas. The pixels are the same either way. More threads
// pay for large drawings only: Large uses them for those and the calling
// thread alone for the others.
enum class DrawThreads { Calling, Two, Large };

int DrawDxf(DxfStore& s, const QString& LayerName, const TAcadPoint& Center, TColor BackColor,
            double DrawWidth, double DrawHeight, int PenWidth, platform::Canvas& Canvas,
            QPoint PixCenter, int WidthPx, int HeightPx, double DispScale, int ColorMode,
            bool NoCull, bool Coarse, DrawThreads Threads);

// Raises the end of every arc whose start exceeds it by 360, as drawing the
// arc does: afterwards drawing writes nothing in the store, so that several
// drawings of it may run at once.
void RaiseArcEnds(DxfStore& s);

// The records the renderer draws from: lines, circles, arcs and texts.
std::size_t DrawableRecords(const DxfStore& s);

// Whether zoomed views of the drawing use its draw index (s.drawIndex):
// drawings large enough for it to pay. The renderer makes the index when a
// zoomed view first wants it; it can also be made beforehand.
bool UsesDrawIndex(const DxfStore& s);

// One line between two view-relative points. Rotation in radians.
void DrawLineItem(platform::Canvas& Canvas, QPoint PixCenter, const TAcadPoint& RelStart,
                  double Unit, const TAcadPoint& RelEnd, double XScale, double YScale,
                  double Rotation, TColor Color, int PenWidth, TPenStyle PenStyle);

// One arc counter-clockwise from StartRad to EndRad about a view-relative
// centre (StartRad = EndRad = 0: the full circle). A radius under half a
// pixel, or a short arc whose ends meet in one pixel, sets the centre pixel.
void DrawArcItem(platform::Canvas& Canvas, QPoint PixCenter, const TAcadPoint& RelCenter,
                 double Unit, double Radius, double StartRad, double EndRad, double XScale,
                 double YScale, double Rotation, TColor Color, int PenWidth, TPenStyle PenStyle);

// The pixel of the point at angle A (radians) and distance D from the
// view-relative point C: ViewToPixel(PolarPoint(C, A, D), PixCenter, U).
QPoint PolarPixel(const TAcadPoint& C, double A, double D, QPoint PixCenter, double U);

// Cull tests against the visible window Min-Max (border included).
bool LineInView(const TAcadLineBlk& line, const TAcadPoint& Min, const TAcadPoint& Max);
bool CircleInView(const TCircleBlk& circle, const TAcadPoint& Min, const TAcadPoint& Max);
bool ArcInView(const TArcBlk& arc, const TAcadPoint& Min, const TAcadPoint& Max);
bool TextInView(const TTextBlk& text, const TAcadPoint& Min, const TAcadPoint& Max);

// Whether the box BoxMin-BoxMax reaches into the window: a side of the one
// crosses a side of the other, or the box encloses the whole window.
bool BoxInView(const TAcadPoint& BoxMin, const TAcadPoint& BoxMax, const TAcadPoint& Min,
               const TAcadPoint& Max);

} // namespace dxf
