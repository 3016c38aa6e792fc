/*
 * Turns a stream of group pairs into drawing records. handle() takes one pair, updates the flags
 * for section, table and block, and passes the pair to the open entity; a pair with code 0
 * completes that entity and may create the next. Most records gather in staging arrays, many of
 * them split in two by whether the record lies in a block, while layers, views and blocks go
 * straight into the store. append() adds the records of a second pass over a later part, and
 * finish(), called last, moves the staged arrays into the store.
 */
#include "dxf/readerpass.h"

#include "dxf/layers.h"
#include "dxf/sidejob.h"
#include "dxf/textdecode.h"

#include <memory>
#include <type_traits>

namespace dxf {

namespace {

// The group that starts the embedded object of an entity ("Embedded Object").
constexpr int kEmbeddedObjectCode = 101;

// Axis of a coordinate group: 10-18 X, 20-28 Y, 30-38 Z, 210 X, 220 Y, 230 Z.
void setAxis(TAcadPoint& p, int code, long double v)
{
    // The tens digit picks the axis: 23 / 10 is 2, so Y; 210 / 10 is 21 and 21 % 10 is 1, so X.
    // Whatever is neither 1 nor 2 lands in Z, so callers have to pass coordinate groups alone.
    switch (code / 10 % 10) {
    case 1: p.X = v; break;
    case 2: p.Y = v; break;
    default: p.Z = v; break;
    }
}

void setAxis(Extrusion& e, int code, long double v)
{
    // The change goes through a point copied from e, so the two axes that this group does not name
    // keep what earlier groups gave them.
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

// From this many bytes of records on, they move into the store on two threads.
constexpr size_t kParallelMoveBytes = 4 << 20;

} // namespace

// Takes one pair through steps whose order matters, because a single code 0 pair can end one
// record, end a block header and begin the next record. value_ views the caller's text without
// copying it, so text that must last has to be taken out during this call.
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
    // Has to run before create(): completing the open entity depends on kind_ and openInBlock_,
    // which create() overwrites for the next one.
    if (kind_ != Kind::None)
        openEntity();
    // Follows openEntity(), which sets inVertices_ at the first VERTEX after a POLYLINE header.
    // The same pair then arrives here as a code 0 and adds no vertex; the groups after it do.
    if (inVertices_)
        vertices();
    structure();
    // The code 0 pair that ends a block header turns inBlockContent_ on here, in time for create()
    // below to make a record from that same pair, the first entity of the block.
    if (inBlocks_ && inBlockHeader_)
        blockHeader();
    if ((inBlockContent_ || inEntities_) && code_ == 0)
        create();
    // Stands after blockHeader() because the BLOCK pair itself has code 0 and would otherwise
    // close the header it has just opened.
    if (inBlocks_ && isCode0("BLOCK")) {
        appendRecord(s_.Blocks);
        inBlockHeader_ = true;
        ++contextEdits_;
    }
    // Without the test of inBlocks_, a block that is itself named BLOCKS would match here and end
    // its own header early.
    if (is(2, "BLOCKS") && !inBlocks_) {
        inBlocks_ = true;
        inBlockHeader_ = false;
        ++contextEdits_;
    }
    // The test of inEntities_ lets a group 2 with the value ENTITIES pass inside the section
    // without raising contextEdits_, which would make a split read give up its second pass.
    if (is(2, "ENTITIES") && !inEntities_) {
        inEntities_ = true;
        ++contextEdits_;
    }
}

[[gnu::always_inline]] inline void ReaderPass::headerVariables()
{
    if (!inHeader_) {
        if (is(2, "HEADER")) {
            inHeader_ = true;
            // contextEdits_ counts changes of the state around the entities. The reader notes the
            // count when it starts a second pass and takes that pass's records only while the
            // count is unchanged, so a new flag that affects how ENTITIES is read must raise it
            // too.
            ++contextEdits_;
        }
        return;
    }
    if (version_.isEmpty()) {
        // versionWanted_ stays set across pairs with other codes until a group 1 arrives. Once
        // version_ holds text the outer test skips this part, so the first version that is not
        // empty wins.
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

[[gnu::always_inline]] inline void ReaderPass::layerTable()
{
    // A code 0 pair first closes the entry here and can open the next one further down in the same
    // call, so consecutive LAYER entries need no pair between them.
    if (inLayerEntry_) {
        if (code_ == 0) {
            inLayerEntry_ = false;
        } else if (!s_.Layers.empty()) {
            TLayer& layer = s_.Layers.back();
            switch (code_) {
            // The entry was added without a name at its code 0 pair and gets one only now, which
            // is why this is a rename of the last layer.
            case 2: RenameLayer(s_, s_.Layers.size() - 1, name()); break;
            case 6: layer.ltype = ltype(); break;
            case 70:
                layer.code70 = small();
                // Bit 1 marks a frozen layer: a value of 5 (4 + 1) hides it, a value of 4 does
                // not. Visibility is only ever taken away here, so groups 70 and 62 may come in
                // either order.
                if (layer.code70 & 1)
                    layer.visible = false;
                break;
            case 62:
                layer.color = colorNumber();
                // A negative color number means that the layer is switched off; -7 hides the
                // layer, and the sign stays in layer.color.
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
[[gnu::always_inline]] inline void ReaderPass::viewTable()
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

[[gnu::always_inline]] inline void ReaderPass::openEntity()
{
    // complete() sees the marker that ends the entity in value_, which a POLYLINE needs to tell
    // whether vertices follow.
    if (code_ == 0) {
        inEmbeddedObject_ = false;
        complete();
        return;
    }
    // An embedded object (the columns of an MTEXT) repeats groups such as 10,
    // 40 and 70 with meanings of its own: they never reach the entity.
    if (code_ == kEmbeddedObjectCode)
        inEmbeddedObject_ = true;
    // Pairs are dropped from group 101 itself up to the next code 0, where the flag is cleared.
    if (inEmbeddedObject_)
        return;
    if (loadOpen_)
        loadOpen_(*this);
}

// Replaces a by-layer color with that of the record's layer. In a block, a by-block color is
// replaced in the same way, and a record on layer "0" takes that layer's color even when it has a
// color of its own: color 3 on layer "0" does not survive. It needs the final layer and color,
// which may arrive in either order, so most kinds call it at completion.
template <class R>
void ReaderPass::resolveColor(R& r)
{
    if (r.color == kColorByLayer)
        r.color = LayerColor(s_, r.layer);
    if (openInBlock_ && (r.color == kColorByBlock || r.layer == QLatin1String("0")))
        r.color = LayerColor(s_, r.layer);
}

// Ends the open entity at a code 0 pair. Most kinds are the last record of their array, so nothing
// may be appended to that array between creation and this call.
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
        // The first VERTEX closes the header and hands its owner index and family to vertices().
        // kind_ is None from then on, so the VERTEX markers that follow do not come through here
        // and do not reset the count.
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
        // A text that received no characters is removed again, so the array keeps no empty texts.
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

[[gnu::always_inline]] inline void ReaderPass::vertices()
{
    if (code_ == 0) {
        if (value_ == "SEQEND")
            inVertices_ = false;
        return;
    }
    // The family was noted when the header closed, because openInBlock_ describes the open entity
    // and the polyline no longer is one.
    Staging<TLwpVer>& array = verts(vertexInBlock_);
    if (code_ == 10) {
        TLwpVer& v = array.emplace_back();
        // ihand is the index of the owning polyline in its array. It is what ties a vertex to its
        // polyline, as the vertices of all polylines of a family share one array.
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

[[gnu::always_inline]] inline void ReaderPass::structure()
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

[[gnu::always_inline]] inline void ReaderPass::blockHeader()
{
    if (code_ == 0) {
        inBlockHeader_ = false;
        // In an empty block ENDBLK follows the header directly. structure() has just cleared
        // inBlockContent_ for this pair, and setting it again would leave the block's content open
        // after its end.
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
        // Records created in the block copy this name as their bname, so the name has to be read
        // before the first entity.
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
    // Makes the record and notes what later pairs need to reach it. index_ is taken before the
    // record is added, so it is the new record's own index: with 4 records present it becomes 4.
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
        // A POLYLINE gets the header groups alone, since its vertices follow as VERTEX entities.
        // An LWPOLYLINE carries its vertices in its own groups, so its table adds 10, 20 and 42.
        const bool old = v == "POLYLINE";
        TLwpBlk& poly = start(polys_[inBlock], old ? Kind::Poly : Kind::LwPoly);
        open(old ? polyHeaderGroups() : lwPolyGroups(), poly);
        inBlockName(poly);
        // The record stores its own index so that its vertices can copy it; append() has to shift
        // both when records are joined.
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
            // An insert inside a block is stored in that block, so index_ alone does not locate
            // it; the index of the block is kept beside it.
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

namespace {

// Setters of one field, named by its member pointer.
template <class M>
struct FieldOf;
// Matches a pointer to member and takes the record type out of it, so a row such as
// numberRow<&R::code40> needs no separate record argument.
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

} // namespace

// Applies the current pair to r through the setter found for its code. A code without a row in the
// table is ignored.
template <class R>
void ReaderPass::load(const GroupTable<R>& table, R& r)
{
    if (const GroupSetter<R> set = table.find(code_))
        set(*this, r);
}

template <class R>
R& ReaderPass::open(const GroupTable<R>& table, R& r)
{
    // Table and record are kept as untyped pointers, and the lambda made for this R casts them
    // back, so openEntity() can load any kind through one call. The three members must therefore
    // be set together, and r must stay where it is until the entity is closed.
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
    // Built once at first use and then shared, like the other tables below. Passes on two threads
    // may ask for it at the same time, which the initialization of a local static allows; setters
    // must keep their state in the pass or the record.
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
                 // Colors are resolved here because complete() does nothing for this kind. A
                 // polyline without vertices keeps its color as read.
                 p.resolveColor(r);
                 // Read before the vertex is added, so that if num() throws, no half-made vertex
                 // is left behind.
                 const long double x = p.num();
                 TLwpVer& v = p.verts(p.openInBlock_).emplace_back();
                 v.ihand = r.ihand;
                 v.code10.X = x;
                 // The elevation is copied as it stands now, so group 38 has to come before the
                 // vertices. With 38 = 2, 10 = 1 and 20 = 5 the vertex becomes (1, 5, 2).
                 v.code10.Z = r.code38;
                 ++p.vertexCount_;
             }},
            {{20},
             [](ReaderPass& p, R&) {
                 // Until this polyline has a vertex, the last one in the shared array belongs to
                 // an earlier polyline, or there is none.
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
             // atflag is set by create() on the code 0 pair, so it is settled before the first
             // group is loaded.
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
    // The scale groups 41, 42 and 43 share the tens digit 4, so setAxis() cannot tell their axes
    // apart and each has its own setter.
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
             // The last digit is the corner and the tens digit the axis: 23 sets Y of pt[3]. Only
             // group 13 raises the count; 23 and 33 rely on it having come.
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
             // The codes run from 10 to 13 in the units digit, so the index stays within 0 to 3. A
             // wider range in the row needs a longer array.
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
             // Group 30 closes a vertex and advances the index. With 76 = 5, vertices 0 to 2 are
             // stored, 3 and 4 only advance the index, and at 5 further points are ignored.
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
             // The units digit selects the point, so 24 sets p4.Y and 16 sets P6.X. The array must
             // cover the whole range of the row, 0 to 6.
             TAcadPoint* points[7] = {&r.p0, &r.p1, &r.p2, &r.p3, &r.p4, &r.p5, &r.P6};
             const int code = p.code();
             setAxis(*points[code % 10], code, p.num());
         }},
        numberRow<&R::code40>(40), numberRow<&R::code50>(50), numberRow<&R::code51>(51),
        smallRow<&R::dimtype>(70),
    };
    return table;
}

// Ends the pass and fills the store; returns the version found in the header, or an empty string.
// Records of a second pass have to be appended before this call, since it empties the staging into
// the store.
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
    // Queues a move with its size in bytes instead of doing it at once, so that the work can be
    // shared out below. The job holds references to both arrays; decoding belongs to the same job,
    // so it follows the move on the same thread.
    auto move = [&moves](auto& staging, auto& out, bool decodeTexts = false) {
        using T = typename std::decay_t<decltype(out)>::value_type;
        moves.emplace_back(staging.size() * sizeof(T), [&staging, &out, decodeTexts] {
            staging.moveInto(out);
            if constexpr (std::is_same_v<T, TTextBlk>)
                if (decodeTexts && !out.empty())
                    DecodeUnicodeEscapes(out);
        });
    };
    // Family 0 is the drawing and 1 the block content, matching the bool that create() uses as an
    // index.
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
    // Below 4 MiB (4 << 20 bytes) the calling thread does all moves itself; exactly 4 MiB already
    // uses two.
    if (total < kParallelMoveBytes) {
        for (auto& m : moves)
            m.second();
    } else {
        // Largest first, each move goes to the side with fewer bytes so far, and to this thread on
        // a tie. Sizes 5, 4 and 3 give 5 here and 4 + 3 there.
        std::stable_sort(moves.begin(), moves.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<std::function<void()>*> here, there;
        size_t hereBytes = 0, thereBytes = 0;
        for (auto& m : moves) {
            const bool toHere = hereBytes <= thereBytes;
            (toHere ? here : there).push_back(&m.second);
            (toHere ? hereBytes : thereBytes) += m.first;
        }
        // The two lists share no job, and each job has its own staging array and store array, so
        // no lock is needed. The join must come before the store is used below and before the list
        // goes out of scope.
        SideJob second([&there] {
            for (auto* f : there)
                (*f)();
        });
        for (auto* f : here)
            (*f)();
        second.join();
    }

    // A file that defined no layer still gets layer "0", so the store has at least one.
    if (s_.Layers.empty())
        appendRecord(s_.Layers).Name = QStringLiteral("0");
    s_.cutToCount();
    // Inserts within blocks were written straight into their block and had no staging array, so
    // they are handled here one block at a time.
    for (TBlockBlk& block : s_.Blocks)
        cutToCount(block.InsertAry);
    return version_;
}

// Adds the records of a pass that read on from a cut. The entity open in this pass must be
// completed before the call, as readPairs() does with completeBefore(): complete() works on the
// last record of an array, which afterwards is one of the later pass.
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
    // Starts after the layers that the later pass began with. This pass may have added the same
    // name in the meantime, so a layer already present is not added twice.
    for (size_t i = later.layersAtStart_; i < added.size(); ++i)
        if (LayerIndex(s_, added[i].Name) < 0)
            s_.Layers.push_back(added[i]);
    closeEntity();
}

} // namespace dxf
