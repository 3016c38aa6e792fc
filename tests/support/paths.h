#pragma once
// Paths of the project's own tree and of the shared corpus beside it.
#include <QDir>
#include <QDirIterator>
#include <QString>
#include <QStringList>

namespace testpaths {

inline QString sourceDir() { return QStringLiteral(TESSALINE_SOURCE_DIR); }

// ../shared/corpus seen from the project root.
inline QString corpusDir() { return sourceDir() + QStringLiteral("/../shared/corpus"); }

// Every file below folder (hidden ones too), relative to it, sorted.
inline QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

} // namespace testpaths
