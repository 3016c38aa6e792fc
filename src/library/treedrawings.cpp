#include "treedrawings.h"

#include "library/folderscan.h"
#include "platform/filenames.h"

#include <QDir>
#include <algorithm>
#include <functional>

QStringList treeDrawings(const QString& top, const QStringList& exts)
{
    QStringList found;
    // By the bytes of the names, so that a name that is not UTF-8 is found too.
    std::function<void(const QString&)> walk = [&](const QString& folder) {
        const QString base = withTrailingSlash(folder);
        for (const platform::DirEntry& entry : platform::listDirectory(folder)) {
            if (entry.isDir) {
                if (!entry.isSymLink)
                    walk(base + entry.name);
            } else if (entry.name.size() > 5 && isDrawingName(entry.name, exts)) {
                found.append(base + entry.name);
            }
        }
    };
    walk(QDir::cleanPath(top));
    std::sort(found.begin(), found.end(), nameLess);
    return found;
}
