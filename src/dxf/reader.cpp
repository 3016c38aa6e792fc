#include "dxf/reader.h"
#include "platform/filenames.h"

#include "dxf/layers.h"
#include "dxf/linescanner.h"
#include "dxf/numbers.h"
#include "dxf/progress.h"
#include "dxf/sidejob.h"
#include "dxf/staging.h"
#include "dxf/textdecode.h"
#include "dxf/textvalues.h"
#include "platform/reportsink.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstdint>
#include <atomic>
#include <functional>
#include <type_traits>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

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

void setAxis(Extrusion& e, int code, long double v)
{
    TAcadPoint p = e;
    setAxis(p, code, v);
    e = p;
}

// The group codes of rows that cover a point: X, Y and Z of each point from
// the group `first` to `last` (10 to 12: 10, 20, 30, 11, 21, 31, 12, 22, 32).
std::vector<int> axes(int first, int last)
{
    std::vector<int> codes;
    for (int code = first; code <= last; ++code)
        codes.insert(codes.end(), {code, code + 10, code + 20});
    return codes;
}

std::vector<int> axes(int first) { return axes(first, first); }

class ReaderPass;

// From this many bytes of records on, they move into the store on two threads.
constexpr size_t kParallelMoveBytes = 4 << 20;

// Fills one field of a record from the current pair.
template <class R>
using GroupSetter = void (*)(ReaderPass&, R&);

// Group codes and the setter that takes them.
template <class R>
struct GroupRow {
    std::vector<int> codes;
    GroupSetter<R> set;
};

// The groups an entity kind takes, each code to its setter; the pass skips
// every other code. A row replaces an earlier one of the same code.
template <class R>
class GroupTable {
public:
    GroupTable(std::initializer_list<GroupRow<R>> rows) { add(rows); }
    GroupTable(const GroupTable& base, std::initializer_list<GroupRow<R>> rows)
        : setters_(base.setters_)
    {
        add(rows);
    }

    GroupSetter<R> find(int code) const
    {
        return unsigned(code) < setters_.size() ? setters_[size_t(code)] : nullptr;
    }

private:
    void add(std::initializer_list<GroupRow<R>> rows)
    {
        for (const GroupRow<R>& row : rows)
            for (int code : row.codes)
                setters_.at(size_t(code)) = row.set;
    }

    std::array<GroupSetter<R>, 240> setters_{};
};

class ReaderPass {
public:
    ReaderPass(DxfStore& s, const QByteArray& encoding)
        : s_(s), decoder_(encoding), names_(decoder_, false), ltypes_(decoder_, true)
    {
    }

    // A pass that goes on from the point top has reached in ENTITIES, into a
    // store s of its own: it sees the layers, names, header values and
    // section state that top has now, and stages its own records.
    ReaderPass(DxfStore& s, const QByteArray& encoding, const ReaderPass& top)
        : ReaderPass(s, encoding)
    {
        names_.copyNamesFrom(top.names_);
        ltypes_.copyNamesFrom(top.ltypes_);
        s_.Layers = top.s_.Layers;
        s_.DwgCodePage = top.s_.DwgCodePage;
        layersAtStart_ = s_.Layers.size();
        inHeader_ = top.inHeader_;
        versionWanted_ = top.versionWanted_;
        codePageWanted_ = top.codePageWanted_;
        version_ = top.version_;
        tableStarted_ = top.tableStarted_;
        inEntities_ = top.inEntities_;
        currentBlockName_ = top.currentBlockName_;
        contextEdits_ = top.contextEdits_;
    }

    // One group pair; throws PairError when a value does not convert.
    void handle(int code, std::string_view value);

    // Reading ENTITIES in two parts. The state outside the entities (header
    // values, tables, sections, blocks) changes only with contextEdits().
    uint64_t contextEdits() const { return contextEdits_; }
    // In ENTITIES, with no table or block open: a second pass may start here.
    bool inPlainEntities() const
    {
        return inEntities_ && !inBlocks_ && !inBlockHeader_ && !inBlockContent_ && !inLayerTable_
            && !inLayerEntry_ && !inViewTable_ && !inViewEntry_;
    }
    // Whether a code 0 pair of a kind that makes a record would reach this
    // pass as it reaches a fresh one once the open entity is complete: no
    // POLYLINE vertices running on.
    bool readyForEntity() const { return !inVertices_; }
    // Completes the open entity at a code 0 pair with value, as handle() would,
    // and leaves no entity open: the pair itself is left to another pass.
    void completeBefore(std::string_view value)
    {
        code_ = 0;
        value_ = value;
        if (kind_ != Kind::None) {
            inEmbeddedObject_ = false;
            complete();
        }
        closeEntity();
    }
    // The same at the ENDSEC that ends this pass's part; false when an
    // entity or POLYLINE vertices would go on past it.
    bool completeAtEndsec()
    {
        code_ = 0;
        value_ = "ENDSEC";
        if (kind_ != Kind::None) {
            inEmbeddedObject_ = false;
            complete();
        }
        return kind_ == Kind::None && !inVertices_;
    }
    // The end of the input (or a pair error) in this pass's part: a text
    // still open without text is dropped, as finish() does.
    void completeAtInputEnd()
    {
        if (kind_ == Kind::Text && texts().back().str.isEmpty())
            texts().pop_back();
        closeEntity();
    }
    // Takes the records that later (a pass made from this one, read from a
    // cut on) staged, after its own; and the layers it added that are new
    // here. No entity is left open.
    void append(ReaderPass& later);
    // The end of the pass: default layer, cut, escapes; the version found.
    QString finish();

    QString decode(std::string_view bytes) { return decoder_.decode(bytes); }

    // The current pair's code and its value converted, for the group tables.
    int code() const { return code_; }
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

private:
    bool is(int code, std::string_view value) const { return code_ == code && value_ == value; }
    bool isCode0(std::string_view value) const { return is(0, value); }

    void headerVariables();
    void layerTable();
    void viewTable();
    void openEntity();
    void vertices();
    void structure();
    void blockHeader();
    void create();

    void complete();
    void closeEntity()
    {
        kind_ = Kind::None;
        loadOpen_ = nullptr;
        inEmbeddedObject_ = false;
        inVertices_ = false;
    }
    template <class R>
    void resolveColor(R& r);

    // Groups of the open entity: one table per kind, one loader for all.
    template <class R>
    void load(const GroupTable<R>& table, R& r);
    // Makes r, read through table, the record that the next groups fill.
    template <class R>
    R& open(const GroupTable<R>& table, R& r);
    static const GroupTable<TAcadLineBlk>& lineGroups();
    static const GroupTable<TCircleBlk>& circleGroups();
    static const GroupTable<TArcBlk>& arcGroups();
    static const GroupTable<TLwpBlk>& polyHeaderGroups();
    static const GroupTable<TLwpBlk>& lwPolyGroups();
    static const GroupTable<TTextBlk>& textGroups();
    static const GroupTable<TInsertBlk>& insertGroups();
    static const GroupTable<TFaceBlk>& faceGroups();
    static const GroupTable<TEllipseBlk>& ellipseGroups();
    static const GroupTable<TSolidBlk>& solidGroups();
    static const GroupTable<TLeaderBlk>& leaderGroups();
    static const GroupTable<TSplineBlk>& splineGroups();
    static const GroupTable<TDimensionBlk>& dimensionGroups();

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
        return openInBlock_ ? s_.Blocks[insertBlock_].InsertAry[index_] : drawInserts_.back();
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
    // Changes to the state above, the layer and view tables and the blocks.
    uint64_t contextEdits_ = 0;
    size_t layersAtStart_ = 0; // layers copied in by the constructor

    // The open entity: its kind, family and index in its array.
    Kind kind_ = Kind::None;
    // Its record and group table, found once when it was created: each of
    // its groups goes straight to loadOpen_.
    void (*loadOpen_)(ReaderPass&) = nullptr;
    const void* openTable_ = nullptr;
    void* openRecord_ = nullptr;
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
        if (is(2, "LAYER")) {
            inLayerTable_ = true;
            ++contextEdits_;
        } else if (is(2, "VIEW")) {
            inViewTable_ = true;
            ++contextEdits_;
        }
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
        ++contextEdits_;
    }
    if (is(2, "BLOCKS") && !inBlocks_) {
        inBlocks_ = true;
        inBlockHeader_ = false;
        ++contextEdits_;
    }
    if (is(2, "ENTITIES") && !inEntities_) {
        inEntities_ = true;
        ++contextEdits_;
    }
}

void ReaderPass::headerVariables()
{
    if (!inHeader_) {
        if (is(2, "HEADER")) {
            inHeader_ = true;
            ++contextEdits_;
        }
        return;
    }
    if (version_.isEmpty()) {
        if (versionWanted_ && code_ == 1) {
            version_ = text();
            versionWanted_ = false;
            ++contextEdits_;
        }
        if (is(9, "$ACADVER")) {
            versionWanted_ = true;
            ++contextEdits_;
        }
    }
    if (s_.DwgCodePage.isEmpty()) {
        if (codePageWanted_ && code_ == 3) {
            s_.DwgCodePage = text();
            codePageWanted_ = false;
            ++contextEdits_;
        }
        if (is(9, "$DWGCODEPAGE")) {
            codePageWanted_ = true;
            ++contextEdits_;
        }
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
    if (loadOpen_)
        loadOpen_(*this);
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
    case Kind::Line: resolveColor(family(lines_).back()); break;
    case Kind::Circle: resolveColor(family(circles_).back()); break;
    case Kind::Arc: resolveColor(family(arcs_).back()); break;
    case Kind::LwPoly: break; // resolved at each vertex
    case Kind::Poly: {
        TLwpBlk& poly = polys().back();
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
        if (array.back().str.isEmpty())
            array.pop_back();
        else
            resolveColor(array.back());
        break;
    }
    case Kind::Insert: resolveColor(insertRecord()); break;
    case Kind::Face: resolveColor(faces_.back()); break;
    case Kind::Ellipse: resolveColor(family(ellipses_).back()); break;
    case Kind::Solid: resolveColor(family(solids_).back()); break;
    case Kind::Leader: resolveColor(leaders_.back()); break;
    case Kind::Spline: resolveColor(splines_.back()); break;
    case Kind::Dimension: resolveColor(dimensions_.back()); break;
    case Kind::None: break;
    }
    kind_ = Kind::None;
    loadOpen_ = nullptr;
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
        ++contextEdits_;
    } else if (value_ == "ENDBLK") {
        inBlockContent_ = false;
        ++contextEdits_;
    } else if (value_ == "ENDSEC") {
        inViewEntry_ = false;
        inBlockContent_ = false;
        inEntities_ = false;
        inBlocks_ = false;
        ++contextEdits_;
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
        inBlockName(open(lineGroups(), start(lines_[inBlock], Kind::Line)));
    } else if (v == "CIRCLE") {
        inBlockName(open(circleGroups(), start(circles_[inBlock], Kind::Circle)));
    } else if (v == "ARC") {
        inBlockName(open(arcGroups(), start(arcs_[inBlock], Kind::Arc)));
    } else if (v == "LWPOLYLINE" || v == "POLYLINE") {
        const bool old = v == "POLYLINE";
        TLwpBlk& poly = start(polys_[inBlock], old ? Kind::Poly : Kind::LwPoly);
        open(old ? polyHeaderGroups() : lwPolyGroups(), poly);
        inBlockName(poly);
        poly.ihand = Integer(index_);
        vertexCount_ = 0;
    } else if (v == "TEXT" || v == "ATTRIB" || v == "MTEXT") {
        TTextBlk& t = open(textGroups(), start(texts_[inBlock], Kind::Text));
        inBlockName(t);
        t.mtflag = v == "MTEXT";
        t.atflag = v == "ATTRIB";
    } else if (v == "INSERT") {
        if (!inBlock) {
            open(insertGroups(), start(drawInserts_, Kind::Insert)).dimBlkName = currentBlockName_;
        } else if (!s_.Blocks.empty()) {
            insertBlock_ = s_.Blocks.size() - 1;
            open(insertGroups(), start(s_.Blocks[insertBlock_].InsertAry, Kind::Insert)).dimBlkName =
                currentBlockName_;
        }
    } else if (v == "ELLIPSE") {
        open(ellipseGroups(), start(ellipses_[inBlock], Kind::Ellipse));
    } else if (v == "SOLID") {
        inBlockName(open(solidGroups(), start(solids_[inBlock], Kind::Solid)));
    } else if (inBlock) {
        return; // the kinds below are read only in ENTITIES
    } else if (v == "3DFACE") {
        open(faceGroups(), start(faces_, Kind::Face));
    } else if (v == "LEADER") {
        open(leaderGroups(), start(leaders_, Kind::Leader));
        leaderVertex_ = -1;
    } else if (v == "SPLINE") {
        open(splineGroups(), start(splines_, Kind::Spline));
    } else if (v == "DIMENSION") {
        open(dimensionGroups(), start(dimensions_, Kind::Dimension));
    }
}

// Setters of one field, named by its member pointer.
template <class M>
struct FieldOf;
template <class R, class T>
struct FieldOf<T R::*> {
    using Record = R;
};
template <auto F>
using RecordOf = typename FieldOf<decltype(F)>::Record;

template <auto F>
void numberField(ReaderPass& p, RecordOf<F>& r) { r.*F = p.num(); }
template <auto F>
void smallField(ReaderPass& p, RecordOf<F>& r) { r.*F = p.small(); }
template <auto F>
void colorField(ReaderPass& p, RecordOf<F>& r) { r.*F = p.colorNumber(); }
template <auto F>
void nameField(ReaderPass& p, RecordOf<F>& r) { r.*F = p.name(); }
template <auto F>
void ltypeField(ReaderPass& p, RecordOf<F>& r) { r.*F = p.ltype(); }
template <auto F>
void pointField(ReaderPass& p, RecordOf<F>& r) { setAxis(r.*F, p.code(), p.num()); }

// Rows of one field: a number, a 16-bit value, a name or a point.
template <auto F>
GroupRow<RecordOf<F>> numberRow(int code) { return {{code}, &numberField<F>}; }
template <auto F>
GroupRow<RecordOf<F>> smallRow(int code) { return {{code}, &smallField<F>}; }
template <auto F>
GroupRow<RecordOf<F>> nameRow(int code) { return {{code}, &nameField<F>}; }
template <auto F>
GroupRow<RecordOf<F>> pointRow(int firstCode) { return {axes(firstCode), &pointField<F>}; }

// Shared rows: the groups that mean the same in every kind that takes them.
template <class R>
GroupRow<R> ltypeRow() { return {{6}, &ltypeField<&R::ltype>}; }
template <class R>
GroupRow<R> layerRow() { return nameRow<&R::layer>(8); }
template <class R>
GroupRow<R> code60Row() { return smallRow<&R::code60>(60); }
template <class R>
GroupRow<R> colorRow() { return {{62}, &colorField<&R::color>}; }
template <class R>
GroupRow<R> code67Row() { return smallRow<&R::code67>(67); }
template <class R>
GroupRow<R> extrusionRow() { return pointRow<&R::code210>(210); }

template <class R>
void ReaderPass::load(const GroupTable<R>& table, R& r)
{
    if (const GroupSetter<R> set = table.find(code_))
        set(*this, r);
}

template <class R>
R& ReaderPass::open(const GroupTable<R>& table, R& r)
{
    openTable_ = &table;
    openRecord_ = &r;
    loadOpen_ = [](ReaderPass& p) {
        p.load(*static_cast<const GroupTable<R>*>(p.openTable_), *static_cast<R*>(p.openRecord_));
    };
    return r;
}

const GroupTable<TAcadLineBlk>& ReaderPass::lineGroups()
{
    using R = TAcadLineBlk;
    static const GroupTable<R> table{
        ltypeRow<R>(), layerRow<R>(), code60Row<R>(), colorRow<R>(),
        pointRow<&R::st>(10), pointRow<&R::ed>(11),
    };
    return table;
}

const GroupTable<TCircleBlk>& ReaderPass::circleGroups()
{
    using R = TCircleBlk;
    static const GroupTable<R> table{
        ltypeRow<R>(), layerRow<R>(), code60Row<R>(), colorRow<R>(), code67Row<R>(),
        extrusionRow<R>(),
        pointRow<&R::center>(10), numberRow<&R::hankei>(40),
    };
    return table;
}

const GroupTable<TArcBlk>& ReaderPass::arcGroups()
{
    using R = TArcBlk;
    static const GroupTable<R> table{
        ltypeRow<R>(), layerRow<R>(), code60Row<R>(), colorRow<R>(), code67Row<R>(),
        extrusionRow<R>(),
        pointRow<&R::center>(10), numberRow<&R::hankei>(40), numberRow<&R::st>(50), numberRow<&R::ed>(51),
    };
    return table;
}

const GroupTable<TLwpBlk>& ReaderPass::polyHeaderGroups()
{
    using R = TLwpBlk;
    static const GroupTable<R> table{
        ltypeRow<R>(), layerRow<R>(), code60Row<R>(), colorRow<R>(), code67Row<R>(),
        extrusionRow<R>(),
        numberRow<&R::code38>(38), smallRow<&R::code70>(70), smallRow<&R::code71>(71),
        smallRow<&R::code72>(72), smallRow<&R::code73>(73), smallRow<&R::code74>(74),
    };
    return table;
}

// The groups of a POLYLINE header, and its vertices: 10 starts a new one,
// 20 and 42 set the last one.
const GroupTable<TLwpBlk>& ReaderPass::lwPolyGroups()
{
    using R = TLwpBlk;
    static const GroupTable<R> table{
        polyHeaderGroups(),
        {
            {{10},
             [](ReaderPass& p, R& r) {
                 p.resolveColor(r);
                 const long double x = p.num();
                 TLwpVer& v = p.verts(p.openInBlock_).emplace_back();
                 v.ihand = r.ihand;
                 v.code10.X = x;
                 v.code10.Z = r.code38;
                 ++p.vertexCount_;
             }},
            {{20},
             [](ReaderPass& p, R&) {
                 if (p.vertexCount_ > 0)
                     p.verts(p.openInBlock_).back().code10.Y = p.num();
             }},
            {{42},
             [](ReaderPass& p, R&) {
                 if (p.vertexCount_ > 0)
                     p.verts(p.openInBlock_).back().code42 = p.num();
             }},
        }};
    return table;
}

// Groups 1 and 3 are chunks of the text in file order; an ATTRIB takes its
// vertical alignment from 74, other texts from 73.
const GroupTable<TTextBlk>& ReaderPass::textGroups()
{
    using R = TTextBlk;
    static const GroupTable<R> table{
        layerRow<R>(), code60Row<R>(), colorRow<R>(), code67Row<R>(), extrusionRow<R>(),
        {{1, 3}, [](ReaderPass& p, R& r) { r.str += p.text(); }},
        pointRow<&R::pt10>(10), pointRow<&R::pt11>(11),
        numberRow<&R::code40>(40), numberRow<&R::code41>(41), numberRow<&R::code44>(44),
        numberRow<&R::code50>(50),
        smallRow<&R::code70>(70), smallRow<&R::code71>(71), smallRow<&R::code72>(72),
        {{73},
         [](ReaderPass& p, R& r) {
             if (!r.atflag)
                 r.code73 = p.small();
         }},
        {{74},
         [](ReaderPass& p, R& r) {
             if (r.atflag)
                 r.code73 = p.small();
         }},
    };
    return table;
}

const GroupTable<TInsertBlk>& ReaderPass::insertGroups()
{
    using R = TInsertBlk;
    static const GroupTable<R> table{
        ltypeRow<R>(), layerRow<R>(), code60Row<R>(), colorRow<R>(), code67Row<R>(),
        nameRow<&R::name>(2), pointRow<&R::base>(10),
        {{41}, [](ReaderPass& p, R& r) { r.scale.X = p.num(); }},
        {{42}, [](ReaderPass& p, R& r) { r.scale.Y = p.num(); }},
        {{43}, [](ReaderPass& p, R& r) { r.scale.Z = p.num(); }},
        numberRow<&R::rotate>(50), smallRow<&R::code66>(66),
    };
    return table;
}

// A fourth corner makes the face a quadrilateral.
const GroupTable<TFaceBlk>& ReaderPass::faceGroups()
{
    using R = TFaceBlk;
    static const GroupTable<R> table{
        ltypeRow<R>(), layerRow<R>(), code60Row<R>(), colorRow<R>(), code67Row<R>(),
        {axes(10, 13),
         [](ReaderPass& p, R& r) {
             const int code = p.code();
             setAxis(r.pt[size_t(code % 10)], code, p.num());
             if (code == 13)
                 r.count = 4;
         }},
        smallRow<&R::code70>(70),
    };
    return table;
}

const GroupTable<TEllipseBlk>& ReaderPass::ellipseGroups()
{
    using R = TEllipseBlk;
    static const GroupTable<R> table{
        ltypeRow<R>(), layerRow<R>(), code60Row<R>(), colorRow<R>(), extrusionRow<R>(),
        pointRow<&R::center>(10), pointRow<&R::endpoint>(11),
        numberRow<&R::henpei>(40), numberRow<&R::kaisi>(41), numberRow<&R::owari>(42),
    };
    return table;
}

const GroupTable<TSolidBlk>& ReaderPass::solidGroups()
{
    using R = TSolidBlk;
    static const GroupTable<R> table{
        ltypeRow<R>(), layerRow<R>(), code60Row<R>(),
        {axes(10, 13),
         [](ReaderPass& p, R& r) {
             TAcadPoint* corners[4] = {&r.p1, &r.p2, &r.p3, &r.p4};
             const int code = p.code();
             setAxis(*corners[code % 10], code, p.num());
         }},
    };
    return table;
}

// Only the first three vertices are kept; groups before 76 only move the
// vertex index from -1 to 0.
const GroupTable<TLeaderBlk>& ReaderPass::leaderGroups()
{
    using R = TLeaderBlk;
    static const GroupTable<R> table{
        ltypeRow<R>(), layerRow<R>(), code60Row<R>(),
        numberRow<&R::code41>(41),
        {{76},
         [](ReaderPass& p, R& r) {
             r.code76 = p.small();
             p.leaderVertex_ = 0;
         }},
        {axes(10),
         [](ReaderPass& p, R& r) {
             if (p.leaderVertex_ >= r.code76)
                 return;
             TAcadPoint* vertex[3] = {&r.p1, &r.p2, &r.p3};
             const int code = p.code();
             if (p.leaderVertex_ >= 0 && p.leaderVertex_ <= 2)
                 setAxis(*vertex[p.leaderVertex_], code, p.num());
             if (code == 30)
                 ++p.leaderVertex_;
         }},
    };
    return table;
}

// Group 10 starts a control point, 20 and 30 set the last one; 40 and 41
// append a knot and a weight.
const GroupTable<TSplineBlk>& ReaderPass::splineGroups()
{
    using R = TSplineBlk;
    static const GroupTable<R> table{
        ltypeRow<R>(), layerRow<R>(), code60Row<R>(),
        {{10},
         [](ReaderPass& p, R& r) {
             TAcadPoint point;
             point.X = p.num();
             r.code10Ary.push_back(point);
         }},
        {{20, 30},
         [](ReaderPass& p, R& r) {
             // Before the first control point there is nothing to set.
             if (!r.code10Ary.empty())
                 setAxis(r.code10Ary.back(), p.code(), p.num());
         }},
        {{40}, [](ReaderPass& p, R& r) { r.code40Ary.push_back(p.num()); }},
        {{41}, [](ReaderPass& p, R& r) { r.code41Ary.push_back(p.num()); }},
        smallRow<&R::code70>(70), smallRow<&R::code71>(71), smallRow<&R::code72>(72),
        smallRow<&R::code73>(73), smallRow<&R::code74>(74),
    };
    return table;
}

const GroupTable<TDimensionBlk>& ReaderPass::dimensionGroups()
{
    using R = TDimensionBlk;
    static const GroupTable<R> table{
        ltypeRow<R>(), layerRow<R>(), code60Row<R>(), colorRow<R>(), extrusionRow<R>(),
        nameRow<&R::dimblkName>(2),
        {axes(10, 16),
         [](ReaderPass& p, R& r) {
             TAcadPoint* points[7] = {&r.p0, &r.p1, &r.p2, &r.p3, &r.p4, &r.p5, &r.P6};
             const int code = p.code();
             setAxis(*points[code % 10], code, p.num());
         }},
        numberRow<&R::code40>(40), numberRow<&R::code50>(50), numberRow<&R::code51>(51),
        smallRow<&R::dimtype>(70),
    };
    return table;
}

QString ReaderPass::finish()
{
    // A text still open when the pass stops (a pair error, or no pair with
    // code 0 after it) is dropped like at completion when it has no text.
    if (kind_ == Kind::Text && texts().back().str.isEmpty())
        texts().pop_back();
    kind_ = Kind::None;
    loadOpen_ = nullptr;
    // Each staged array moves into its store array; a large drawing's arrays
    // move on two threads, about half of the bytes each.
    std::vector<std::pair<size_t, std::function<void()>>> moves;
    auto move = [&moves](auto& staging, auto& out, bool decodeTexts = false) {
        using T = typename std::decay_t<decltype(out)>::value_type;
        moves.emplace_back(staging.size() * sizeof(T), [&staging, &out, decodeTexts] {
            staging.moveInto(out);
            if constexpr (std::is_same_v<T, TTextBlk>)
                if (decodeTexts && !out.empty())
                    DecodeUnicodeEscapes(out);
        });
    };
    for (int family = 0; family < 2; ++family) {
        move(lines_[family], family ? s_.BlockLines : s_.DrawLines);
        move(circles_[family], family ? s_.BlockCircles : s_.DrawCircles);
        move(arcs_[family], family ? s_.BlockArcs : s_.DrawArcs);
        move(texts_[family], family ? s_.BlockTexts : s_.DrawTexts, true);
        move(polys_[family], family ? s_.BlockLwPolys : s_.DrawLwPolys);
        move(verts_[family], family ? s_.BlockLwVerts : s_.DrawLwVerts);
        move(solids_[family], family ? s_.BlockSolids : s_.DrawSolids);
        move(ellipses_[family], family ? s_.BlockEllipses : s_.DrawEllipses);
    }
    move(faces_, s_.DrawFaces);
    move(leaders_, s_.DrawLeaders);
    move(splines_, s_.DrawSplines);
    move(dimensions_, s_.DrawDimensions);
    move(drawInserts_, s_.DrawInserts);
    size_t total = 0;
    for (const auto& m : moves)
        total += m.first;
    if (total < kParallelMoveBytes) {
        for (auto& m : moves)
            m.second();
    } else {
        std::stable_sort(moves.begin(), moves.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<std::function<void()>*> here, there;
        size_t hereBytes = 0, thereBytes = 0;
        for (auto& m : moves) {
            const bool toHere = hereBytes <= thereBytes;
            (toHere ? here : there).push_back(&m.second);
            (toHere ? hereBytes : thereBytes) += m.first;
        }
        SideJob second([&there] {
            for (auto* f : there)
                (*f)();
        });
        for (auto* f : here)
            (*f)();
        second.join();
    }

    if (s_.Layers.empty())
        appendRecord(s_.Layers).Name = QStringLiteral("0");
    s_.cutToCount();
    for (TBlockBlk& block : s_.Blocks)
        cutToCount(block.InsertAry);
    return version_;
}

void ReaderPass::append(ReaderPass& later)
{
    // POLYLINE records and their vertices name their owner by its index.
    const Integer polyOffset = Integer(polys_[0].size());
    later.polys_[0].forEach([polyOffset](TLwpBlk& r) { r.ihand += polyOffset; });
    later.verts_[0].forEach([polyOffset](TLwpVer& v) { v.ihand += polyOffset; });
    for (int family = 0; family < 2; ++family) {
        lines_[family].append(std::move(later.lines_[family]));
        circles_[family].append(std::move(later.circles_[family]));
        arcs_[family].append(std::move(later.arcs_[family]));
        texts_[family].append(std::move(later.texts_[family]));
        polys_[family].append(std::move(later.polys_[family]));
        verts_[family].append(std::move(later.verts_[family]));
        solids_[family].append(std::move(later.solids_[family]));
        ellipses_[family].append(std::move(later.ellipses_[family]));
    }
    faces_.append(std::move(later.faces_));
    leaders_.append(std::move(later.leaders_));
    splines_.append(std::move(later.splines_));
    dimensions_.append(std::move(later.dimensions_));
    drawInserts_.append(std::move(later.drawInserts_));
    // Layers that entities on unknown layers added, in the order they came.
    const std::vector<TLayer>& added = later.s_.Layers;
    for (size_t i = later.layersAtStart_; i < added.size(); ++i)
        if (LayerIndex(s_, added[i].Name) < 0)
            s_.Layers.push_back(added[i]);
    closeEntity();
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

    // Pairs from..to were read elsewhere: the steps they passed at once.
    void pairsRead(unsigned long long from, unsigned long long to)
    {
        if (bar_ && to / step_ > from / step_)
            bar_->setPosition(bar_->position() + int(to / step_ - from / step_));
    }

private:
    DxfProgress* bar_;
    unsigned long long step_ = 1;
};

// Where the pairs come from: a file by its path, or bytes in memory.
struct Input {
    const QString* path = nullptr;
    std::string_view bytes;
    long long size = 0;

    bool open(LineScanner& lines, long long offset) const
    {
        if (path) {
            if (!lines.open(*path))
                return false;
        } else {
            lines.openMemory(bytes);
        }
        return lines.seek(offset);
    }

    // Up to count bytes from offset.
    std::string_view window(long long offset, size_t count, std::string& buffer) const
    {
        if (!path)
            return offset < (long long)bytes.size() ? bytes.substr(size_t(offset), count)
                                                    : std::string_view();
        std::FILE* f = std::fopen(platform::fileNameToBytes(*path).constData(), "rb");
        if (!f)
            return {};
        buffer.resize(count);
        size_t got = 0;
        if (std::fseek(f, long(offset), SEEK_SET) == 0)
            got = std::fread(buffer.data(), 1, count, f);
        std::fclose(f);
        buffer.resize(got);
        return buffer;
    }
};

// The kinds of entity that make a record in ENTITIES whatever came before:
// a pass may start at a code 0 pair of one of them.
bool startsOwnRecord(std::string_view kind)
{
    static constexpr std::string_view kinds[] = {
        "LINE", "CIRCLE", "ARC", "LWPOLYLINE", "POLYLINE", "TEXT", "MTEXT", "INSERT",
        "ELLIPSE", "SOLID", "3DFACE", "LEADER", "SPLINE", "DIMENSION",
    };
    return std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds);
}

// A line of text starts at p: after a line end (a CR LF counts as one).
bool lineStartsAt(std::string_view text, size_t p)
{
    if (p == 0 || p >= text.size())
        return p == 0;
    const char before = text[p - 1];
    return before == '\n' || (before == '\r' && text[p] != '\n');
}

// The first line start at or after from (text[0] counts as one) where a line
// "0" is followed by a line with a kind that makes its own record, both
// whole inside text; text.npos when there is none.
size_t findCut(std::string_view text, size_t from)
{
    auto lineEnd = [&](size_t p) { return text.find_first_of("\r\n", p); };
    auto nextStart = [&](size_t end) {
        return end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    };
    size_t p = from;
    while (p < text.size() && !lineStartsAt(text, p))
        ++p;
    while (p < text.size()) {
        const size_t end = lineEnd(p);
        if (end == text.npos)
            return text.npos;
        const size_t next = nextStart(end);
        if (trimLine(text.substr(p, end - p)) == "0" && next < text.size()) {
            const size_t nextEnd = lineEnd(next);
            if (nextEnd == text.npos)
                return text.npos;
            if (startsOwnRecord(trimLine(text.substr(next, nextEnd - next))))
                return p;
        }
        p = next;
    }
    return text.npos;
}

// Files from this size on are read in two parts.
constexpr long long kSplitBytes = 2 << 20;
// How much text is searched for a cut.
constexpr size_t kCutWindow = 64 << 10;

// The part of ENTITIES from a cut on, read by a pass of its own on a thread
// of its own while the first pass reads up to the cut. It stops before the
// ENDSEC that ends ENTITIES, at the end of the input or at a pair error; the
// first pass takes its records when it reaches the cut in the state that
// this pass started from, and goes on after them.
class LaterPart {
public:
    enum class End { Endsec, InputEnd, PairError, Abandoned };

    LaterPart(const ReaderPass& top, const QByteArray& encoding, const Input& input, long long cut,
              std::string_view kind)
        : cut_(cut), kind_(kind), pass_(store_, encoding, top), startEdits_(top.contextEdits())
    {
        job_.emplace([this, &input] { read(input); });
    }
    ~LaterPart() { stop(); }
    LaterPart(const LaterPart&) = delete;
    LaterPart& operator=(const LaterPart&) = delete;

    long long cut() const { return cut_; }
    uint64_t startEdits() const { return startEdits_; }
    // Whether the first pass, at a pair that starts at the cut, may take this
    // part: the same pair, the state this part assumed, and a part that ran.
    bool fits(int code, std::string_view value, const ReaderPass& top)
    {
        if (code != 0 || value != kind_ || top.contextEdits() != startEdits_
            || !top.readyForEntity())
            return false;
        job_->join();
        return end_ != End::Abandoned;
    }
    // Cancels the part if it still runs and waits for its thread.
    void stop()
    {
        cancel_.store(true, std::memory_order_relaxed);
        job_.reset();
    }

    ReaderPass& pass() { return pass_; }
    End end() const { return end_; }
    unsigned long long pairs() const { return pairs_; }
    long long resumeAt() const { return resumeAt_; }
    bool failed() const { return failed_; }
    const std::string& errorCode() const { return errorCode_; }
    const std::string& errorValue() const { return errorValue_; }

private:
    void read(const Input& input)
    {
        LineScanner lines;
        if (!input.open(lines, cut_)) {
            end_ = End::Abandoned;
            return;
        }
        std::string codeText;
        std::string_view line;
        end_ = End::InputEnd;
        while (lines.next(line)) {
            const long long start = lines.startOf(line);
            codeText.assign(trimLine(line));
            std::string_view value;
            if (!lines.next(value))
                value = {};
            value = trimLine(value);
            const int code = parseGroupCode(codeText);
            if (code == 0 && value == "ENDSEC") {
                end_ = pass_.completeAtEndsec() ? End::Endsec : End::Abandoned;
                resumeAt_ = start;
                break;
            }
            ++pairs_;
            try {
                pass_.handle(code, value);
            } catch (const PairError&) {
                end_ = End::PairError;
                errorCode_ = codeText;
                errorValue_.assign(value);
                break;
            }
            if (pairs_ % 1024 == 0
                && (cancel_.load(std::memory_order_relaxed)
                    || pass_.contextEdits() != startEdits_)) {
                end_ = End::Abandoned;
                return;
            }
        }
        failed_ = lines.failed();
        if (end_ != End::Endsec)
            pass_.completeAtInputEnd();
        if (pass_.contextEdits() != startEdits_)
            end_ = End::Abandoned;
    }

    const long long cut_;
    const std::string kind_;
    DxfStore store_;
    ReaderPass pass_;
    const uint64_t startEdits_;
    std::atomic<bool> cancel_{false};
    std::optional<SideJob> job_;
    // Written by the thread, read after it is joined.
    End end_ = End::Abandoned;
    unsigned long long pairs_ = 0;
    long long resumeAt_ = 0;
    bool failed_ = false;
    std::string errorCode_;
    std::string errorValue_;
};

// The later part of a large input, when a cut is found halfway between from
// (where ENTITIES starts) and the end; split->cut, when set, is the cut.
std::unique_ptr<LaterPart> startLaterPart(const ReaderPass& pass, const QByteArray& encoding,
                                          const Input& input, long long from, ReadSplit* split)
{
    const bool forced = split && split->cut >= 0;
    const long long target = forced ? split->cut : from + (input.size - from) / 2;
    if (target <= from)
        return nullptr;
    // A window that does not start the input starts inside a line unless
    // forced; a window without a cut is searched again four times as long.
    std::string buffer;
    std::string_view text;
    size_t at = std::string_view::npos;
    for (size_t window = kCutWindow; at == text.npos && window <= 16 * kCutWindow; window *= 4) {
        text = input.window(target, window, buffer);
        at = findCut(text, forced ? 0 : 1);
        if (forced || text.size() < window)
            break;
    }
    if (at == text.npos || (forced && at != 0))
        return nullptr;
    const size_t kindStart = text.find_first_of("\r\n", at);
    const size_t kindLine = kindStart + (text[kindStart] == '\r' && text[kindStart + 1] == '\n' ? 2 : 1);
    const std::string_view kind =
        trimLine(text.substr(kindLine, text.find_first_of("\r\n", kindLine) - kindLine));
    if (split) {
        split->started = true;
        split->cut = target + (long long)at;
    }
    return std::make_unique<LaterPart>(pass, encoding, input, target + (long long)at, kind);
}

void reportPairError(ReaderPass& pass, unsigned long long pairs, std::string_view codeText,
                     std::string_view value, const QString& fileName,
                     platform::ReportSink* reports, QString& resultText)
{
    const QString codeLine = QString::number(2 * pairs - 1);
    const QString valueLine = QString::number(2 * pairs);
    const QString code = pass.decode(codeText);
    const QString valueText = pass.decode(value);
    platform::reportTo(reports, {kReportTitle,
                                 fileName + u'\n' + codeLine + QStringLiteral(" 行=") + code
                                     + u'\n' + valueLine + QStringLiteral(" 行=") + valueText});
    resultText = codeLine + u':' + code + u'/' + valueLine + u':' + valueText;
}

// The pair loop; stops at the first pair that cannot be taken, reports it and
// leaves its lines in resultText. Large inputs are read in two parts (split:
// the cut to use instead of the one found, and what became of it). Returns
// whether reading the input failed.
bool readPairs(ReaderPass& pass, LineScanner& lines, const Input& input,
               const QByteArray& encoding, DxfProgress* progressBar, const QString& fileName,
               platform::ReportSink* reports, QString& resultText, ReadSplit* split)
{
    ProgressSteps progress(progressBar, lines.fileSize());
    std::string codeText;
    std::string_view line;
    unsigned long long pairs = 0;
    bool splitWanted = split && split->cut >= 0 ? true : input.size >= kSplitBytes;
    std::unique_ptr<LaterPart> later;
    while (lines.next(line)) {
        const long long start = later ? lines.startOf(line) : 0;
        codeText.assign(trimLine(line));
        std::string_view value;
        if (!lines.next(value))
            value = {};
        value = trimLine(value);
        ++pairs;
        progress.pairRead(pairs);
        const int code = parseGroupCode(codeText);
        if (later && (start >= later->cut() || pass.contextEdits() != later->startEdits())) {
            if (start == later->cut() && later->fits(code, value, pass)) {
                pass.completeBefore(value);
                pass.append(later->pass());
                const unsigned long long before = pairs;
                pairs += later->pairs() - 1;
                progress.pairsRead(before, pairs);
                if (split)
                    split->joined = true;
                switch (later->end()) {
                case LaterPart::End::Endsec:
                    if (lines.seek(later->resumeAt())) {
                        later.reset();
                        continue;
                    }
                    return true;
                case LaterPart::End::PairError:
                    reportPairError(pass, pairs, later->errorCode(), later->errorValue(), fileName,
                                    reports, resultText);
                    return false;
                default:
                    return later->failed();
                }
            }
            later.reset();
        }
        try {
            pass.handle(code, value);
        } catch (const PairError&) {
            reportPairError(pass, pairs, codeText, value, fileName, reports, resultText);
            return false;
        }
        if (splitWanted && pass.inPlainEntities()) {
            splitWanted = false;
            later = startLaterPart(pass, encoding, input, lines.startOf(value), split);
        }
    }
    return lines.failed();
}

void reportFailure(platform::ReportSink* reports, QString& resultText, const char* result,
                   const QString& message)
{
    resultText = QLatin1String(result);
    platform::reportTo(reports, {kReportTitle, message});
}

} // namespace

void ReadDxf(DxfStore& s, const QString& path, DxfProgress* progressBar,
             platform::ReportSink* reports, QString& resultText, const QByteArray& encoding, QString& acadVer,
             ReadSplit* split)
{
    resultText.clear();
    acadVer.clear();
    s.clear();
    ReaderPass pass(s, encoding);
    if (platform::fileExists(path)) {
        LineScanner lines;
        if (!lines.open(path)) {
            reportFailure(reports, resultText, "busy", QStringLiteral("DXFファイルは使用中です．"));
        } else {
            const Input input{&path, {}, lines.fileSize()};
            const bool failed =
                readPairs(pass, lines, input, encoding, progressBar,
                          platform::displayFileName(QFileInfo(path).fileName()), reports,
                          resultText, split);
            if (resultText.isEmpty() && failed)
                reportFailure(reports, resultText, "error",
                              QStringLiteral("DXFファイル読み込み失敗．"));
        }
    }
    acadVer = pass.finish();
}

void ReadDxfBytes(DxfStore& s, std::string_view bytes, const QString& fileName,
                  platform::ReportSink* reports, QString& resultText, const QByteArray& encoding,
                  QString& acadVer, ReadSplit* split)
{
    resultText.clear();
    acadVer.clear();
    s.clear();
    ReaderPass pass(s, encoding);
    LineScanner lines;
    lines.openMemory(bytes);
    const Input input{nullptr, bytes, (long long)bytes.size()};
    readPairs(pass, lines, input, encoding, nullptr, fileName, reports, resultText, split);
    acadVer = pass.finish();
}

long long NextSplitCut(std::string_view bytes, long long from)
{
    if (from < 0 || from >= (long long)bytes.size())
        return -1;
    // Whether from starts a line is seen from the byte before it.
    const size_t origin = from > 0 ? size_t(from) - 1 : 0;
    const size_t at = findCut(bytes.substr(origin), size_t(from) - origin);
    return at == std::string_view::npos ? -1 : (long long)(origin + at);
}

} // namespace dxf
