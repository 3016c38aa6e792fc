#include "treedrawings.h"

#include "library/folderscan.h"

#include <QDirIterator>
#include <algorithm>

QStringList treeDrawings(const QString& top, const QStringList& exts)
{
    QStringList found;
    QDirIterator it(top, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (name.size() > 5 && isDrawingName(name, exts))
            found.append(it.filePath());
    }
    std::sort(found.begin(), found.end(), nameLess);
    return found;
}
