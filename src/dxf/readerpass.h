#pragma once
// The state of one reading pass over a DXF file's group pairs, for the
// reader alone: where the pass is in the file's sections and tables, the
// entity it fills, and the records it has staged. Each entity kind takes
// its groups through a table of setters, one per group code.
#include "dxf/numbers.h"
#include "dxf/staging.h"
#include "dxf/store.h"
#include "dxf/textvalues.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace dxf {

// Thrown when a value does not convert; ends the pass with a report.
struct PairError {};

enum class Kind : uint8_t {
    None, Line, Circle, Arc, LwPoly, Poly, Text, Insert, Face, Ellipse, Solid, Leader, Spline,
    Dimension,
};

class ReaderPass;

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

    // The steps of handle(), each run for every pair: defined beside it and
    // always inlined there, as in one translation unit.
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

} // namespace dxf
