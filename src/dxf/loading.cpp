#include "dxf/loading.h"

#include "dxf/expand.h"
#include "dxf/extents.h"
#include "dxf/flatten.h"
#include "dxf/layers.h"
#include "dxf/probes.h"
#include "dxf/reader.h"

#include <QElapsedTimer>
#include <QFileInfo>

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

} // namespace

bool LoadDxfFile(DxfStore& s, const QString& Path, DxfProgress* ProgressBar, QWidget* OwnerWindow,
                 QString& ResultText, QElapsedTimer* ReadTimer)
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
    ReadDxf(s, Path, ProgressBar, OwnerWindow, ResultText, EncodingForVersion(version), readVersion);
    return true;
}

void PrepareDrawing(DxfStore& s)
{
    if (!s.BlockLwPolys.empty()) {
        FlattenBlockPolylines(s);
        emptyArray(s.BlockLwPolys);
        emptyArray(s.BlockLwVerts);
    }
    if (!s.DrawLwPolys.empty()) {
        FlattenDrawPolylines(s);
        emptyArray(s.DrawLwPolys);
        emptyArray(s.DrawLwVerts);
    }
    if (!s.DrawEllipses.empty()) {
        FlattenEllipses(s, kCurveStepDeg);
        emptyArray(s.DrawEllipses);
    }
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
        } catch (...) {
            // Dimension pictures and nested INSERTs are extras: whatever they
            // added stays, and the drawing is shown without the rest.
        }
    }
    emptyArray(s.NestedInserts);
    emptyArray(s.DrawInserts);
    emptyArray(s.Blocks);

    if (!s.DrawFaces.empty()) {
        FlattenFaces(s);
        emptyArray(s.DrawFaces);
    }
    if (!s.DrawLeaders.empty()) {
        FlattenLeaders(s);
        emptyArray(s.DrawLeaders);
    }
    if (!s.DrawSolids.empty()) {
        FlattenSolids(s);
        emptyArray(s.DrawSolids);
    }
    if (!s.DrawSplines.empty()) {
        FlattenSplines(s);
        emptyArray(s.DrawSplines);
    }
    CalcExtents(s);
    ApplyDrawAttributes(s);
    s.cutToCount();
}

} // namespace dxf
