#pragma once
// Flattening: turns polylines, ellipses, faces, leaders, solids and splines,
// and circles, arcs, lines and texts lying in an object coordinate system,
// into the four kinds the renderer draws (lines, circles, arcs, texts) in
// world coordinates. Each step reads one array of the store and appends to
// its targets; the loading sequence empties the sources afterwards.
//
// Produced records carry only the fields a step names (layer, linetype and
// colour always; bname, code67 and code210 where the step copies them) and
// the points; every other field is zero, the extrusion included.
#include "dxf/store.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace dxf {

// Target arrays grow with room for at least this many more records, and by
// their own size once they are large, so that long runs of appends stay
// linear. The spare room is given back once, when preparation ends.
inline constexpr std::size_t kGrowthChunk = 1000;
inline constexpr std::size_t kSmallGrowthChunk = 250; // solids and splines

// Makes room for `count` more records (a step that knows how many it will add).
template <class T>
void makeRoom(std::vector<T>& array, std::size_t count)
{
    if (array.capacity() - array.size() < count)
        array.reserve(array.size() + count);
}

// Appends a default record; a full array first grows by `chunk` records, or
// by its own size once that is larger.
template <class T>
T& appendInChunks(std::vector<T>& array, std::size_t chunk)
{
    if (array.size() == array.capacity())
        array.reserve(array.size() + std::max(chunk, array.size()));
    return array.emplace_back();
}

// Appends a copy of record (or record itself, moved), growing as above.
template <class T, class Record>
T& appendInChunks(std::vector<T>& array, std::size_t chunk, Record&& record)
{
    if (array.size() == array.capacity())
        array.reserve(array.size() + std::max(chunk, array.size()));
    return array.emplace_back(std::forward<Record>(record));
}

// Records that steps would append, counted without appending them, so that
// a preparation can enlarge each target array once, to exactly what it will
// hold.
struct PreparedCounts {
    std::size_t lines = 0;
    std::size_t arcs = 0;
};

// What FlattenDrawPolylines, FlattenEllipses(StepDeg), FlattenArcs(false,
// StepDeg) and FlattenCircles(false, StepDeg), run in that order, append to
// DrawLines and DrawArcs.
PreparedCounts CountCurveRecords(const DxfStore& s, double StepDeg);
// The two parts of it, which read different arrays: what FlattenDrawPolylines
// appends (with the lines FlattenArcs makes of its arcs), and what the other
// three steps append for the ellipses, arcs and circles the store holds.
PreparedCounts CountPolylineRecords(const DxfStore& s, double StepDeg);
PreparedCounts CountReadCurveRecords(const DxfStore& s, double StepDeg);
// What FlattenFaces, FlattenLeaders, FlattenSolids and FlattenSplines append
// to DrawLines.
std::size_t CountOutlineLines(const DxfStore& s);

// Where the lines that a step makes stand: as made, in the object coordinate
// system of their extrusion (LinesToWorld takes them to the world later), or
// taken to world coordinates as they are made, to the same bits as
// LinesToWorld would give them (a load that takes the lines read to the world
// first then visits each line once).
enum class MadeLines { AsMade, InWorld };

// Block polylines into BlockLines and BlockArcs (every bulge an arc).
void FlattenBlockPolylines(DxfStore& s);
// Drawing polylines and polygon meshes into DrawLines and DrawArcs (bulges of
// at most one degree as lines).
void FlattenDrawPolylines(DxfStore& s, MadeLines made = MadeLines::AsMade);
// Ellipses into chains of lines at StepDeg degrees of parameter.
void FlattenEllipses(DxfStore& s, double StepDeg);
// Arcs (all when AllArcs, else those with a non-default extrusion) into
// chains of lines in their own coordinate system; the arc is then hidden
// with code67 = -1.
void FlattenArcs(DxfStore& s, bool AllArcs, double StepDeg, MadeLines made = MadeLines::AsMade);
// Circles, as FlattenArcs.
void FlattenCircles(DxfStore& s, bool AllCircles, double StepDeg,
                    MadeLines made = MadeLines::AsMade);
// Lines and texts with a non-default extrusion taken to world coordinates, in
// place. Not idempotent: exactly once per load.
void LinesToWorld(DxfStore& s);
void TextsToWorld(DxfStore& s);
// Faces as closed outlines, leaders as their first segments, solids as their
// first triangle, planar splines as their control polygon.
void FlattenFaces(DxfStore& s);
void FlattenLeaders(DxfStore& s);
void FlattenSolids(DxfStore& s);
void FlattenSplines(DxfStore& s);

} // namespace dxf
