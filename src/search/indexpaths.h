#pragma once
// Folder paths as the library index stores and compares them.
#include <QString>

namespace search {

// folder as an absolute, clean path (no trailing "/").
QString cleanFolder(const QString& folder);

// The first and the first-past-the-end path of everything below folder, in
// the byte order SQLite compares text in.
QString belowStart(const QString& folder);
QString belowEnd(const QString& folder);

// True when path is folder or lies below it.
bool isBelowOrAt(const QString& path, const QString& folder);

} // namespace search
