#pragma once
// One DXF file through the whole loading sequence (LoadDxfFile, then
// PrepareDrawing), with the invariants of a prepared drawing checked: only
// the kept arrays hold records and the extents are finite and ordered.
// Shared by the fuzz target and the test that replays the inputs the fuzzer
// once found.
#include "dxf/loading.h"
#include "dxf/store.h"

#include <QString>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace dxffuzz {

inline bool keptAfterPreparation(const char* array)
{
    for (const char* kept : {"Layers", "Views", "BlockLines", "BlockCircles", "BlockArcs",
                             "BlockTexts", "BlockSolids", "BlockEllipses", "DrawLines",
                             "DrawCircles", "DrawArcs", "DrawTexts", "DrawDimensions"})
        if (std::strcmp(array, kept) == 0)
            return true;
    return false;
}

// Empty when the prepared store holds what it should, else what is wrong.
inline QString preparedStoreFault(dxf::DxfStore& s)
{
    QString fault;
    s.forEachArray([&fault](const char* array, const auto& records) {
        if (!keptAfterPreparation(array) && !records.empty())
            fault += QStringLiteral("%1 not emptied; ").arg(QLatin1String(array));
    });
    for (const dxf::TAcadPoint& p : {s.ExtMin, s.ExtMax})
        if (!std::isfinite(static_cast<double>(p.X)) || !std::isfinite(static_cast<double>(p.Y))
            || p.Z != 0)
            fault += QStringLiteral("extents not finite; ");
    if (!(s.ExtMin.X <= s.ExtMax.X && s.ExtMin.Y <= s.ExtMax.Y))
        fault += QStringLiteral("extents out of order; ");
    return fault;
}

// Loads and prepares the DXF file at path (its name must end in .dxf);
// aborts when the prepared store breaks an invariant.
inline void prepareExercise(const QString& path)
{
    dxf::DxfStore s;
    QString result;
    if (!dxf::LoadDxfFile(s, path, nullptr, nullptr, result))
        return;
    dxf::PrepareDrawing(s);
    if (!preparedStoreFault(s).isEmpty())
        std::abort();
}

} // namespace dxffuzz
