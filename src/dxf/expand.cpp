/*
 * Turns block references into drawable records in two passes that share one BlockIndex. The
 * drawing INSERT pass goes through copyUnderInserts, which first forecasts the copies, reserves
 * room for them and then lets BlockCopier append them. The dimension pass copies pictures, lifts
 * INSERTs found inside blocks into NestedInserts with their placement and layer already resolved,
 * and ends by sending that array through the same copyUnderInserts. The forecasts repeat the tests
 * and the order of the copying code, so a change to what is copied, or to when the budget stops
 * it, has to be made in both.
 */
#include "dxf/expand.h"

#include "dxf/addressslot.h"
#include "dxf/flatten.h"
#include "dxf/geometry.h"
#include "dxf/layers.h"

#include <cmath>

namespace dxf {

namespace {

const QString& layerZero()
{
    static const QString name = QStringLiteral("0");
    return name;
}

bool isAnonymous(const QString& blockName) { return blockName.startsWith(QLatin1Char('*')); }

// The layer rule: a record on layer "0" or of colour BYBLOCK takes the layer
// (and linetype) of its owner, and that layer's colour. The colour is looked
// up once per owner.
class LayerRule {
public:
    // Both strings are held by reference, so the owning INSERT or block must stay in place for as
    // long as the rule is used.
    LayerRule(DxfStore& s, const QString& layer, const QString& ltype)
        : s_(s), layer_(layer), ltype_(ltype)
    {
    }

    template <class Record>
    void apply(Record& r)
    {
        // Either condition is enough. A record on layer "0" with a colour of its own still loses
        // that colour, and a BYBLOCK record on another layer is moved to the owner's layer. A
        // record that meets neither keeps all three values.
        if (r.layer != layerZero() && r.color != kColorByBlock)
            return;
        // Record types without an ltype member compile without this step and take just the layer
        // and colour.
        if constexpr (requires { r.ltype; })
            r.ltype = ltype_;
        r.layer = layer_;
        // The lookup waits for the first record that needs it, so a block whose records all keep
        // their own layer costs none.
        if (!colorKnown_) {
            color_ = LayerColor(s_, layer_);
            colorKnown_ = true;
        }
        r.color = color_;
    }

private:
    DxfStore& s_;
    const QString& layer_;
    const QString& ltype_;
    bool colorKnown_ = false;  // the layer's colour, looked up once
    SmallInt color_ = 0;
};

// Places the points of one block under one INSERT: relative to the block's
// base, scaled, turned about Z by the INSERT's rotation, moved to its point.
class Placement {
public:
    Placement(const TInsertBlk& insert, const TAcadPoint& blockBase)
        : insert_(insert), base_(blockBase)
    {
        // The rotation is in degrees. Sine and cosine are worked out once here because place runs
        // for every point of the block.
        const long double turn = insert.rotate * kDegToRad;
        cos_ = std::cos(turn);
        sin_ = std::sin(turn);
    }

    TAcadPoint place(const TAcadPoint& p) const
    {
        // Scaling must come before turning, or unequal X and Y scales would act along the wrong
        // axes. With block base (1,0), scale 2, rotation 90 and INSERT point (10,5), the point
        // (3,0) becomes (2,0), then (4,0), then (0,4), and ends at (10,9).
        return PointAdd(RotateZ(PointScale(PointSub(p, base_), insert_.scale), cos_, sin_),
                        insert_.base);
    }

private:
    const TInsertBlk& insert_;
    TAcadPoint base_;
    long double cos_ = 1, sin_ = 0;
};

// Copies one block's lines, circles, arcs and texts under one INSERT.
class BlockCopier {
public:
    BlockCopier(DxfStore& s, const BlockIndex& index, bool placeMTextDirection)
        : s_(s), index_(index), placeMTextDirection_(placeMTextDirection)
    {
    }

    void copy(const TInsertBlk& insert)
    {
        const TBlockBlk* block = index_.firstBlock(s_, insert.name);
        // The budget is tested once per block, before its first record, so a block that has been
        // started is finished and the total may pass the budget by up to that block's size. A name
        // with no block definition adds nothing, even if records carry it.
        if (!block || ExpansionBytes(s_) >= index_.budget())
            return;
        const Placement placement(insert, block->base);
        LayerRule rule(s_, insert.layer, insert.ltype);
        // Radii and text heights take a single factor, the size of the X scale. The absolute value
        // keeps them positive under mirroring: radius 3 at X scale -2 becomes 6.
        const double radiusScale = std::fabs(static_cast<double>(insert.scale.X));
        for (uint32_t i : index_.lines(insert.name)) {
            // The block's record is copied first and then changed in place, so the Block array
            // stays as it was for the next INSERT of the same block. The reference is used only
            // until the next append to DrawLines, which may move the array.
            TAcadLineBlk& line = appendInChunks(s_.DrawLines, kGrowthChunk, s_.BlockLines[i]);
            line.st = placement.place(line.st);
            line.ed = placement.place(line.ed);
            finish(line, insert, rule);
        }
        for (uint32_t i : index_.circles(insert.name)) {
            TCircleBlk& circle = appendInChunks(s_.DrawCircles, kGrowthChunk, s_.BlockCircles[i]);
            circle.center = placement.place(circle.center);
            circle.hankei *= radiusScale;
            finish(circle, insert, rule);
        }
        for (uint32_t i : index_.arcs(insert.name)) {
            TArcBlk& arc = appendInChunks(s_.DrawArcs, kGrowthChunk, s_.BlockArcs[i]);
            arc.center = placement.place(arc.center);
            arc.hankei *= radiusScale;
            // Placing the centre does not turn the curve, so the rotation is added to both angles
            // and the sweep stays the same: 30 to 120 under a rotation of 45 becomes 75 to 165.
            arc.st += insert.rotate;
            arc.ed += insert.rotate;
            finish(arc, insert, rule);
        }
        for (uint32_t i : index_.texts(insert.name)) {
            TTextBlk& text = appendInChunks(s_.DrawTexts, kGrowthChunk, s_.BlockTexts[i]);
            text.pt10 = placement.place(text.pt10);
            // The second point of a single-line text is a position and is always placed. That of
            // an MTEXT is placed only when the caller asks, which the nested pass does and the
            // drawing INSERT pass does not.
            if (placeMTextDirection_ || !text.mtflag)
                text.pt11 = placement.place(text.pt11);
            text.code40 *= radiusScale;
            finish(text, insert, rule);
        }
    }

private:
    // The copy, appended to its array already, takes the INSERT's space and
    // extrusion and the layer rule.
    template <class Record>
    static void finish(Record& copy, const TInsertBlk& insert, LayerRule& rule)
    {
        // Whether a copy counts as model space is thus decided by the INSERT, whatever the record
        // inside the block said.
        copy.code67 = insert.code67;
        copy.code210 = insert.code210;
        rule.apply(copy);
    }

    DxfStore& s_;
    const BlockIndex& index_;
    bool placeMTextDirection_;
};

// Copies the block content of every insert that `admitted` lets through,
// with room made first for the copies that the budget will let in (whole
// blocks, as BlockCopier makes them).
template <class Inserts, class Admitted>
ExpansionRoom roomUnderInserts(const DxfStore& s, const BlockIndex& index, const Inserts& inserts,
                               Admitted admitted, std::size_t bytes)
{
    ExpansionRoom room;
    for (const TInsertBlk& insert : inserts) {
        // The running total never falls, so stopping here gives the same result as
        // BlockCopier::copy, which is called for the remaining INSERTs but returns at once.
        if (bytes >= index.budget())
            break;
        if (admitted(insert) && index.firstBlock(s, insert.name))
            bytes += room.addBlock(index, insert.name);
    }
    return room;
}

template <class Inserts, class Admitted>
void copyUnderInserts(DxfStore& s, const BlockIndex& index, const Inserts& inserts,
                      Admitted admitted, bool placeMTextDirection)
{
    // The forecast starts from what the store already holds, the same figure the copier will see
    // at its first INSERT.
    roomUnderInserts(s, index, inserts, admitted, ExpansionBytes(s)).make(s);
    BlockCopier copier(s, index, placeMTextDirection);
    for (const TInsertBlk& insert : inserts)
        if (admitted(insert))
            copier.copy(insert);
}

// A dimension picture is copied as it stands: lines, arcs, solids as triangle
// outlines, texts; circles are left out.
void copyDimensionPicture(DxfStore& s, const BlockIndex& index, const QString& name)
{
    // No budget test is made here, and neither placement nor layer rule is applied.
    for (uint32_t i : index.lines(name))
        appendInChunks(s.DrawLines, kGrowthChunk, s.BlockLines[i]);
    for (uint32_t i : index.arcs(name))
        appendInChunks(s.DrawArcs, kGrowthChunk, s.BlockArcs[i]);
    for (uint32_t i : index.solids(name)) {
        const TSolidBlk& solid = s.BlockSolids[i];
        const TAcadPoint* corners[] = {&solid.p1, &solid.p2, &solid.p3};
        // The edges run p1-p2, p2-p3 and p3-p1, the remainder bringing k = 2 back to corner 0.
        // pictureRoom counts three lines per solid to match.
        for (int k = 0; k < 3; ++k) {
            TAcadLineBlk& edge = appendInChunks(s.DrawLines, kGrowthChunk);
            edge.bname = solid.bname;
            edge.layer = solid.layer;
            edge.color = solid.color;
            edge.ltype = solid.ltype;
            edge.code210 = Extrusion();
            edge.st = *corners[k];
            edge.ed = *corners[(k + 1) % 3];
        }
    }
    for (uint32_t i : index.texts(name))
        appendInChunks(s.DrawTexts, kGrowthChunk, s.BlockTexts[i]);
}

// The INSERTs inside block B, placed by a drawing INSERT I of B: the nested
// point taken relative to B's base, scaled and turned by I and moved to I's
// point; rotations add, scales multiply.
void liftNestedInserts(DxfStore& s, const BlockIndex& index, const TBlockBlk& block,
                       const TInsertBlk& insert)
{
    const Placement placement(insert, block.base);
    LayerRule rule(s, insert.layer, insert.ltype);
    for (const TInsertBlk& nested : block.InsertAry) {
        // Tested before each lift, so the total passes the budget by less than one TInsertBlk.
        if (ExpansionBytes(s) >= index.budget())
            return;
        TInsertBlk lifted = nested;
        lifted.code67 = insert.code67;
        lifted.code210 = insert.code210;
        // Resolving the layer now lets the rule reach through two levels. A line on layer "0"
        // takes the lifted INSERT's layer when it is copied later, and if that INSERT was itself
        // on "0", this is already the outer INSERT's layer.
        rule.apply(lifted);
        // The lifted record must give in one step what both INSERTs give in turn: rotations 30 and
        // 45 become 75, and scales 2 and 3 become 6.
        lifted.rotate = nested.rotate + insert.rotate;
        lifted.scale = PointScale(nested.scale, insert.scale);
        lifted.base = placement.place(nested.base);
        s.NestedInserts.push_back(std::move(lifted));
    }
}

// The INSERTs inside an anonymous block, already in drawing coordinates, with
// the layer rule against the block itself.
void handOnAnonymousInserts(DxfStore& s, const BlockIndex& index, const TBlockBlk& block)
{
    // The block stands in as owner because no INSERT places it here; point, scale, rotation and
    // space stay as read.
    LayerRule rule(s, block.layer, block.ltype);
    for (const TInsertBlk& nested : block.InsertAry) {
        if (ExpansionBytes(s) >= index.budget())
            return;
        TInsertBlk copy = nested;
        rule.apply(copy);
        s.NestedInserts.push_back(std::move(copy));
    }
}

// The records copyDimensionPicture appends for one picture.
ExpansionRoom pictureRoom(const BlockIndex& index, const QString& name)
{
    ExpansionRoom room;
    // Circles stay at zero because the picture copy leaves them out.
    room.lines = index.lines(name).size() + 3 * index.solids(name).size();
    room.arcs = index.arcs(name).size();
    room.texts = index.texts(name).size();
    return room;
}

bool isDrawn(const TInsertBlk& insert) { return insert.code60 == 0; }

bool admitsNested(const DxfStore& s, const BlockIndex& index, const TInsertBlk& nested)
{
    // The test looks at dimBlkName, not at the name of the block to be copied. An anonymous one is
    // refused only when the drawing has dimensions and none of them names it as its picture.
    return !isAnonymous(nested.dimBlkName) || s.DrawDimensions.empty()
           || index.isDimensionPicture(nested.dimBlkName);
}

} // namespace

// The return value covers this block alone, so callers can add it to a total that began with bytes
// already in the store. Solids are not counted, since BlockCopier does not copy them. Callers
// check firstBlock beforehand.
std::size_t ExpansionRoom::addBlock(const BlockIndex& index, const QString& name)
{
    const std::size_t l = index.lines(name).size(), c = index.circles(name).size(),
                      a = index.arcs(name).size(), t = index.texts(name).size();
    lines += l;
    circles += c;
    arcs += a;
    texts += t;
    return l * sizeof(TAcadLineBlk) + c * sizeof(TCircleBlk) + a * sizeof(TArcBlk)
        + t * sizeof(TTextBlk);
}

ExpansionRoom& ExpansionRoom::operator+=(const ExpansionRoom& more)
{
    lines += more.lines;
    circles += more.circles;
    arcs += more.arcs;
    texts += more.texts;
    return *this;
}

std::size_t ExpansionRoom::bytes() const
{
    return lines * sizeof(TAcadLineBlk) + circles * sizeof(TCircleBlk) + arcs * sizeof(TArcBlk)
        + texts * sizeof(TTextBlk);
}

void ExpansionRoom::make(DxfStore& s) const
{
    makeRoom(s.DrawLines, lines);
    makeRoom(s.DrawCircles, circles);
    makeRoom(s.DrawArcs, arcs);
    makeRoom(s.DrawTexts, texts);
}

std::size_t ExpansionBytes(const DxfStore& s)
{
    // Sizes are counted, not capacities, so reserving room uses up no budget.
    return s.DrawLines.size() * sizeof(TAcadLineBlk) + s.DrawCircles.size() * sizeof(TCircleBlk)
        + s.DrawArcs.size() * sizeof(TArcBlk) + s.DrawTexts.size() * sizeof(TTextBlk)
        + s.NestedInserts.size() * sizeof(TInsertBlk);
}

BlockIndex::BlockIndex(const DxfStore& s, std::size_t budget) : budget_(budget)
{
    for (std::size_t i = 0; i < s.Blocks.size(); ++i) {
        Entry& e = entry(s.Blocks[i].name);
        // With duplicate names the lowest index wins: blocks at 2 and 5 sharing a name give 2. The
        // value stays -1 for an entry created only by records or INSERTs, which is how firstBlock
        // tells an undefined block.
        if (e.firstBlock < 0)
            e.firstBlock = static_cast<int>(i);
    }
    auto collect = [this](const auto& records, std::vector<uint32_t> Entry::*list) {
        for (std::size_t i = 0; i < records.size(); ++i)
            (entry(records[i].bname).*list).push_back(static_cast<uint32_t>(i));
    };
    collect(s.BlockLines, &Entry::lines);
    collect(s.BlockCircles, &Entry::circles);
    collect(s.BlockArcs, &Entry::arcs);
    collect(s.BlockTexts, &Entry::texts);
    collect(s.BlockSolids, &Entry::solids);
    for (std::size_t i = 0; i < s.DrawInserts.size(); ++i)
        entry(s.DrawInserts[i].name).drawInserts.push_back(static_cast<uint32_t>(i));
    for (const TDimensionBlk& d : s.DrawDimensions)
        dimensionBlocks_.insert(d.dimblkName);
}

const BlockIndex::Entry* BlockIndex::find(const QString& name) const
{
    // Keeping a copy in lastName_ holds the shared characters alive, so a match on them cannot
    // come from a different string reusing the memory. Misses are remembered too, as null. Since
    // this const method writes to members, threads must not share one index.
    if (lastKnown_ && sameData(lastName_, name))
        return lastEntry_;
    const auto it = entries_.constFind(name);
    lastName_ = name;
    lastKnown_ = true;
    lastEntry_ = it == entries_.constEnd() ? nullptr : &it.value();
    return lastEntry_;
}

const TBlockBlk* BlockIndex::firstBlock(const DxfStore& s, const QString& name) const
{
    const Entry* e = find(name);
    // The index stores a position, so s must be the store it was built from.
    return e && e->firstBlock >= 0 ? &s.Blocks[static_cast<std::size_t>(e->firstBlock)] : nullptr;
}

std::span<const uint32_t> BlockIndex::listOf(const QString& name,
                                             std::vector<uint32_t> Entry::*list) const
{
    const Entry* e = find(name);
    // An unknown name gives an empty span, so callers can loop without a test.
    return e ? std::span<const uint32_t>(e->*list) : std::span<const uint32_t>();
}

ExpansionRoom CountDrawInsertCopies(const DxfStore& s, const BlockIndex& index, std::size_t bytes)
{
    return roomUnderInserts(s, index, s.DrawInserts, isDrawn, bytes);
}

ExpansionRoom CountDimensionPictures(const DxfStore& s, const BlockIndex& index)
{
    ExpansionRoom room;
    // Walking Blocks rather than DrawDimensions means that dimensions sharing a picture do not
    // multiply it, and a picture name without a block adds nothing.
    for (const TBlockBlk& block : s.Blocks)
        if (block.code60 == 0 && index.isDimensionPicture(block.name))
            room += pictureRoom(index, block.name);
    return room;
}

ExpansionRoom CountDimensionBlockCopies(const DxfStore& s, const BlockIndex& index,
                                        std::size_t bytes)
{
    // Pictures and lifts in the order ExpandDimensionBlocks makes them, then
    // the copies under the lifted INSERTs that ExpandNestedInserts admits.
    ExpansionRoom room;
    // Pointers into the blocks' InsertAry, valid because s is not changed here. The forecast
    // assumes that NestedInserts starts empty, as records already in it would be expanded too.
    std::vector<const QString*> admittedNames;
    auto lift = [&](const TInsertBlk& nested) {
        if (bytes >= index.budget())
            return;
        // The bytes count even when the record is refused below, because lifting does not ask for
        // admission; that is tested only when the content is copied.
        bytes += sizeof(TInsertBlk);
        if (admitsNested(s, index, nested))
            admittedNames.push_back(&nested.name);
    };
    for (const TBlockBlk& block : s.Blocks) {
        if (block.code60 != 0)
            continue;
        if (index.isDimensionPicture(block.name)) {
            const ExpansionRoom picture = pictureRoom(index, block.name);
            bytes += picture.bytes();
            room += picture;
        }
        // Each drawing INSERT of the block lifts its whole InsertAry, so three INSERTs of a block
        // holding two nested ones make six lifts.
        for (std::size_t n = index.drawInserts(block.name).size(); n > 0; --n)
            for (const TInsertBlk& nested : block.InsertAry)
                lift(nested);
        if (isAnonymous(block.name))
            for (const TInsertBlk& nested : block.InsertAry)
                lift(nested);
    }
    for (const QString* name : admittedNames) {
        if (bytes >= index.budget())
            break;
        if (index.firstBlock(s, *name))
            bytes += room.addBlock(index, *name);
    }
    return room;
}

void ExpandDrawInserts(DxfStore& s, const BlockIndex& index)
{
    copyUnderInserts(s, index, s.DrawInserts, isDrawn, false);
}

void ExpandDimensionBlocks(DxfStore& s, const BlockIndex& index)
{
    // Pictures are copied once each, whatever the budget; lifts stop at it.
    const ExpansionRoom room = CountDimensionPictures(s, index);
    std::size_t lifts = 0;
    for (const TBlockBlk& block : s.Blocks) {
        if (block.code60 != 0)
            continue;
        const std::size_t placements =
            index.drawInserts(block.name).size() + (isAnonymous(block.name) ? 1 : 0);
        lifts += block.InsertAry.size() * placements;
    }
    room.make(s);
    const std::size_t used = ExpansionBytes(s) + room.bytes();
    // The values are unsigned, so the subtraction is made only when it cannot wrap round.
    const std::size_t left = used < index.budget() ? index.budget() - used : 0;
    // The extra one is for the lift that crosses the budget. With 250 bytes left and records of
    // 100, lifts start at 0, 100 and 200, which makes 250 / 100 + 1 = 3.
    makeRoom(s.NestedInserts, std::min(lifts, left / sizeof(TInsertBlk) + 1));
    for (const TBlockBlk& block : s.Blocks) {
        if (block.code60 != 0)
            continue;
        if (index.isDimensionPicture(block.name))
            copyDimensionPicture(s, index, block.name);
        if (block.InsertAry.empty())
            continue;
        for (uint32_t i : index.drawInserts(block.name))
            liftNestedInserts(s, index, block, s.DrawInserts[i]);
        if (isAnonymous(block.name))
            handOnAnonymousInserts(s, index, block);
    }
    // The index still holds, since only the drawable arrays and NestedInserts have grown.
    // NestedInserts is not cleared, so calling ExpandNestedInserts again afterwards would append
    // the same copies a second time.
    if (!s.NestedInserts.empty())
        ExpandNestedInserts(s, index);
}

void ExpandNestedInserts(DxfStore& s, const BlockIndex& index)
{
    // BlockCopier does not look at the INSERTs of the block it copies, which is what ends the
    // nesting at this level.
    copyUnderInserts(
        s, index, s.NestedInserts,
        [&](const TInsertBlk& nested) { return admitsNested(s, index, nested); }, true);
}

// The temporary index lives until the call returns. Building it scans the blocks and their
// records, so a caller running several passes does better to build one and pass it in.
void ExpandDrawInserts(DxfStore& s) { ExpandDrawInserts(s, BlockIndex(s)); }

void ExpandDimensionBlocks(DxfStore& s) { ExpandDimensionBlocks(s, BlockIndex(s)); }

void ExpandNestedInserts(DxfStore& s) { ExpandNestedInserts(s, BlockIndex(s)); }

} // namespace dxf
