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
//     16-byte boundary of the points, the points, the rest by size. The
//     extrusion is held by reference (Extrusion) and the pen style in 16
//     bits, so that a line takes 192 bytes, not 240.
//   - Fields that no step fills and nothing reads (a layer's comment, line
//     thickness and conversion marks, the per-polyline vertex array) are not
//     kept: every line, arc and text is read, copied and held by the million.
#include "dxf/drawindex.h"

#include <QHash>
#include <QString>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <utility>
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

// An extrusion direction (group 210) as records hold it: 8 bytes instead of
// the 48 of a point. Nearly every record carries one of two values, (0, 0, 1)
// as read or the zero vector that preparation gives the records it makes;
// those two are constants that all records point at. Any other value is held
// once on the heap and shared, with a count, by the records copied from the
// one that read it. It reads as the point it holds (const TAcadPoint&), to
// the bit: (-0, 0, 1) is not (0, 0, 1) and is held as read.
class Extrusion {
public:
    // The zero vector.
    constexpr Extrusion() noexcept = default;
    Extrusion(const TAcadPoint& value) : held_(hold(value)) {}
    Extrusion(const Extrusion& other) noexcept : held_(other.held_) { retain(); }
    Extrusion(Extrusion&& other) noexcept : held_(std::exchange(other.held_, &kZero)) {}
    Extrusion& operator=(const Extrusion& other) noexcept
    {
        other.retain();
        release();
        held_ = other.held_;
        return *this;
    }
    Extrusion& operator=(Extrusion&& other) noexcept
    {
        if (this != &other) {
            release();
            held_ = std::exchange(other.held_, &kZero);
        }
        return *this;
    }
    Extrusion& operator=(const TAcadPoint& value) { return *this = Extrusion(value); }
    ~Extrusion() { release(); }

    // (0, 0, 1), without comparing.
    static Extrusion unit() noexcept { return Extrusion(&kUnit); }

    const TAcadPoint& point() const noexcept { return held_->value; }
    operator const TAcadPoint&() const noexcept { return held_->value; }
    // Whether the value is one of the two constants (nothing on the heap).
    bool isShared() const noexcept { return held_ == &kZero || held_ == &kUnit; }

private:
    struct Held {
        TAcadPoint value;
        mutable std::atomic<uint32_t> refs;
    };
    static const Held kZero;
    static const Held kUnit;

    constexpr explicit Extrusion(const Held* held) noexcept : held_(held) {}

    static bool isPlusZero(long double v) { return v == 0 && !std::signbit(v); }
    static const Held* hold(const TAcadPoint& v)
    {
        if (isPlusZero(v.X) && isPlusZero(v.Y)) {
            if (isPlusZero(v.Z))
                return &kZero;
            if (v.Z == 1)
                return &kUnit;
        }
        return new Held{v, 1};
    }
    void retain() const noexcept
    {
        if (!isShared())
            held_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept
    {
        if (!isShared() && held_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete held_;
    }

    const Held* held_ = &kZero;
};

inline constexpr Extrusion::Held Extrusion::kZero{{0, 0, 0}, 0};
inline constexpr Extrusion::Held Extrusion::kUnit{{0, 0, 1}, 0};

// Values 0 to 4; 16 bits, so that a line record holds no padding.
enum TPenStyle : int16_t {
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
    Extrusion code210 = Extrusion::unit();
    Integer layindex = 0;
    TPenStyle PenStyle = psSolid;
    SmallInt code60 = 0;
};

// CIRCLE.
struct TCircleBlk {
    QString bname;
    QString layer = QStringLiteral("0");
    QString ltype = QStringLiteral("BYLAYER");
    Extrusion code210 = Extrusion::unit();
    TAcadPoint center;
    double hankei = 0;           // radius
    TColor PenColor = 0;
    Integer layindex = 0;
    TPenStyle PenStyle = psSolid;
    SmallInt color = kColorByLayer;
    SmallInt code67 = 0;         // -1: replaced by lines
    SmallInt code60 = 0;
};

// ARC; angles in degrees, counter-clockwise from the X axis.
struct TArcBlk {
    QString bname;
    QString layer = QStringLiteral("0");
    QString ltype = QStringLiteral("BYLAYER");
    Extrusion code210 = Extrusion::unit();
    TAcadPoint center;
    double hankei = 0;
    double st = 0;
    double ed = 0;
    TColor PenColor = 0;
    Integer layindex = 0;
    TPenStyle PenStyle = psSolid;
    SmallInt color = kColorByLayer;
    SmallInt code67 = 0;         // -1: replaced by lines
    SmallInt code60 = 0;
};

// INSERT: a block reference.
struct TInsertBlk {
    QString name;                // referenced block
    QString layer = QStringLiteral("0");
    QString ltype = QStringLiteral("BYLAYER");
    Extrusion code210 = Extrusion::unit();
    TAcadPoint base;
    TAcadPoint scale{1, 1, 1};
    double rotate = 0;           // degrees
    QString dimBlkName;          // inside a block: the containing block
    TColor PenColor = 0;
    Integer layindex = 0;
    TPenStyle PenStyle = psSolid;
    SmallInt color = kColorByLayer;
    SmallInt code66 = 0;
    SmallInt code67 = 0;
    SmallInt code60 = 0;
};

// The records held by the million, on the usual 64-bit targets.
static_assert(sizeof(long double) != 16 || sizeof(void*) != 8 || sizeof(TAcadLineBlk) == 192);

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
    Extrusion code210 = Extrusion::unit();
    double code38 = 0;           // elevation
    Integer ihand = 0;           // own index in its array
    TColor PenColor = 0;
    Integer layindex = 0;
    TPenStyle PenStyle = psSolid;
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
    Extrusion code210 = Extrusion::unit();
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
    Extrusion code210 = Extrusion::unit();
    TAcadPoint center;
    TAcadPoint endpoint;         // major axis end, relative to the centre
    double henpei = 0;           // minor / major axis ratio
    double kaisi = 0;            // start parameter
    double owari = 0;            // end parameter
    Integer layindex = 0;
    SmallInt color = kColorByLayer;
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
    QString dimblkName;          // block holding the dimension's picture
    Extrusion code210 = Extrusion::unit();
    TAcadPoint p0;
    TAcadPoint p1;
    TAcadPoint p2;
    TAcadPoint p3;
    TAcadPoint p4;
    TAcadPoint p5;
    TAcadPoint P6;
    double code40 = 0;
    double code50 = 0;           // degrees
    double code51 = 0;           // degrees
    SmallInt color = kColorByLayer;
    SmallInt dimtype = 0;
    SmallInt code60 = 0;
};

// SPLINE.
struct TSplineBlk {
    QString bname;
    QString layer = QStringLiteral("0");
    QString ltype = QStringLiteral("BYLAYER");
    Extrusion code210;           // never read: stays the zero vector
    Integer ihand = 0;
    TColor PenColor = 0;
    Integer layindex = 0;
    TPenStyle PenStyle = psSolid;
    SmallInt color = kColorByLayer;
    SmallInt code70 = 0;         // bit 8: planar
    SmallInt code71 = 0;         // degree
    SmallInt code72 = 0;         // knot count
    SmallInt code73 = 0;         // control point count
    SmallInt code74 = 0;         // fit point count
    SmallInt code60 = 0;
    std::vector<TAcadPoint> code10Ary; // control points
    std::vector<double> code40Ary;     // knots
    std::vector<double> code41Ary;     // weights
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
