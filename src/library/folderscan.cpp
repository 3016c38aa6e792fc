/*
 * Filters directory entries by file extension, walks folder trees and builds and orders names. The
 * single-extension forms wrap their argument in a list and use the list forms, so one matching
 * rule serves them all. Folder paths are joined through withTrailingSlash, which keeps separators
 * single.
 */
#include "folderscan.h"

#include "platform/filenames.h"

#include <QDir>
#include <algorithm>

QStringList drawingExtensions(bool withDxf)
{
    return withDxf ? QStringList{kDwgExtension, kDxfExtension} : QStringList{kDwgExtension};
}

bool isDrawingName(const QString& name, const QString& ext)
{
    // Every string ends with an empty one, so without the first test an empty ext would match all
    // names.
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

// Folders are read by the bytes of their names (platform/filenames.h), so
// that a name that is not UTF-8 is listed like any other.

QStringList listDrawings(const QString& folder, const QString& ext)
{
    return listDrawings(folder, QStringList{ext});
}

QStringList listDrawings(const QString& folder, const QStringList& exts)
{
    QStringList names;
    for (const platform::DirEntry& entry : platform::listDirectory(folder))
        if (!entry.isDir && isDrawingName(entry.name, exts))
            names.append(entry.name);
    return names;
}

bool holdsDrawing(const QString& folder, const QString& ext)
{
    return holdsDrawing(folder, QStringList{ext});
}

bool holdsDrawing(const QString& folder, const QStringList& exts)
{
    // Returns at the first match, without collecting names as listDrawings does.
    for (const platform::DirEntry& entry : platform::listDirectory(folder))
        if (!entry.isDir && isDrawingName(entry.name, exts))
            return true;
    return false;
}

QStringList listFoldersBelow(const QString& top, const std::function<bool()>& onFolder)
{
    QStringList folders;
    // Depth first: a folder, then everything below it, then its next sibling.
    std::function<bool(const QString&)> walk = [&](const QString& folder) {
        const QString base = withTrailingSlash(folder);
        for (const platform::DirEntry& entry : platform::listDirectory(folder)) {
            // A link to a parent folder would make the walk endless.
            if (!entry.isDir || entry.isSymLink)
                continue;
            const QString path = base + entry.name;
            // Added before onFolder is asked, so the folder at which the listing stops is still in
            // the result.
            folders.append(path);
            if (onFolder && !onFolder())
                return false;
            // A stop deep in the tree is passed up through each level, ending the loops over
            // siblings too.
            if (!walk(path))
                return false;
        }
        return true;
    };
    // Cleaning turns "/data//a/" into "/data/a", so the paths built from it have no doubled
    // slashes.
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
    // For top "/data", "." gives "/data/" and "sub" gives "/data/sub/".
    if (sub.isEmpty() || sub == QLatin1String("."))
        return base;
    return withTrailingSlash(base + sub);
}

bool nameLess(const QString& a, const QString& b)
{
    const int folded = a.compare(b, Qt::CaseInsensitive);
    // The tie rule puts "A.dwg" before "a.dwg". std::sort is not stable, so without it names
    // differing only in case could change places between listings.
    return folded != 0 ? folded < 0 : a < b;
}

void sortNames(QStringList& names)
{
    std::sort(names.begin(), names.end(), nameLess);
}
