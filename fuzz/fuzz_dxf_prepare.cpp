// libFuzzer target: arbitrary bytes read from memory into a drawing store and
// prepared (flattening, block expansion, extents, drawing attributes), with
// the invariants of a prepared drawing checked. The file-based target
// fuzz_dxf covers the probes and LoadDxfFile; this one spends its time on the
// preparation steps.
#include "dxf/loading.h"
#include "dxf/reader.h"
#include "dxf_exercise.h"
#include "dxf_prepare_exercise.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    dxf::DxfStore s;
    QString result, version;
    dxf::ReadDxfBytes(s, bytes, QStringLiteral("fuzz.dxf"), nullptr, result,
                      size % 2 ? QByteArray("CP932") : QByteArray("UTF-8"), version);
    dxf::PrepareDrawing(s);
    if (!dxffuzz::preparedStoreFault(s).isEmpty())
        std::abort();
    return 0;
}
