#include "dxf/reader.h"

#include "dxf/layers.h"
#include "dxf/linescanner.h"
#include "dxf/numbers.h"
#include "dxf/progress.h"
#include "dxf/staging.h"
#include "dxf/textdecode.h"
#include "dxf/textvalues.h"
#include "platform/reportsink.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdint>

namespace dxf {

namespace {

const QString kReportTitle = QStringLiteral("DxfReport");

// The group that starts the embedded object of an entity ("Embedded Object").
constexpr int kEmbeddedObjectCode = 101;

// Thrown when a value does not convert; ends the pass with a report.
struct PairError {};

enum class Kind : uint8_t {
    None, Line, Circle, Arc, LwPoly, Poly, Text, Insert, Face, Ellipse, Solid, Leader, Spline,
    Dimension,
};

// Axis of a coordinate group: 10-18 X, 20-28 Y, 30-38 Z, 210 X, 220 Y, 230 Z.
void setAxis(TAcadPoint& p, int code, long double v)
{
    switch (code / 10 % 10) {
    case 1: p.X = v; break;
    case 2: p.Y = v; break;
    default: p.Z = v; break;
    }
}

class ReaderPass {
public:
    ReaderPass(DxfStore& s, const QByteArray& encoding)
        : s_(s), decoder_(encoding), names_(decoder_, false), ltypes_(decoder_, true)
    {
    }

    // One group pair; throws PairError when a value does not convert.
    void handle(int code, std::string_view value);
    // The end of the pass: default layer, cut, escapes; the version found.
    QString finish();

    QString decode(std::string_view bytes) { return decoder_.decode(bytes); }

private:
    bool is(int code, std::string_view value) const { return code_ == code && value_ == value; }
    bool isCode0(std::string_view value) const { return is(0, value); }

    // Value conversions of the current pair.
    double num() const
    {
        double v = 0;
        if (!parseNumber(value_, v))
            throw PairError{};
        return v;
    }
    // A 16-bit value; larger ones keep their low 16 bits, as flags do.
    SmallInt small() const { return SmallInt(integer()); }
    // A colour number: one beyond the 16-bit range stays on its side of zero
    // (a large positive number is no colour, never a "layer off" one).
    SmallInt colorNumber() const
    {
        return SmallInt(std::clamp<int32_t>(integer(), INT16_MIN, INT16_MAX));
    }
    int32_t integer() const
    {
        int32_t v = 0;
        if (!parseInteger(value_, v))
            throw PairError{};
        return v;
    }
    const QString& name() { return names_.intern(value_); }
    const QString& ltype() { return ltypes_.intern(value_); }
    QString text() { return decoder_.decode(value_); }

    void headerVariables();
    void layerTable();
    void viewTable();
    void openEntity();
    void vertices();
    void structure();
    void blockHeader();
    void create();

    void complete();
    template <class R>
    void resolveColor(R& r);

    // Groups of the open entity, one routine per kind.
    void lineGroup(TAcadLineBlk& r);
    void circleGroup(TCircleBlk& r);
    void arcGroup(TArcBlk& r);
    void lwPolyGroup(TLwpBlk& r);
    void polyHeaderGroup(TLwpBlk& r);
    void textGroup(TTextBlk& r);
    void insertGroup(TInsertBlk& r);
    void faceGroup(TFaceBlk& r);
    void ellipseGroup(TEllipseBlk& r);
    void solidGroup(TSolidBlk& r);
    void leaderGroup(TLeaderBlk& r);
    void splineGroup(TSplineBlk& r);
    void dimensionGroup(TDimensionBlk& r);
    // Groups 10 to 17: a new vertex; 20, 30, 42 set the last vertex.
    void appendVertex(const TLwpBlk& poly, long double z);

    template <class T>
    Staging<T>& family(Staging<T> (&pair)[2]) const
    {
        return pair[openInBlock_];
    }
    Staging<TLwpBlk>& polys() { return family(polys_); }
    Staging<TLwpVer>& verts(bool inBlock) { return verts_[inBlock]; }
    Staging<TTextBlk>& texts() { return family(texts_); }
    TInsertBlk& insertRecord()
    {
        return openInBlock_ ? s_.Blocks[insertBlock_].InsertAry[index_] : drawInserts_[index_];
    }

    DxfStore& s_;
    ValueDecoder decoder_;
    NameInterner names_;
    NameInterner ltypes_;

    // Records are built in chunks and moved into the store once, at the end
    // of the pass: [0] for ENTITIES, [1] for block definitions.
    Staging<TAcadLineBlk> lines_[2];
    Staging<TCircleBlk> circles_[2];
    Staging<TArcBlk> arcs_[2];
    Staging<TTextBlk> texts_[2];
    Staging<TLwpBlk> polys_[2];
    Staging<TLwpVer> verts_[2];
    Staging<TSolidBlk> solids_[2];
    Staging<TEllipseBlk> ellipses_[2];
    Staging<TFaceBlk> faces_;
    Staging<TLeaderBlk> leaders_;
    Staging<TSplineBlk> splines_;
    Staging<TDimensionBlk> dimensions_;
    Staging<TInsertBlk> drawInserts_;

    // The current pair.
    int code_ = 0;
    std::string_view value_;

    // Header variables.
    bool inHeader_ = false;
    bool versionWanted_ = false;
    bool codePageWanted_ = false;
    QString version_;

    // Tables.
    bool tableStarted_ = false;
    bool inLayerTable_ = false;
    bool inLayerEntry_ = false;
    bool inViewTable_ = false;
    bool inViewEntry_ = false;

    // Blocks and entities.
    bool inBlocks_ = false;
    bool inBlockHeader_ = false;
    bool inBlockContent_ = false;
    bool inEntities_ = false;
    QString currentBlockName_;

    // The open entity: its kind, family and index in its array.
    Kind kind_ = Kind::None;
    bool openInBlock_ = false;
    size_t index_ = 0;
    size_t insertBlock_ = 0;   // block whose InsertAry holds an open INSERT
    int leaderVertex_ = -1;
    size_t vertexCount_ = 0;   // vertices of the open LWPOLYLINE so far
    bool inEmbeddedObject_ = false; // after group 101, up to the next code 0

    // POLYLINE vertices: the owning polyline's family and ihand.
    bool inVertices_ = false;
    bool vertexInBlock_ = false;
    Integer vertexOwner_ = 0;
    size_t ownerVertexCount_ = 0;
};

void ReaderPass::handle(int code, std::string_view value)
{
    code_ = code;
    value_ = value;
    headerVariables();
    if (inLayerTable_)
        layerTable();
    if (inViewTable_)
        viewTable();
    if (tableStarted_) {
        if (is(2, "LAYER"))
            inLayerTable_ = true;
        else if (is(2, "VIEW"))
            inViewTable_ = true;
    }
    if (kind_ != Kind::None)
        openEntity();
    if (inVertices_)
        vertices();
    structure();
    if (inBlocks_ && inBlockHeader_)
        blockHeader();
    if ((inBlockContent_ || inEntities_) && code_ == 0)
        create();
    if (inBlocks_ && isCode0("BLOCK")) {
        appendRecord(s_.Blocks);
        inBlockHeader_ = true;
    }
    if (is(2, "BLOCKS") && !inBlocks_) {
        inBlocks_ = true;
        inBlockHeader_ = false;
    }
    if (is(2, "ENTITIES") && !inEntities_)
        inEntities_ = true;
}

void ReaderPass::headerVariables()
{
    if (!inHeader_) {
        if (is(2, "HEADER"))
            inHeader_ = true;
        return;
    }
    if (version_.isEmpty()) {
        if (versionWanted_ && code_ == 1) {
            version_ = text();
            versionWanted_ = false;
        }
        if (is(9, "$ACADVER"))
            versionWanted_ = true;
    }
    if (s_.DwgCodePage.isEmpty()) {
        if (codePageWanted_ && code_ == 3) {
            s_.DwgCodePage = text();
            codePageWanted_ = false;
        }
        if (is(9, "$DWGCODEPAGE"))
            codePageWanted_ = true;
    }
}

void ReaderPass::layerTable()
{
    if (inLayerEntry_) {
        if (code_ == 0) {
            inLayerEntry_ = false;
        } else if (!s_.Layers.empty()) {
            TLayer& layer = s_.Layers.back();
            switch (code_) {
            case 2: RenameLayer(s_, s_.Layers.size() - 1, name()); break;
            case 6: layer.ltype = ltype(); break;
            case 70:
                layer.code70 = small();
                if (layer.code70 & 1)
                    layer.visible = false;
                break;
            case 62:
                layer.color = colorNumber();
                if (layer.color < 0)
                    layer.visible = false;
                break;
            default: break;
            }
        }
    }
    if (isCode0("ENDTAB")) {
        inLayerTable_ = false;
        inLayerEntry_ = false;
        tableStarted_ = false;
    } else if (isCode0("LAYER")) {
        s_.Layers.emplace_back();
        inLayerEntry_ = true;
    }
}

// A view entry ends at the next entity marker and the VIEW table at its
// ENDTAB, so that the tables after it cannot overwrite the last view.
void ReaderPass::viewTable()
{
    if (inViewEntry_) {
        if (code_ == 0) {
            inViewEntry_ = false;
        } else if (!s_.Views.empty()) {
            TViewTbl& view = s_.Views.back();
            switch (code_) {
            case 2: view.name = name(); break;
            case 10: view.center.X = num(); break;
            case 20: view.center.Y = num(); break;
            case 40: view.height = num(); break;
            case 41: view.width = num(); break;
            case 70: view.code70 = small(); break;
            default: break;
            }
        }
    }
    if (isCode0("ENDTAB")) {
        inViewTable_ = false;
        inViewEntry_ = false;
    } else if (isCode0("VIEW")) {
        appendRecord(s_.Views);
        inViewEntry_ = true;
    }
}

void ReaderPass::openEntity()
{
    if (code_ == 0) {
        inEmbeddedObject_ = false;
        complete();
        return;
    }
    // An embedded object (the columns of an MTEXT) repeats groups such as 10,
    // 40 and 70 with meanings of its own: they never reach the entity.
    if (code_ == kEmbeddedObjectCode)
        inEmbeddedObject_ = true;
    if (inEmbeddedObject_)
        return;
    switch (kind_) {
    case Kind::Line: lineGroup(family(lines_)[index_]); break;
    case Kind::Circle: circleGroup(family(circles_)[index_]); break;
    case Kind::Arc: arcGroup(family(arcs_)[index_]); break;
    case Kind::LwPoly: lwPolyGroup(polys()[index_]); break;
    case Kind::Poly: polyHeaderGroup(polys()[index_]); break;
    case Kind::Text: textGroup(texts()[index_]); break;
    case Kind::Insert: insertGroup(insertRecord()); break;
    case Kind::Face: faceGroup(faces_[index_]); break;
    case Kind::Ellipse: ellipseGroup(family(ellipses_)[index_]); break;
    case Kind::Solid: solidGroup(family(solids_)[index_]); break;
    case Kind::Leader: leaderGroup(leaders_[index_]); break;
    case Kind::Spline: splineGroup(splines_[index_]); break;
    case Kind::Dimension: dimensionGroup(dimensions_[index_]); break;
    case Kind::None: break;
    }
}

template <class R>
void ReaderPass::resolveColor(R& r)
{
    if (r.color == kColorByLayer)
        r.color = LayerColor(s_, r.layer);
    if (openInBlock_ && (r.color == kColorByBlock || r.layer == QLatin1String("0")))
        r.color = LayerColor(s_, r.layer);
}

void ReaderPass::complete()
{
    switch (kind_) {
    case Kind::Line: resolveColor(family(lines_)[index_]); break;
    case Kind::Circle: resolveColor(family(circles_)[index_]); break;
    case Kind::Arc: resolveColor(family(arcs_)[index_]); break;
    case Kind::LwPoly: break; // resolved at each vertex
    case Kind::Poly: {
        TLwpBlk& poly = polys()[index_];
        resolveColor(poly);
        if (value_ == "VERTEX") {
            inVertices_ = true;
            vertexInBlock_ = openInBlock_;
            vertexOwner_ = poly.ihand;
            ownerVertexCount_ = 0;
        } else if (value_ == "SEQEND") {
            inVertices_ = false;
        } else {
            return; // the header stays open
        }
        break;
    }
    case Kind::Text: {
        Staging<TTextBlk>& array = texts();
        if (array[index_].str.isEmpty())
            array.pop_back();
        else
            resolveColor(array[index_]);
        break;
    }
    case Kind::Insert: resolveColor(insertRecord()); break;
    case Kind::Face: resolveColor(faces_[index_]); break;
    case Kind::Ellipse: resolveColor(family(ellipses_)[index_]); break;
    case Kind::Solid: resolveColor(family(solids_)[index_]); break;
    case Kind::Leader: resolveColor(leaders_[index_]); break;
    case Kind::Spline: resolveColor(splines_[index_]); break;
    case Kind::Dimension: resolveColor(dimensions_[index_]); break;
    case Kind::None: break;
    }
    kind_ = Kind::None;
}

void ReaderPass::vertices()
{
    if (code_ == 0) {
        if (value_ == "SEQEND")
            inVertices_ = false;
        return;
    }
    Staging<TLwpVer>& array = verts(vertexInBlock_);
    if (code_ == 10) {
        TLwpVer& v = array.emplace_back();
        v.ihand = vertexOwner_;
        v.code10.X = num();
        ++ownerVertexCount_;
        return;
    }
    // Groups before the first vertex have no vertex of this polyline to set.
    if (ownerVertexCount_ == 0)
        return;
    TLwpVer& v = array.back();
    switch (code_) {
    case 20: v.code10.Y = num(); break;
    case 30: v.code10.Z = num(); break;
    case 42: v.code42 = num(); break;
    default: break;
    }
}

void ReaderPass::structure()
{
    if (code_ != 0)
        return;
    if (value_ == "TABLE") {
        tableStarted_ = true;
    } else if (value_ == "ENDBLK") {
        inBlockContent_ = false;
    } else if (value_ == "ENDSEC") {
        inViewEntry_ = false;
        inBlockContent_ = false;
        inEntities_ = false;
        inBlocks_ = false;
    }
}

void ReaderPass::blockHeader()
{
    if (code_ == 0) {
        inBlockHeader_ = false;
        if (value_ != "ENDBLK")
            inBlockContent_ = true;
        return;
    }
    if (s_.Blocks.empty())
        return;
    TBlockBlk& block = s_.Blocks.back();
    switch (code_) {
    case 2:
        block.name = name();
        currentBlockName_ = block.name;
        break;
    case 6: block.ltype = ltype(); break;
    case 8: block.layer = name(); break;
    case 10: case 20: case 30: setAxis(block.base, code_, num()); break;
    default: break;
    }
}

void ReaderPass::create()
{
    // The family of the open entity changes only when a record is made: a
    // POLYLINE header may stay open across a marker that creates nothing.
    const bool inBlock = inBlockContent_;
    auto start = [&](auto& array, Kind kind) -> auto& {
        kind_ = kind;
        openInBlock_ = inBlock;
        index_ = array.size();
        return array.emplace_back();
    };
    auto inBlockName = [&](auto& record) {
        if (inBlock)
            record.bname = currentBlockName_;
    };
    const std::string_view v = value_;
    if (v == "LINE") {
        inBlockName(start(lines_[inBlock], Kind::Line));
    } else if (v == "CIRCLE") {
        inBlockName(start(circles_[inBlock], Kind::Circle));
    } else if (v == "ARC") {
        inBlockName(start(arcs_[inBlock], Kind::Arc));
    } else if (v == "LWPOLYLINE" || v == "POLYLINE") {
        TLwpBlk& poly = start(polys_[inBlock], v == "POLYLINE" ? Kind::Poly : Kind::LwPoly);
        inBlockName(poly);
        poly.ihand = Integer(index_);
        vertexCount_ = 0;
    } else if (v == "TEXT" || v == "ATTRIB" || v == "MTEXT") {
        TTextBlk& t = start(texts_[inBlock], Kind::Text);
        inBlockName(t);
        t.mtflag = v == "MTEXT";
        t.atflag = v == "ATTRIB";
    } else if (v == "INSERT") {
        if (!inBlock) {
            start(drawInserts_, Kind::Insert).dimBlkName = currentBlockName_;
        } else if (!s_.Blocks.empty()) {
            insertBlock_ = s_.Blocks.size() - 1;
            start(s_.Blocks[insertBlock_].InsertAry, Kind::Insert).dimBlkName = currentBlockName_;
        }
    } else if (v == "ELLIPSE") {
        start(ellipses_[inBlock], Kind::Ellipse);
    } else if (v == "SOLID") {
        inBlockName(start(solids_[inBlock], Kind::Solid));
    } else if (inBlock) {
        return; // the kinds below are read only in ENTITIES
    } else if (v == "3DFACE") {
        start(faces_, Kind::Face);
    } else if (v == "LEADER") {
        start(leaders_, Kind::Leader);
        leaderVertex_ = -1;
    } else if (v == "SPLINE") {
        start(splines_, Kind::Spline);
    } else if (v == "DIMENSION") {
        start(dimensions_, Kind::Dimension);
    }
}

void ReaderPass::lineGroup(TAcadLineBlk& r)
{
    switch (code_) {
    case 6: r.ltype = ltype(); break;
    case 8: r.layer = name(); break;
    case 10: case 20: case 30: setAxis(r.st, code_, num()); break;
    case 11: case 21: case 31: setAxis(r.ed, code_, num()); break;
    case 60: r.code60 = small(); break;
    case 62: r.color = colorNumber(); break;
    default: break;
    }
}

void ReaderPass::circleGroup(TCircleBlk& r)
{
    switch (code_) {
    case 6: r.ltype = ltype(); break;
    case 8: r.layer = name(); break;
    case 10: case 20: case 30: setAxis(r.center, code_, num()); break;
    case 40: r.hankei = num(); break;
    case 60: r.code60 = small(); break;
    case 62: r.color = colorNumber(); break;
    case 67: r.code67 = small(); break;
    case 210: case 220: case 230: setAxis(r.code210, code_, num()); break;
    default: break;
    }
}

void ReaderPass::arcGroup(TArcBlk& r)
{
    switch (code_) {
    case 6: r.ltype = ltype(); break;
    case 8: r.layer = name(); break;
    case 10: case 20: case 30: setAxis(r.center, code_, num()); break;
    case 40: r.hankei = num(); break;
    case 50: r.st = num(); break;
    case 51: r.ed = num(); break;
    case 60: r.code60 = small(); break;
    case 62: r.color = colorNumber(); break;
    case 67: r.code67 = small(); break;
    case 210: case 220: case 230: setAxis(r.code210, code_, num()); break;
    default: break;
    }
}

void ReaderPass::lwPolyGroup(TLwpBlk& r)
{
    switch (code_) {
    case 10: {
        resolveColor(r);
        const long double x = num();
        TLwpVer& v = verts(openInBlock_).emplace_back();
        v.ihand = r.ihand;
        v.code10.X = x;
        v.code10.Z = r.code38;
        ++vertexCount_;
        break;
    }
    case 20:
        if (vertexCount_ > 0)
            verts(openInBlock_).back().code10.Y = num();
        break;
    case 42:
        if (vertexCount_ > 0)
            verts(openInBlock_).back().code42 = num();
        break;
    default: polyHeaderGroup(r); break;
    }
}

void ReaderPass::polyHeaderGroup(TLwpBlk& r)
{
    switch (code_) {
    case 6: r.ltype = ltype(); break;
    case 8: r.layer = name(); break;
    case 38: r.code38 = num(); break;
    case 60: r.code60 = small(); break;
    case 62: r.color = colorNumber(); break;
    case 67: r.code67 = small(); break;
    case 70: r.code70 = small(); break;
    case 71: r.code71 = small(); break;
    case 72: r.code72 = small(); break;
    case 73: r.code73 = small(); break;
    case 74: r.code74 = small(); break;
    case 210: case 220: case 230: setAxis(r.code210, code_, num()); break;
    default: break;
    }
}

void ReaderPass::textGroup(TTextBlk& r)
{
    switch (code_) {
    case 1: case 3: r.str += text(); break;
    case 8: r.layer = name(); break;
    case 10: case 20: case 30: setAxis(r.pt10, code_, num()); break;
    case 11: case 21: case 31: setAxis(r.pt11, code_, num()); break;
    case 40: r.code40 = num(); break;
    case 41: r.code41 = num(); break;
    case 44: r.code44 = num(); break;
    case 50: r.code50 = num(); break;
    case 60: r.code60 = small(); break;
    case 62: r.color = colorNumber(); break;
    case 67: r.code67 = small(); break;
    case 70: r.code70 = small(); break;
    case 71: r.code71 = small(); break;
    case 72: r.code72 = small(); break;
    case 73:
        if (!r.atflag)
            r.code73 = small();
        break;
    case 74:
        if (r.atflag)
            r.code73 = small();
        break;
    case 210: case 220: case 230: setAxis(r.code210, code_, num()); break;
    default: break;
    }
}

void ReaderPass::insertGroup(TInsertBlk& r)
{
    switch (code_) {
    case 2: r.name = name(); break;
    case 6: r.ltype = ltype(); break;
    case 8: r.layer = name(); break;
    case 10: case 20: case 30: setAxis(r.base, code_, num()); break;
    case 41: r.scale.X = num(); break;
    case 42: r.scale.Y = num(); break;
    case 43: r.scale.Z = num(); break;
    case 50: r.rotate = num(); break;
    case 60: r.code60 = small(); break;
    case 62: r.color = colorNumber(); break;
    case 66: r.code66 = small(); break;
    case 67: r.code67 = small(); break;
    default: break;
    }
}

void ReaderPass::faceGroup(TFaceBlk& r)
{
    switch (code_) {
    case 6: r.ltype = ltype(); break;
    case 8: r.layer = name(); break;
    case 10: case 11: case 12: case 13:
    case 20: case 21: case 22: case 23:
    case 30: case 31: case 32: case 33:
        setAxis(r.pt[size_t(code_ % 10)], code_, num());
        if (code_ == 13)
            r.count = 4;
        break;
    case 60: r.code60 = small(); break;
    case 62: r.color = colorNumber(); break;
    case 67: r.code67 = small(); break;
    case 70: r.code70 = small(); break;
    default: break;
    }
}

void ReaderPass::ellipseGroup(TEllipseBlk& r)
{
    switch (code_) {
    case 6: r.ltype = ltype(); break;
    case 8: r.layer = name(); break;
    case 10: case 20: case 30: setAxis(r.center, code_, num()); break;
    case 11: case 21: case 31: setAxis(r.endpoint, code_, num()); break;
    case 40: r.henpei = num(); break;
    case 41: r.kaisi = num(); break;
    case 42: r.owari = num(); break;
    case 60: r.code60 = small(); break;
    case 62: r.color = colorNumber(); break;
    case 210: case 220: case 230: setAxis(r.code210, code_, num()); break;
    default: break;
    }
}

void ReaderPass::solidGroup(TSolidBlk& r)
{
    TAcadPoint* corners[4] = {&r.p1, &r.p2, &r.p3, &r.p4};
    switch (code_) {
    case 6: r.ltype = ltype(); break;
    case 8: r.layer = name(); break;
    case 10: case 11: case 12: case 13:
    case 20: case 21: case 22: case 23:
    case 30: case 31: case 32: case 33:
        setAxis(*corners[code_ % 10], code_, num());
        break;
    case 60: r.code60 = small(); break;
    default: break;
    }
}

void ReaderPass::leaderGroup(TLeaderBlk& r)
{
    switch (code_) {
    case 6: r.ltype = ltype(); break;
    case 8: r.layer = name(); break;
    case 41: r.code41 = num(); break;
    case 60: r.code60 = small(); break;
    case 76:
        r.code76 = small();
        leaderVertex_ = 0;
        break;
    case 10: case 20: case 30: {
        // Only the first three vertices are kept; groups before 76 only
        // move the index from -1 to 0.
        if (leaderVertex_ >= r.code76)
            break;
        TAcadPoint* vertex[3] = {&r.p1, &r.p2, &r.p3};
        if (leaderVertex_ >= 0 && leaderVertex_ <= 2)
            setAxis(*vertex[leaderVertex_], code_, num());
        if (code_ == 30)
            ++leaderVertex_;
        break;
    }
    default: break;
    }
}

void ReaderPass::splineGroup(TSplineBlk& r)
{
    switch (code_) {
    case 6: r.ltype = ltype(); break;
    case 8: r.layer = name(); break;
    case 10: {
        TAcadPoint p;
        p.X = num();
        r.code10Ary.push_back(p);
        break;
    }
    case 20: case 30:
        // Before the first control point there is nothing to set.
        if (!r.code10Ary.empty())
            setAxis(r.code10Ary.back(), code_, num());
        break;
    case 40: r.code40Ary.push_back(num()); break;
    case 41: r.code41Ary.push_back(num()); break;
    case 60: r.code60 = small(); break;
    case 70: r.code70 = small(); break;
    case 71: r.code71 = small(); break;
    case 72: r.code72 = small(); break;
    case 73: r.code73 = small(); break;
    case 74: r.code74 = small(); break;
    default: break;
    }
}

void ReaderPass::dimensionGroup(TDimensionBlk& r)
{
    TAcadPoint* points[7] = {&r.p0, &r.p1, &r.p2, &r.p3, &r.p4, &r.p5, &r.P6};
    switch (code_) {
    case 2: r.dimblkName = name(); break;
    case 6: r.ltype = ltype(); break;
    case 8: r.layer = name(); break;
    case 10: case 11: case 12: case 13: case 14: case 15: case 16:
    case 20: case 21: case 22: case 23: case 24: case 25: case 26:
    case 30: case 31: case 32: case 33: case 34: case 35: case 36:
        setAxis(*points[code_ % 10], code_, num());
        break;
    case 40: r.code40 = num(); break;
    case 50: r.code50 = num(); break;
    case 51: r.code51 = num(); break;
    case 60: r.code60 = small(); break;
    case 62: r.color = colorNumber(); break;
    case 70: r.dimtype = small(); break;
    case 210: case 220: case 230: setAxis(r.code210, code_, num()); break;
    default: break;
    }
}

QString ReaderPass::finish()
{
    // A text still open when the pass stops (a pair error, or no pair with
    // code 0 after it) is dropped like at completion when it has no text.
    if (kind_ == Kind::Text && texts()[index_].str.isEmpty())
        texts().pop_back();
    kind_ = Kind::None;
    for (int family = 0; family < 2; ++family) {
        lines_[family].moveInto(family ? s_.BlockLines : s_.DrawLines);
        circles_[family].moveInto(family ? s_.BlockCircles : s_.DrawCircles);
        arcs_[family].moveInto(family ? s_.BlockArcs : s_.DrawArcs);
        texts_[family].moveInto(family ? s_.BlockTexts : s_.DrawTexts);
        polys_[family].moveInto(family ? s_.BlockLwPolys : s_.DrawLwPolys);
        verts_[family].moveInto(family ? s_.BlockLwVerts : s_.DrawLwVerts);
        solids_[family].moveInto(family ? s_.BlockSolids : s_.DrawSolids);
        ellipses_[family].moveInto(family ? s_.BlockEllipses : s_.DrawEllipses);
    }
    faces_.moveInto(s_.DrawFaces);
    leaders_.moveInto(s_.DrawLeaders);
    splines_.moveInto(s_.DrawSplines);
    dimensions_.moveInto(s_.DrawDimensions);
    drawInserts_.moveInto(s_.DrawInserts);

    if (s_.Layers.empty())
        appendRecord(s_.Layers).Name = QStringLiteral("0");
    s_.cutToCount();
    for (TBlockBlk& block : s_.Blocks)
        cutToCount(block.InsertAry);
    if (!s_.BlockTexts.empty())
        DecodeUnicodeEscapes(s_.BlockTexts);
    if (!s_.DrawTexts.empty())
        DecodeUnicodeEscapes(s_.DrawTexts);
    return version_;
}

// Estimated pairs of a file and the progress steps of at most about 50.
class ProgressSteps {
public:
    ProgressSteps(DxfProgress* bar, long long fileSize) : bar_(bar)
    {
        if (!bar_)
            return;
        bar_->setPosition(0);
        bar_->setMaximum(50);
        const long long estimate = fileSize * 65 / 1024;
        step_ = static_cast<unsigned long long>(estimate / 50 + 1);
    }

    void pairRead(unsigned long long pairs)
    {
        if (bar_ && pairs % step_ == 0)
            bar_->setPosition(bar_->position() + 1);
    }

private:
    DxfProgress* bar_;
    unsigned long long step_ = 1;
};

// The pair loop; stops at the first pair that cannot be taken, reports it and
// leaves its lines in resultText.
void readPairs(ReaderPass& pass, LineScanner& lines, DxfProgress* progressBar,
               const QString& fileName, platform::ReportSink* reports, QString& resultText)
{
    ProgressSteps progress(progressBar, lines.fileSize());
    std::string codeText;
    std::string_view line;
    unsigned long long pairs = 0;
    while (lines.next(line)) {
        codeText.assign(trimLine(line));
        std::string_view value;
        if (!lines.next(value))
            value = {};
        value = trimLine(value);
        ++pairs;
        progress.pairRead(pairs);
        try {
            pass.handle(parseGroupCode(codeText), value);
        } catch (const PairError&) {
            const QString codeLine = QString::number(2 * pairs - 1);
            const QString valueLine = QString::number(2 * pairs);
            const QString code = pass.decode(codeText);
            const QString valueText = pass.decode(value);
            platform::reportTo(reports, {kReportTitle,
                                         fileName + u'\n' + codeLine + QStringLiteral(" 行=")
                                             + code + u'\n' + valueLine
                                             + QStringLiteral(" 行=") + valueText});
            resultText = codeLine + u':' + code + u'/' + valueLine + u':' + valueText;
            return;
        }
    }
}

void reportFailure(platform::ReportSink* reports, QString& resultText, const char* result,
                   const QString& message)
{
    resultText = QLatin1String(result);
    platform::reportTo(reports, {kReportTitle, message});
}

} // namespace

void ReadDxf(DxfStore& s, const QString& path, DxfProgress* progressBar,
             platform::ReportSink* reports, QString& resultText, const QByteArray& encoding, QString& acadVer)
{
    resultText.clear();
    acadVer.clear();
    s.clear();
    ReaderPass pass(s, encoding);
    const QFileInfo info(path);
    if (info.exists()) {
        LineScanner lines;
        if (!lines.open(path)) {
            reportFailure(reports, resultText, "busy", QStringLiteral("DXFファイルは使用中です．"));
        } else {
            readPairs(pass, lines, progressBar, info.fileName(), reports, resultText);
            if (resultText.isEmpty() && lines.failed())
                reportFailure(reports, resultText, "error",
                              QStringLiteral("DXFファイル読み込み失敗．"));
        }
    }
    acadVer = pass.finish();
}

void ReadDxfBytes(DxfStore& s, std::string_view bytes, const QString& fileName,
                  platform::ReportSink* reports, QString& resultText, const QByteArray& encoding,
                  QString& acadVer)
{
    resultText.clear();
    acadVer.clear();
    s.clear();
    ReaderPass pass(s, encoding);
    LineScanner lines;
    lines.openMemory(bytes);
    readPairs(pass, lines, nullptr, fileName, reports, resultText);
    acadVer = pass.finish();
}

} // namespace dxf
