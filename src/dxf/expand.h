#pragma once
// Block expansion: copies the content of referenced blocks into the drawable
// arrays (DrawLines, DrawCircles, DrawArcs, DrawTexts), placed in drawing
// coordinates. Nesting is followed one level deep: a drawing INSERT, its
// block, an INSERT inside that block (lifted into NestedInserts, placed by
// the drawing INSERT) and that second block's content.
//
// Nested INSERTs of a named block (a name not beginning with "*") enter
// NestedInserts only through the drawing INSERTs that reference that block,
// placed by each of them. A named block that no drawing INSERT references
// contributes nothing: its nested INSERTs are in block coordinates, and
// taking them unplaced would draw them at the wrong place (the block's own
// content is not drawn either). Only anonymous blocks ("*" names, whose
// content - dimension pictures and the like - is already in drawing
// coordinates) hand their nested INSERTs on unchanged.

#include "dxf/store.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace dxf {

// The memory budget of the expansion's output, shared by the four drawable
// arrays and NestedInserts (records times their size): expansion stops
// adding copies, and lifting INSERTs, once they hold this many bytes, so that
// a small file whose INSERTs multiply through nesting cannot exhaust memory.
// About 3.6 million lines; no array reserves more than will be written.
inline constexpr std::size_t kExpansionBudget = std::size_t(768) << 20;

// The bytes that the budget counts in s.
std::size_t ExpansionBytes(const DxfStore& s);

// Where each block's definition and records stand, built once per load after
// the block polylines have been flattened, so that an INSERT finds its block
// content without scanning the Block arrays. Lists keep array order. Valid
// while Blocks, the Block arrays, DrawInserts and DrawDimensions stay as they
// were when it was built (expansion only appends to the drawable arrays and
// NestedInserts).
class BlockIndex {
public:
    explicit BlockIndex(const DxfStore& s, std::size_t budget = kExpansionBudget);

    // ExpansionBytes at which expansion stops adding copies.
    std::size_t budget() const { return budget_; }

    // The first block of that name, or null.
    const TBlockBlk* firstBlock(const DxfStore& s, const QString& name) const;
    // Indexes of the block's records in the Block array of each kind.
    std::span<const uint32_t> lines(const QString& name) const { return listOf(name, &Entry::lines); }
    std::span<const uint32_t> circles(const QString& name) const { return listOf(name, &Entry::circles); }
    std::span<const uint32_t> arcs(const QString& name) const { return listOf(name, &Entry::arcs); }
    std::span<const uint32_t> texts(const QString& name) const { return listOf(name, &Entry::texts); }
    std::span<const uint32_t> solids(const QString& name) const { return listOf(name, &Entry::solids); }
    // Indexes of the DrawInserts that reference the block of that name.
    std::span<const uint32_t> drawInserts(const QString& name) const
    {
        return listOf(name, &Entry::drawInserts);
    }
    // Whether some DIMENSION names that block as its picture.
    bool isDimensionPicture(const QString& name) const { return dimensionBlocks_.contains(name); }

private:
    struct Entry {
        int firstBlock = -1;
        std::vector<uint32_t> lines, circles, arcs, texts, solids, drawInserts;
    };
    const Entry* find(const QString& name) const;
    std::span<const uint32_t> listOf(const QString& name, std::vector<uint32_t> Entry::*list) const;
    Entry& entry(const QString& name) { return entries_[name]; }

    std::size_t budget_;
    QHash<QString, Entry> entries_; // filled by the constructor only
    QSet<QString> dimensionBlocks_;
    // The last name looked up and its answer: the lookups of one INSERT's
    // copy all name its block by the same shared characters.
    mutable QString lastName_;
    mutable const Entry* lastEntry_ = nullptr;
    mutable bool lastKnown_ = false;
};

// Records an expansion step appends to each drawable array.
struct ExpansionRoom {
    std::size_t lines = 0, circles = 0, arcs = 0, texts = 0;

    // Adds one copy of the block; returns the bytes it adds.
    std::size_t addBlock(const BlockIndex& index, const QString& name);
    ExpansionRoom& operator+=(const ExpansionRoom& more);
    std::size_t bytes() const;
    // Enlarges each drawable array of s, when short, to hold these records more.
    void make(DxfStore& s) const;
};

// What ExpandDrawInserts appends when it starts at `bytes` ExpansionBytes.
ExpansionRoom CountDrawInsertCopies(const DxfStore& s, const BlockIndex& index, std::size_t bytes);
// The dimension pictures that ExpandDimensionBlocks copies.
ExpansionRoom CountDimensionPictures(const DxfStore& s, const BlockIndex& index);
// What ExpandDimensionBlocks appends, pictures and nested copies, when it
// starts at `bytes` ExpansionBytes.
ExpansionRoom CountDimensionBlockCopies(const DxfStore& s, const BlockIndex& index,
                                        std::size_t bytes);

// Copies the block content of every visible drawing INSERT.
void ExpandDrawInserts(DxfStore& s, const BlockIndex& index);
// Copies dimension pictures unchanged, lifts the INSERTs inside blocks into
// NestedInserts and expands them with ExpandNestedInserts.
void ExpandDimensionBlocks(DxfStore& s, const BlockIndex& index);
// Copies the block content of every admitted record of NestedInserts.
void ExpandNestedInserts(DxfStore& s, const BlockIndex& index);

// The same, each with an index of its own.
void ExpandDrawInserts(DxfStore& s);
void ExpandDimensionBlocks(DxfStore& s);
void ExpandNestedInserts(DxfStore& s);

} // namespace dxf
