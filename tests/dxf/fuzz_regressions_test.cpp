// Inputs that the fuzzer once found failing, replayed through the same checks.
#include "../../fuzz/dxf_exercise.h"
#include "support/paths.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(FuzzRegressions, EveryKeptInputPassesTheChecks)
{
    QTemporaryDir dir;
    const QDir inputs(testpaths::sourceDir() + QStringLiteral("/fuzz/regressions/fuzz_dxf"));
    const QStringList files = inputs.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file(inputs.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The checks abort on a failure, which fails the whole test binary.
        dxffuzz::exercise(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()),
                          dir.filePath(QStringLiteral("input.dxf")));
    }
}

} // namespace
