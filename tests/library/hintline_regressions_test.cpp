// Inputs the description-line fuzz target once failed on, replayed.
// One test binary holds several fuzz targets: each entry point gets its own name.
#define LLVMFuzzerTestOneInput fuzzHintLineEntry
#include "../../fuzz/fuzz_hintline.cpp"
#include "support/fuzzreplay.h"

#include <gtest/gtest.h>

TEST(HintLineFuzzRegressions, ReplayWithoutFailure)
{
    EXPECT_GE(fuzzreplay::replay(QStringLiteral("fuzz_hintline"), LLVMFuzzerTestOneInput), 1);
}
