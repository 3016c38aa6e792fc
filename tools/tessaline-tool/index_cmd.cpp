// tessaline-tool index [--top DIR]...: builds or refreshes the library index
// for the top folders (without --top, the registered ones) and prints one
// JSON object saying what it did.
#include "command.h"
#include "indexargs.h"

#include "library/librarysearch.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {

int runIndex(const QStringList& args)
{
    IndexArgs parsed;
    QString error;
    if (!parseIndexArgs(args, parsed, error))
        return toolError(error + QStringLiteral("\nusage: index [--top DIR]..."));
    if (!parsed.rest.isEmpty())
        return toolError(QStringLiteral("usage: index [--top DIR]..."));

    search::LibraryIndex index(library::libraryIndexOptions());
    search::RefreshStats stats;
    if (!openFreshIndex(index, parsed, stats, error))
        return toolError(error);
    const QJsonObject report{
        {"index", index.path()},
        {"private", index.isPrivate()},
        {"rebuilt", stats.rebuilt},
        {"folders", stats.folders},
        {"foldersListed", stats.foldersListed},
        {"hintFilesRead", stats.hintFilesRead},
        {"drawings", stats.drawings},
        {"added", stats.added},
        {"updated", stats.updated},
        {"removed", stats.removed},
        {"descriptionsChanged", stats.descriptionsChanged},
        {"seconds", stats.seconds},
    };
    QTextStream(stdout) << QJsonDocument(report).toJson(QJsonDocument::Compact) << "\n";
    return stats.complete ? 0 : 2;
}

ToolCommand indexCommand{"index", "index [--top DIR]...", runIndex};

} // namespace
