// The DXF fuzz target itself on the kept inputs: each goes through the reader
// and the loading sequence, and the target leaves no file behind.
#include "../../fuzz/fuzz_dxf.cpp"
#include "support/fuzzreplay.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(FuzzDxfTarget, ReplaysTheKeptInputsAndLeavesNoFileBehind)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const bool hadTmpDir = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray previous = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporary.path().toLocal8Bit());
    ASSERT_EQ(QDir::tempPath(), temporary.path());
    EXPECT_GE(fuzzreplay::replay(QStringLiteral("fuzz_dxf"), LLVMFuzzerTestOneInput), 3);
    EXPECT_EQ(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
    if (hadTmpDir)
        qputenv("TMPDIR", previous);
    else
        qunsetenv("TMPDIR");
}

} // namespace
