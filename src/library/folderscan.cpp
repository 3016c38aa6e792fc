#include "folderscan.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

bool isDrawingName(const QString& name, const QString& ext)
{
    return !ext.isEmpty() && name.endsWith(ext, Qt::CaseInsensitive);
}

namespace {

QDirIterator drawingIterator(const QString& folder, const QString& ext)
{
    return QDirIterator(folder, {QStringLiteral("*") + ext},
                        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

QStringList listDrawings(const QString& folder, const QString& ext)
{
    QStringList names;
    QDir dir(folder);
    dir.setNameFilters({QStringLiteral("*") + ext});
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    dir.setSorting(QDir::Unsorted);
    for (const QString& name : dir.entryList())
        if (isDrawingName(name, ext))
            names.append(name);
    return names;
}

bool holdsDrawing(const QString& folder, const QString& ext)
{
    QDirIterator it = drawingIterator(folder, ext);
    while (it.hasNext()) {
        it.next();
        if (isDrawingName(it.fileName(), ext))
            return true;
    }
    return false;
}

QStringList listFoldersBelow(const QString& top, const std::function<bool()>& onFolder)
{
    QStringList folders;
    // Depth first: a folder, then everything below it, then its next sibling.
    std::function<bool(const QString&)> walk = [&](const QString& folder) {
        QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            if (info.isSymLink())
                continue;
            folders.append(info.filePath());
            if (onFolder && !onFolder())
                return false;
            if (!walk(info.filePath()))
                return false;
        }
        return true;
    };
    walk(QDir::cleanPath(top));
    return folders;
}

QString withTrailingSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + QLatin1Char('/');
}

QString joinFolder(const QString& top, const QString& sub)
{
    const QString base = withTrailingSlash(top);
    if (sub.isEmpty() || sub == QLatin1String("."))
        return base;
    return withTrailingSlash(base + sub);
}

bool nameLess(const QString& a, const QString& b)
{
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

void sortNames(QStringList& names)
{
    std::sort(names.begin(), names.end(), nameLess);
}
