#include "dxf/loading.h"

#include "dxf/expand.h"
#include "dxf/extents.h"
#include "dxf/flatten.h"
#include "dxf/layers.h"
#include "dxf/probes.h"
#include "dxf/reader.h"
#include "platform/reportsink.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <new>
#include <optional>

namespace dxf {

namespace {

constexpr double kCurveStepDeg = 10;

bool hasDxfExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && name.mid(dot).toUpper() == QLatin1String(".DXF");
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
    if (!QFileInfo(Path).isFile() || !hasDxfExtension(Path))
        return false;
    QString signature;
    if (ReadFileSignature(Path, signature) && SignatureRefused(signature))
        return false;
    if (ReadTimer)
        ReadTimer->start();
    QString version;
    if (!ReadDxfVersion(Path, version))
        return false;
    QString readVersion;
    ReadDxf(s, Path, ProgressBar, Reports, ResultText, EncodingForVersion(version), readVersion);
    return true;
}

void ReportOutOfMemory(platform::ReportSink* Reports, const QString& Path)
{
    platform::reportTo(Reports, {QStringLiteral("DxfReport"),
                                 QFileInfo(Path).fileName() + u'\n'
                                     + QStringLiteral("メモリが足りないため図面を読み込めません．")});
}

void PrepareDrawing(DxfStore& s)
{
    consume(s.BlockLwPolys, [&] {
        FlattenBlockPolylines(s);
        emptyArray(s.BlockLwVerts);
    });
    consume(s.DrawLwPolys, [&] {
        FlattenDrawPolylines(s);
        emptyArray(s.DrawLwVerts);
    });
    consume(s.DrawEllipses, [&] { FlattenEllipses(s, kCurveStepDeg); });
    if (!s.DrawArcs.empty())
        FlattenArcs(s, false, kCurveStepDeg);
    if (!s.DrawCircles.empty())
        FlattenCircles(s, false, kCurveStepDeg);
    LinesToWorld(s);
    TextsToWorld(s);

    // Blocks and their records are indexed once, after the block polylines
    // have become lines and arcs, for both expansion steps.
    std::optional<BlockIndex> index;
    if (!s.DrawInserts.empty() || !s.Blocks.empty())
        index.emplace(s);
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
    CalcExtents(s);
    ApplyDrawAttributes(s);
    s.cutToCount();
}

} // namespace dxf
