#pragma once
// What the viewer computes about its view without the window: the view unit
// it maps with, the wheel zoom about the cursor, the gesture a mouse release
// stands for and the view that gesture leads to, and its status texts.
#include "dxf/store.h"

#include <QString>
#include <Qt>

namespace viewer {

// The part of a view that zoom and pan change: the world point at the image
// centre and the world width and height fitted into the image.
struct ViewFields {
    dxf::TAcadPoint center;
    double width = 0;
    double height = 0;
};

// World units per pixel: max(width / widthPx, height / heightPx) / dispScale,
// and 1 / dispScale when width or height is not positive. An image without
// pixels counts as one pixel wide and high.
double ViewerUnit(const ViewFields& view, int widthPx, int heightPx, double dispScale);

// The world point under pixel (px, py) of an image of widthPx x heightPx.
dxf::TAcadPoint ViewerPixelToWorld(const ViewFields& view, int px, int py, int widthPx,
                                   int heightPx, double dispScale);

// Zoom factors of one wheel step: the wheel turned down shows twice as much.
inline constexpr double kWheelOutFactor = 2.0;
inline constexpr double kWheelInFactor = 0.5;

// The view scaled by factor about the world point C, which stays where it is
// on the image.
ViewFields ZoomAbout(const ViewFields& view, const dxf::TAcadPoint& C, double factor);

// Whether a view can be shown and mapped back: finite, and either the zero
// view or a width and height between the smallest and largest sizes that
// still map pixels to distinct, finite world points.
bool ViewUsable(const ViewFields& view);

// What a mouse release without Shift does.
enum class ReleaseGesture {
    Pan,        // middle button: the drawing follows the drag
    WindowZoom, // dragged right and down: the band becomes the view
    Extents,    // right and up: the whole drawing
    ZoomOut,    // left and up: twice as much around the same centre
    Back,       // left and down: the previous view
    Recentre,   // a click, or a drag of 10 pixels or less in X or in Y
};

// A drag counts as a gesture only beyond this many pixels in both X and Y.
inline constexpr int kGestureThreshold = 10;

ReleaseGesture ClassifyRelease(Qt::MouseButton button, int dx, int dy);

// Whether the gesture saves the current view as the previous one first.
bool GestureSavesView(ReleaseGesture gesture);

// The view after a release: D and U are the world points of the press and
// release pixels in the view before, extMin / extMax the drawing's extents,
// previous the one saved view.
ViewFields ViewAfterRelease(ReleaseGesture gesture, const ViewFields& view,
                            const dxf::TAcadPoint& D, const dxf::TAcadPoint& U,
                            const dxf::TAcadPoint& extMin, const dxf::TAcadPoint& extMax,
                            const ViewFields& previous);

// The view fitted to extents (centre their midpoint, Z 0).
ViewFields ExtentsView(const dxf::TAcadPoint& extMin, const dxf::TAcadPoint& extMax);

// The centre of a pan preview: the centre moved by the drag from `from` to `to`
// (world points of the two pixels).
dxf::TAcadPoint PannedCenter(const dxf::TAcadPoint& center, const dxf::TAcadPoint& from,
                             const dxf::TAcadPoint& to);

// Status texts.
QString LoadStatusText(double width, double height, double seconds);
QString ViewerCaption(const QString& fileName, double width, double height);
QString SizeStatusText(double width, double height);
QString PointerStatusText(double width, double height, double x, double y);

} // namespace viewer
