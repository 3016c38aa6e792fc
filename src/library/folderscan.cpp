#include "folderscan.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

QStringList drawingExtensions(bool withDxf)
{
    return withDxf ? QStringList{kDwgExtension, kDxfExtension} : QStringList{kDwgExtension};
}

bool isDrawingName(const QString& name, const QString& ext)
{
    return !ext.isEmpty() && name.endsWith(ext, Qt::CaseInsensitive);
}

bool isDrawingName(const QString& name, const QStringList& exts)
{
    return std::any_of(exts.cbegin(), exts.cend(),
                       [&](const QString& ext) { return isDrawingName(name, ext); });
}

bool isDxfDrawing(const QString& name)
{
    return isDrawingName(name, kDxfExtension);
}

namespace {

QStringList nameFilters(const QStringList& exts)
{
    QStringList filters;
    for (const QString& ext : exts)
        if (!ext.isEmpty())
            filters.append(QStringLiteral("*") + ext);
    return filters;
}

} // namespace

QStringList listDrawings(const QString& folder, const QString& ext)
{
    return listDrawings(folder, QStringList{ext});
}

QStringList listDrawings(const QString& folder, const QStringList& exts)
{
    QStringList names;
    const QStringList filters = nameFilters(exts);
    if (filters.isEmpty())
        return names;
    QDir dir(folder);
    dir.setNameFilters(filters);
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    dir.setSorting(QDir::Unsorted);
    for (const QString& name : dir.entryList())
        if (isDrawingName(name, exts))
            names.append(name);
    return names;
}

bool holdsDrawing(const QString& folder, const QString& ext)
{
    return holdsDrawing(folder, QStringList{ext});
}

bool holdsDrawing(const QString& folder, const QStringList& exts)
{
    const QStringList filters = nameFilters(exts);
    if (filters.isEmpty())
        return false;
    QDirIterator it(folder, filters, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        if (isDrawingName(it.fileName(), exts))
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
