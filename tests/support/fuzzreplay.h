#pragma once
// Replays the inputs kept under fuzz/regressions/<target>/ through a fuzz
// target's entry point.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "support/paths.h"

namespace fuzzreplay {

// Runs entry on every file of the target's regression folder; returns how
// many there were.
inline int replay(const QString& target, const std::function<int(const uint8_t*, size_t)>& entry)
{
    const QDir dir(testpaths::sourceDir() + QStringLiteral("/fuzz/regressions/") + target);
    int count = 0;
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        entry(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        ++count;
    }
    return count;
}

} // namespace fuzzreplay
