#pragma once
// Files whose names are bytes that are not UTF-8, as archive tools unpack
// them: made, copied and removed by the bytes of their paths (Qt's own file
// classes cannot reach them, QTemporaryDir cannot remove them).
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <ftw.h>
#include <unistd.h>

namespace bytenames {

// テスト.dwg in code page 932.
inline const QByteArray kCp932DrawingName("\x83\x65\x83\x58\x83\x67.dwg");

inline bool writeFile(const QByteArray& path, const QByteArray& content)
{
    FILE* f = std::fopen(path.constData(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(content.constData(), 1, size_t(content.size()), f)
                    == size_t(content.size());
    return std::fclose(f) == 0 && ok;
}

// Copies the file at from (a UTF-8 path) to the path of bytes to.
inline bool copyFile(const QString& from, const QByteArray& to)
{
    QFile source(from);
    return source.open(QIODevice::ReadOnly) && writeFile(to, source.readAll());
}

// Removes everything below folder (a UTF-8 path), whatever the names, and
// folder itself.
inline void removeTree(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    ::nftw(
        path.constData(),
        [](const char* p, const struct stat*, int, struct FTW*) {
            ::remove(p);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

} // namespace bytenames
