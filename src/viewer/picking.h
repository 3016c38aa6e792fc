#pragma once
// Picking and measuring in the viewer: the drawn entity nearest to a world
// point (lines by their perpendicular foot, circles and arcs by their full
// circle, texts by their reference point), and the status reports of a pick.
#include "dxf/store.h"

#include <QString>

namespace viewer {

// Index of the picked record in DrawLines, DrawCircles, DrawArcs or
// DrawTexts; -1 in every other kind. At most one kind is set.
struct PickResult {
    int line = -1;
    int circle = -1;
    int arc = -1;
    int text = -1;

    bool empty() const { return line < 0 && circle < 0 && arc < 0 && text < 0; }
};

// The record nearest to P among the lines, circles, arcs and texts on visible
// layers (a layer missing from Layers counts as visible). Lines, circles,
// arcs and texts are scanned in that order; a tie keeps the earlier one. A
// line counts only where the perpendicular through P meets it.
PickResult PickNearest(const dxf::DxfStore& s, const dxf::TAcadPoint& P);

// Where a text is measured from: its second alignment point when it is
// aligned by one (code72 or code73 not 0), else its insertion point.
dxf::TAcadPoint TextReferencePoint(const dxf::TTextBlk& text);

// Distance from line's start along its normal to the infinite line through
// old; false when the two never meet (parallel normal, degenerate old line)
// or the meeting lies 1e12 or further away.
bool MutualDistance(const dxf::TAcadLineBlk& line, const dxf::TAcadLineBlk& old, double& distance);

// Status reports, every number with three decimals.
QString CircleReport(const dxf::TCircleBlk& circle);
QString ArcReport(const dxf::TArcBlk& arc);
QString TextReport(const dxf::TTextBlk& text);
// The line's length, and its distance from old when MutualDistance has one.
QString LineReport(const dxf::TAcadLineBlk& line, const dxf::TAcadLineBlk& old);

} // namespace viewer
