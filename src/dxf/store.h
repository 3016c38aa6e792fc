#pragma once
// The drawing store: the records of one parsed drawing and the arrays that
// hold them.
//
// How to use it:
//   - Everything lives in namespace dxf. One DxfStore object holds one
//     drawing; the program keeps the store(s) its windows use, tests make
//     their own. Every engine routine takes the store as its first argument:
//         void ReadDxf(DxfStore& s, ...);   void FlattenEllipses(DxfStore& s, double stepDeg);
//   - The arrays are public std::vectors under their usual names (s.Layers,
//     s.BlockLines, s.DrawLines, ...). size() is the record count; read and
//     write them directly, there is no accessor layer.
//   - Create a record with appendRecord(s.DrawLines): it appends a record
//     that carries the defaults below (member initialisers) and returns a
//     reference to it. Copy records whole when moving them between arrays.
//   - A step that filled arrays ends with cutToCount(vec) (or s.cutToCount()
//     for all), which returns spare capacity. To empty an array: clear() it
//     and cut it, or call emptyArray(vec).
//   - s.forEachArray(f) calls f(name, vector) for every array in a fixed
//     order, for counting, cutting and reporting.
//   - Text fields are QString: names that repeat (layers, linetypes, blocks)
//     share their data, so copying records is cheap.
//   - The fields of the records held by the hundred thousand stand so that
//     no padding falls between them: the texts, small values up to the
//     16-byte boundary of the points, the points, the rest by size.
//   - Fields that no step fills and nothing reads (a layer's comment, line
//     thickness and conversion marks, the per-polyline vertex array) are not
//     kept: every line, arc and text is read, copied and held by the million.
#include "dxf/drawindex.h"

#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace dxf {

using SmallInt = int16_t;
using Integer = int32_t;
using TColor = uint32_t; // 0x00BBGGRR

// A 3-D point in drawing units, in extended precision.
struct TAcadPoint {
    long double X = 0;
    long double Y = 0;
    long double Z = 0;
};

// The extrusion direction that entities have unless they say otherwise.
inline constexpr TAcadPoint kDefaultExtrusion{0, 0, 1};

enum TPenStyle : int32_t {
    psSolid = 0,
    psDash = 1,
    psDot = 2,
    psDashDot = 3,
    psDashDotDot = 4,
};

// ACI colour numbers with a meaning of their own.
inline constexpr SmallInt kColorByBlock = 0;
inline constexpr SmallInt kColorByLayer = 256;

// One LAYER table entry.
struct TLayer {
    QString Name;
    SmallInt color = 7;          // negative: the layer is off
    SmallInt code70 = 0;         // bit 1: frozen
    QString ltype = QStringLiteral("CONTINUOUS");
    bool visible = true;
};

// One VIEW table entry.
struct TViewTbl {
    QString name;
    TAcadPoint center;
    double height = 0;
    double width = 0;
    SmallInt code70 = 0;
};

// LINE, and every line that flattening and expansion produce.
struct TAcadLineBlk {
    QString bname;
    QString layer = QStringLiteral("0");
    QString ltype = QStringLiteral("BYLAYER");
    TColor PenColor = 0;
    SmallInt color = kColorByLayer;
    SmallInt code67 = 0;
    TAcadPoint st;
    TAcadPoint ed;
    TAcadPoint code210 = kDefaultExtrusion;
    TPenStyle PenStyle = psSolid;
    Integer layindex = 0;
    SmallInt code60 = 0;
};

// CIRCLE.
struct TCircleBlk {
    QString bname;
    QString layer = QStringLiteral("0");
    QString ltype = QStringLiteral("BYLAYER");
    TAcadPoint center;
    TAcadPoint code210 = kDefaultExtrusion;
    double hankei = 0;           // radius
    TColor PenColor = 0;
    TPenStyle PenStyle = psSolid;
    Integer layindex = 0;
    SmallInt color = kColorByLayer;
    SmallInt code67 = 0;         // -1: replaced by lines
    SmallInt code60 = 0;
};

// ARC; angles in degrees, counter-clockwise from the X axis.
struct TArcBlk {
    QString bname;
    QString layer = QStringLiteral("0");
    QString ltype = QStringLiteral("BYLAYER");
    TAcadPoint center;
    TAcadPoint code210 = kDefaultExtrusion;
    double hankei = 0;
    double st = 0;
    double ed = 0;
    TColor PenColor = 0;
    TPenStyle PenStyle = psSolid;
    Integer layindex = 0;
    SmallInt color = kColorByLayer;
    SmallInt code67 = 0;         // -1: replaced by lines
    SmallInt code60 = 0;
};

// INSERT: a block reference.
struct TInsertBlk {
    QString name;                // referenced block
    QString layer = QStringLiteral("0");
    QString ltype = QStringLiteral("BYLAYER");
    TAcadPoint base;
    TAcadPoint scale{1, 1, 1};
    SmallInt color = kColorByLayer;
    double rotate = 0;           // degrees
    SmallInt code66 = 0;
    TColor PenColor = 0;
    TPenStyle PenStyle = psSolid;
    SmallInt code67 = 0;
    TAcadPoint code210 = kDefaultExtrusion;
    Integer layindex = 0;
    QString dimBlkName;          // inside a block: the containing block
    SmallInt code60 = 0;
};

// One polyline vertex.
struct TLwpVer {
    TAcadPoint code10;
    double code42 = 0;           // bulge of the segment starting here
    Integer ihand = 0;           // index of the owning polyline
};

// LWPOLYLINE, and the header of an old-style POLYLINE.
struct TLwpBlk {
    QString bname;
    QString layer = QStringLiteral("0");
    QString ltype = QStringLiteral("BYLAYER");
    double code38 = 0;           // elevation
    TAcadPoint code210 = kDefaultExtrusion;
    Integer ihand = 0;           // own index in its array
    TColor PenColor = 0;
    TPenStyle PenStyle = psSolid;
    Integer layindex = 0;
    SmallInt color = kColorByLayer;
    SmallInt code67 = 0;
    SmallInt code70 = 0;         // bit 1: closed
    SmallInt code71 = 0;
    SmallInt code72 = 0;
    SmallInt code73 = 0;
    SmallInt code74 = 0;
    SmallInt code60 = 0;
};

// TEXT, ATTRIB and MTEXT.
struct TTextBlk {
    QString bname;
    QString layer;
    QString str;
    TColor PenColor = 0;
    SmallInt color = kColorByLayer;
    SmallInt code72 = 0;
    TAcadPoint pt10;
    TAcadPoint pt11;
    TAcadPoint code210 = kDefaultExtrusion;
    double code40 = 0;
    double code41 = 1.0;
    double code44 = 1.0;
    double code50 = 0;
    Integer layindex = 0;
    SmallInt code73 = 0;
    SmallInt code70 = 0;
    SmallInt code71 = 0;
    SmallInt code67 = 0;
    SmallInt code60 = 0;
    bool mtflag = false;
    bool atflag = false;
};

// 3DFACE.
struct TFaceBlk {
    QString bname;
    QString layer = QStringLiteral("0");
    QString ltype = QStringLiteral("BYLAYER");
    SmallInt color = kColorByLayer;
    std::array<TAcadPoint, 4> pt{};
    TColor PenColor = 0;
    TPenStyle PenStyle = psSolid;
    SmallInt code67 = 0;
    SmallInt code70 = 0;         // invisible-edge flags
    SmallInt count = 3;          // 4 once group 13 is read
    Integer layindex = 0;
    SmallInt code60 = 0;
};

// ELLIPSE; parameters in radians.
struct TEllipseBlk {
    QString bname;
    QString layer = QStringLiteral("0");
    QString ltype = QStringLiteral("BYLAYER");
    SmallInt color = kColorByLayer;
    TAcadPoint center;
    TAcadPoint endpoint;         // major axis end, relative to the centre
    double henpei = 0;           // minor / major axis ratio
    double kaisi = 0;            // start parameter
    double owari = 0;            // end parameter
    TAcadPoint code210 = kDefaultExtrusion;
    Integer layindex = 0;
    SmallInt code60 = 0;
};

// SOLID.
struct TSolidBlk {
    QString bname;
    QString layer = QStringLiteral("0");
    QString ltype = QStringLiteral("BYLAYER");
    SmallInt color = kColorByLayer;
    TAcadPoint p1;
    TAcadPoint p2;
    TAcadPoint p3;
    TAcadPoint p4;
    SmallInt code60 = 0;
};

// LEADER; only the first three vertices are kept.
struct TLeaderBlk {
    QString bname;
    QString layer = QStringLiteral("0");
    QString ltype = QStringLiteral("BYLAYER");
    SmallInt color = kColorByLayer;
    double code41 = 0;
    SmallInt code76 = 0;         // vertex count in the file
    TAcadPoint p1;
    TAcadPoint p2;
    TAcadPoint p3;
    SmallInt code60 = 0;
};

// DIMENSION.
struct TDimensionBlk {
    QString bname;
    QString layer = QStringLiteral("0");
    QString ltype = QStringLiteral("BYLAYER");
    SmallInt color = kColorByLayer;
    QString dimblkName;          // block holding the dimension's picture
    TAcadPoint p0;
    TAcadPoint p1;
    TAcadPoint p2;
    TAcadPoint p3;
    TAcadPoint p4;
    TAcadPoint p5;
    TAcadPoint P6;
    SmallInt dimtype = 0;
    double code40 = 0;
    double code50 = 0;           // degrees
    double code51 = 0;           // degrees
    TAcadPoint code210 = kDefaultExtrusion;
    SmallInt code60 = 0;
};

// SPLINE.
struct TSplineBlk {
    QString bname;
    QString layer = QStringLiteral("0");
    QString ltype = QStringLiteral("BYLAYER");
    Integer ihand = 0;
    SmallInt color = kColorByLayer;
    SmallInt code70 = 0;         // bit 8: planar
    SmallInt code71 = 0;         // degree
    SmallInt code72 = 0;         // knot count
    SmallInt code73 = 0;         // control point count
    SmallInt code74 = 0;         // fit point count
    TAcadPoint code210;          // never read: stays the zero vector
    TColor PenColor = 0;
    TPenStyle PenStyle = psSolid;
    Integer layindex = 0;
    std::vector<TAcadPoint> code10Ary; // control points
    std::vector<double> code40Ary;     // knots
    std::vector<double> code41Ary;     // weights
    SmallInt code60 = 0;
};

// One block definition.
struct TBlockBlk {
    QString name;
    QString layer;
    QString ltype;
    TAcadPoint base;
    Integer layindex = 0;
    std::vector<TInsertBlk> InsertAry; // nested references, in file order
    SmallInt code60 = 0;               // not 0: expansion skips the block
};

// Appends a record with its defaults and returns it.
template <class T>
T& appendRecord(std::vector<T>& array)
{
    return array.emplace_back();
}

// Gives back the spare capacity of an array once a step is done with it.
template <class T>
void cutToCount(std::vector<T>& array)
{
    array.shrink_to_fit();
}

// Empties an array and frees its memory.
template <class T>
void emptyArray(std::vector<T>& array)
{
    std::vector<T>().swap(array);
}

// Name to index of the first layer of that name, for one store's Layers. It
// follows the array by itself as layers are appended or the array shrinks; a
// layer that may have been looked up already is renamed through
// RenameLayer (dxf/layers.h), which tells the table. Lookups are exact and
// case-sensitive; each takes constant time.
class LayerNames {
public:
    // Index of the first layer named name, -1 when there is none.
    int find(const std::vector<TLayer>& layers, const QString& name) const;
    // The layer at index was called oldName and has its new Name already.
    void renamed(const std::vector<TLayer>& layers, size_t index, const QString& oldName);

private:
    void catchUp(const std::vector<TLayer>& layers) const;
    void reset() const;
    int lookUp(const std::vector<TLayer>& layers, const QString& name) const;

    // Recent answers by the address of the name's characters: the records of
    // a drawing share one copy of each layer name, so most lookups end here
    // without hashing the name. An entry holds its name, so that address is
    // never reused for other characters while the entry stands; entries of
    // an older generation are not answers: the generation moves on whenever
    // the table changes.
    struct Recent {
        QString name;
        int index = -1;
        uint32_t generation = 0;
    };
    static constexpr size_t kRecent = 256;
    void forgetRecent() const;

    mutable QHash<QString, int> first_;
    mutable size_t indexed_ = 0; // Layers[0, indexed_) are in first_
    mutable QString lastName_;   // Name of Layers[indexed_ - 1] when indexed
    mutable std::array<Recent, kRecent> recent_;
    mutable uint32_t generation_ = 1; // that of the entries that are answers
};

// One parsed drawing.
class DxfStore {
public:
    std::vector<TLayer> Layers;
    LayerNames layerNames;       // name lookups into Layers
    std::vector<TViewTbl> Views;
    std::vector<TBlockBlk> Blocks;

    std::vector<TAcadLineBlk> BlockLines;
    std::vector<TCircleBlk> BlockCircles;
    std::vector<TArcBlk> BlockArcs;
    std::vector<TTextBlk> BlockTexts;
    std::vector<TLwpBlk> BlockLwPolys;
    std::vector<TLwpVer> BlockLwVerts;
    std::vector<TSolidBlk> BlockSolids;
    std::vector<TEllipseBlk> BlockEllipses;

    std::vector<TAcadLineBlk> DrawLines;
    std::vector<TCircleBlk> DrawCircles;
    std::vector<TArcBlk> DrawArcs;
    std::vector<TTextBlk> DrawTexts;
    std::vector<TLwpBlk> DrawLwPolys;
    std::vector<TLwpVer> DrawLwVerts;
    std::vector<TSolidBlk> DrawSolids;
    std::vector<TEllipseBlk> DrawEllipses;
    std::vector<TFaceBlk> DrawFaces;
    std::vector<TLeaderBlk> DrawLeaders;
    std::vector<TSplineBlk> DrawSplines;
    std::vector<TDimensionBlk> DrawDimensions;
    std::vector<TInsertBlk> DrawInserts;
    std::vector<TInsertBlk> NestedInserts;

    QString DwgCodePage;         // $DWGCODEPAGE as read; nothing decodes by it
    TAcadPoint ExtMin;           // extents of the prepared drawing
    TAcadPoint ExtMax;
    DrawIndex drawIndex;         // the renderer's, made when a zoomed view wants it

    // Calls f(name, array) for every array, in the order declared above.
    template <class F>
    void forEachArray(F&& f)
    {
        f("Layers", Layers);
        f("Views", Views);
        f("Blocks", Blocks);
        f("BlockLines", BlockLines);
        f("BlockCircles", BlockCircles);
        f("BlockArcs", BlockArcs);
        f("BlockTexts", BlockTexts);
        f("BlockLwPolys", BlockLwPolys);
        f("BlockLwVerts", BlockLwVerts);
        f("BlockSolids", BlockSolids);
        f("BlockEllipses", BlockEllipses);
        f("DrawLines", DrawLines);
        f("DrawCircles", DrawCircles);
        f("DrawArcs", DrawArcs);
        f("DrawTexts", DrawTexts);
        f("DrawLwPolys", DrawLwPolys);
        f("DrawLwVerts", DrawLwVerts);
        f("DrawSolids", DrawSolids);
        f("DrawEllipses", DrawEllipses);
        f("DrawFaces", DrawFaces);
        f("DrawLeaders", DrawLeaders);
        f("DrawSplines", DrawSplines);
        f("DrawDimensions", DrawDimensions);
        f("DrawInserts", DrawInserts);
        f("NestedInserts", NestedInserts);
    }

    // Empties every array and DwgCodePage (the extents stay).
    void clear()
    {
        forEachArray([](const char*, auto& array) { emptyArray(array); });
        layerNames = {};
        drawIndex.clear();
        DwgCodePage.clear();
    }

    // Gives back the spare capacity of every array.
    void cutToCount()
    {
        forEachArray([](const char*, auto& array) { dxf::cutToCount(array); });
    }
};

} // namespace dxf
