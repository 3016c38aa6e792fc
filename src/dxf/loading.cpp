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

#include <array>
#include <initializer_list>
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

// The new pages of the records a step is about to write, asked for on a
// second thread while the step runs: only those of that step, so that no more
// memory is held at any moment than the step itself would hold by its end
// (the arrays it reads are freed after it). The counts are exact, so no array
// moves meanwhile; and should one move, asking for pages of memory given back
// changes no byte of it.
class PageRequests {
public:
    void ask(std::initializer_list<SpareRoom> rooms)
    {
        wait();
        std::size_t bytes = 0;
        std::array<SpareRoom, 4> asked{};
        std::size_t n = 0;
        for (const SpareRoom& room : rooms) {
            if (n == asked.size())
                break;
            asked[n++] = room;
            bytes += room.bytes();
        }
        if (bytes >= kPrefaultBytes)
            job_.emplace([asked] {
                for (const SpareRoom& room : asked)
                    room.prefault();
            });
    }
    void wait()
    {
        if (job_) {
            job_->join();
            job_.reset();
        }
    }

private:
    std::optional<SideJob> job_;
};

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
                 platform::ReportSink* Reports, QString& ResultText, QElapsedTimer* ReadTimer,
                 const std::atomic<bool>* Stop)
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
            readVersion, nullptr, Stop);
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

bool PrepareDrawing(DxfStore& s, const std::atomic<bool>* stop)
{
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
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
    // The texts read are taken to the world here, where this thread would
    // otherwise wait for the count (no other step touches them before the
    // expansion appends its own).
    TextsToWorld(s);
    PreparedCounts curves = CountReadCurveRecords(s, kCurveStepDeg);
    const std::size_t outlineLines = CountOutlineLines(s);
    countPolylines.join();
    if (stopped())
        return false;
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
    PageRequests pages;
    pages.ask({SpareRoom::of(s.DrawLines, polylines.lines), SpareRoom::of(s.DrawArcs, polylines.arcs)});
    consume(s.DrawLwPolys, [&] {
        FlattenDrawPolylines(s, MadeLines::InWorld);
        emptyArray(s.DrawLwVerts);
    });
    pages.wait();
    if (stopped())
        return false;
    makeRoom(s.DrawCircles, room.circles);
    makeRoom(s.DrawTexts, room.texts);
    pages.ask({SpareRoom::of(s.DrawLines, curves.lines - polylines.lines)});
    consume(s.DrawEllipses, [&] { FlattenEllipses(s, kCurveStepDeg); });
    if (!s.DrawArcs.empty())
        FlattenArcs(s, false, kCurveStepDeg, MadeLines::InWorld);
    if (!s.DrawCircles.empty())
        FlattenCircles(s, false, kCurveStepDeg, MadeLines::InWorld);
    if (stopped())
        return false;
    // Expansion fills what is left but the outlines' lines, made once the
    // INSERTs are freed.
    pages.ask({SpareRoom::of(s.DrawLines, room.lines - curves.lines - outlineLines),
               SpareRoom::of(s.DrawArcs), SpareRoom::of(s.DrawCircles),
               SpareRoom::of(s.DrawTexts)});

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
    pages.wait();
    if (stopped())
        return false;
    emptyArray(s.NestedInserts);
    emptyArray(s.DrawInserts);
    emptyArray(s.Blocks);

    consume(s.DrawFaces, [&] { FlattenFaces(s); });
    consume(s.DrawLeaders, [&] { FlattenLeaders(s); });
    consume(s.DrawSolids, [&] { FlattenSolids(s); });
    consume(s.DrawSplines, [&] { FlattenSplines(s); });
    if (stopped())
        return false;
    CalcExtentsAndApplyDrawAttributes(s);
    s.cutToCount();
    return true;
}

} // namespace dxf
