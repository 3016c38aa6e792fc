// Inputs kept for the DWG preview fuzz target (damaged or unusual drawings),
// replayed.
#include "../../fuzz/fuzz_dwgthumb.cpp"
#include "support/fuzzreplay.h"

#include <gtest/gtest.h>

TEST(DwgThumbFuzzRegressions, ReplayWithoutFailure)
{
    EXPECT_GE(fuzzreplay::replay(QStringLiteral("fuzz_dwgthumb"), LLVMFuzzerTestOneInput), 1);
}
