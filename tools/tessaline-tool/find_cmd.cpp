// tessaline-tool find [--top DIR]... QUERY: brings the library index up to
// date, then prints one JSON line per drawing whose name or description holds
// every word of QUERY, best matches first. Without --top, the registered top
// folders of the program folder are searched.
#include "command.h"
#include "indexargs.h"

#include "library/librarysearch.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {

int runFind(const QStringList& args)
{
    IndexArgs parsed;
    QString error;
    if (!parseIndexArgs(args, parsed, error))
        return toolError(error + QStringLiteral("\nusage: find [--top DIR]... QUERY"));
    const QString query = parsed.rest.join(u' ');
    if (query.trimmed().isEmpty())
        return toolError(QStringLiteral("usage: find [--top DIR]... QUERY"));

    search::LibraryIndex index(library::libraryIndexOptions());
    search::RefreshStats stats;
    if (!openFreshIndex(index, parsed, stats, error))
        return toolError(error);
    const std::vector<search::Match> matches = index.find(query, parsed.tops);
    QTextStream out(stdout);
    for (const search::Match& m : matches) {
        const QJsonObject line{{"path", m.path()},
                               {"folder", m.folder},
                               {"name", m.name},
                               {"description", m.description}};
        out << QJsonDocument(line).toJson(QJsonDocument::Compact) << "\n";
    }
    return matches.empty() ? 1 : 0;
}

ToolCommand findCommand{"find", "find [--top DIR]... QUERY", runFind};

} // namespace
