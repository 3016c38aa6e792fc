#include "dxf/loading.h"
#include "platform/filenames.h"

#include "dxf/expand.h"
#include "dxf/extents.h"
#include "dxf/flatten.h"
#include "dxf/layers.h"
#include "dxf/prefault.h"
#include "dxf/probes.h"
#include "dxf/reader.h"
#include "dxf/sidejob.h"
#include "platform/reportsink.h"

#include <QElapsedTimer>
#include <QFileInfo>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <new>
#include <optional>

namespace dxf {

namespace {

constexpr double kCurveStepDeg = 10;

// Work smaller than this is not worth a second thread: polylines of fewer
// vertices are counted, and fewer bytes of new array asked for, on the
// calling thread (the pages then come as they are written).
constexpr std::size_t kVerticesApart = 4096;
constexpr std::size_t kPrefaultBytes = std::size_t(1) << 20;

bool hasDxfExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && name.mid(dot).toUpper() == QLatin1String(".DXF");
}

// Gives memory freed so far back to the system. The reader's staging chunks
// are freed among small allocations that stay (names, texts), so the C
// library would keep those pages for the process while the preparation that
// follows takes hundreds of megabytes of new ones.
void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Runs a flattening step when its source array has records, then empties it.
template <class T, class Step>
void consume(std::vector<T>& source, Step step)
{
    if (source.empty())
        return;
    step();
    emptyArray(source);
}

} // namespace

bool LoadDxfFile(DxfStore& s, const QString& Path, DxfProgress* ProgressBar,
                 platform::ReportSink* Reports, QString& ResultText, QElapsedTimer* ReadTimer)
{
    if (!platform::isFile(Path) || !hasDxfExtension(Path))
        return false;
    QString signature;
    if (ReadFileSignature(Path, signature) && SignatureRefused(signature))
        return false;
    if (ReadTimer)
        ReadTimer->start();
    QString version, codePage;
    if (!ReadDxfVersion(Path, version) || !ReadDxfCodePage(Path, codePage))
        return false;
    QString readVersion;
    ReadDxf(s, Path, ProgressBar, Reports, ResultText, EncodingForVersion(version, codePage),
            readVersion);
    releaseFreedMemory();
    return true;
}

void ReportOutOfMemory(platform::ReportSink* Reports, const QString& Path)
{
    platform::reportTo(Reports, {QStringLiteral("DxfReport"),
                                 platform::displayFileName(QFileInfo(Path).fileName()) + u'\n'
                                     + QStringLiteral("メモリが足りないため図面を読み込めません．")});
}

namespace {

// CountPreparedRecords, given what the curve steps append and the outline
// lines.
ExpansionRoom countPrepared(const DxfStore& s, const BlockIndex* index,
                            const PreparedCounts& curves, std::size_t outlineLines)
{
    ExpansionRoom room;
    room.lines = curves.lines + outlineLines;
    room.arcs = curves.arcs;
    // Expansion copies stop at a budget that counts the flattened records.
    std::size_t bytes = ExpansionBytes(s) + curves.lines * sizeof(TAcadLineBlk)
        + curves.arcs * sizeof(TArcBlk);
    if (index && !s.DrawInserts.empty()) {
        const ExpansionRoom copies = CountDrawInsertCopies(s, *index, bytes);
        bytes += copies.bytes();
        room += copies;
    }
    if (index && !s.Blocks.empty()) {
        room += CountDimensionBlockCopies(s, *index, bytes);
    }
    return room;
}

} // namespace

ExpansionRoom CountPreparedRecords(const DxfStore& s, const BlockIndex* index)
{
    return countPrepared(s, index, CountCurveRecords(s, kCurveStepDeg), CountOutlineLines(s));
}

void PrepareDrawing(DxfStore& s)
{
    // The drawing's polylines are counted on a second thread while this one
    // does the steps before the counts, which touch other arrays.
    PreparedCounts polylines;
    SideJob countPolylines([&s, &polylines] { polylines = CountPolylineRecords(s, kCurveStepDeg); },
                           s.DrawLwVerts.size() >= kVerticesApart);
    // The lines read are taken to the world now; those that flattening makes
    // are taken as they are made, so that no pass visits every line for it.
    LinesToWorld(s);
    consume(s.BlockLwPolys, [&] {
        FlattenBlockPolylines(s);
        emptyArray(s.BlockLwVerts);
    });
    // Blocks and their records are indexed once, after the block polylines
    // have become lines and arcs, for the counts and both expansion steps.
    std::optional<BlockIndex> index;
    if (!s.DrawInserts.empty() || !s.Blocks.empty())
        index.emplace(s);
    PreparedCounts curves = CountReadCurveRecords(s, kCurveStepDeg);
    const std::size_t outlineLines = CountOutlineLines(s);
    countPolylines.join();
    curves.lines += polylines.lines;
    curves.arcs += polylines.arcs;
    // Each drawable array is enlarged once, to exactly what it will hold: an
    // array grown past its need would be copied again at the end to give the
    // spare room back, with both copies held at once. Circles and texts only
    // grow by expansion, so theirs waits until the polylines and their
    // vertices are gone: enlarging holds an array's old and new copies at
    // once, and the two should not coincide with the vertices.
    const ExpansionRoom room = countPrepared(s, index ? &*index : nullptr, curves, outlineLines);
    makeRoom(s.DrawLines, room.lines);
    makeRoom(s.DrawArcs, room.arcs);
    // Their new pages are asked for beside the flattening that fills them.
    // The counts are exact, so neither array moves meanwhile; and should one
    // move, asking for pages of memory given back changes no byte of it.
    const SpareRoom newLines = SpareRoom::of(s.DrawLines), newArcs = SpareRoom::of(s.DrawArcs);
    std::optional<SideJob> prefault;
    if (newLines.bytes() + newArcs.bytes() >= kPrefaultBytes)
        prefault.emplace([newLines, newArcs] {
            newLines.prefault();
            newArcs.prefault();
        });

    consume(s.DrawLwPolys, [&] {
        FlattenDrawPolylines(s, MadeLines::InWorld);
        emptyArray(s.DrawLwVerts);
    });
    makeRoom(s.DrawCircles, room.circles);
    makeRoom(s.DrawTexts, room.texts);
    consume(s.DrawEllipses, [&] { FlattenEllipses(s, kCurveStepDeg); });
    if (!s.DrawArcs.empty())
        FlattenArcs(s, false, kCurveStepDeg, MadeLines::InWorld);
    if (!s.DrawCircles.empty())
        FlattenCircles(s, false, kCurveStepDeg, MadeLines::InWorld);
    TextsToWorld(s);
    if (prefault)
        prefault->join();

    if (!s.DrawInserts.empty())
        ExpandDrawInserts(s, *index);
    if (!s.Blocks.empty()) {
        try {
            ExpandDimensionBlocks(s, *index);
        } catch (const std::bad_alloc&) {
            throw; // the drawing cannot be prepared at all
        } catch (...) {
            // Dimension pictures and nested INSERTs are extras: whatever they
            // added stays, and the drawing is shown without the rest.
        }
    }
    emptyArray(s.NestedInserts);
    emptyArray(s.DrawInserts);
    emptyArray(s.Blocks);

    consume(s.DrawFaces, [&] { FlattenFaces(s); });
    consume(s.DrawLeaders, [&] { FlattenLeaders(s); });
    consume(s.DrawSolids, [&] { FlattenSolids(s); });
    consume(s.DrawSplines, [&] { FlattenSplines(s); });
    CalcExtentsAndApplyDrawAttributes(s);
    s.cutToCount();
}

} // namespace dxf
