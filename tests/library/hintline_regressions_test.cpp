// Inputs the description-line fuzz target once failed on, replayed.
// The fuzz target's entry under a name of its own: another test of this
// executable replays another target.
#define LLVMFuzzerTestOneInput fuzzHintLineInput
#include "../../fuzz/fuzz_hintline.cpp"
#include "support/fuzzreplay.h"

#include <gtest/gtest.h>

TEST(HintLineFuzzRegressions, ReplayWithoutFailure)
{
    EXPECT_GE(fuzzreplay::replay(QStringLiteral("fuzz_hintline"), LLVMFuzzerTestOneInput), 1);
}
