/*
 * Gives folder paths one clean form and the text range of what lies below them.
 */
#include "search/indexpaths.h"

#include <QDir>

namespace search {

QString cleanFolder(const QString& folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

QString belowStart(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString belowEnd(const QString& folder)
{
    QString end = belowStart(folder);
    // The closing "/" becomes "0", so "/a" ends at "/a0" and "/ab" stays outside.
    end.back() = QChar(end.back().unicode() + 1);
    return end;
}

bool isBelowOrAt(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(belowStart(folder));
}

} // namespace search
