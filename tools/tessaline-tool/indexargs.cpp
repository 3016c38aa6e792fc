/*
 * Turns the arguments of find and index into top folders and leftover words, then brings a library
 * index up to date for those folders. parseIndexArgs has to run first, as openFreshIndex relies on
 * both the folder list and the registered flag it sets.
 */
#include "indexargs.h"

#include "library/librarysearch.h"

#include <QFileInfo>
#include <QTextStream>

bool parseIndexArgs(const QStringList& args, IndexArgs& parsed, QString& error)
{
    QStringList tops;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--top")) {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("--top needs a folder");
                return false;
            }
            // Stepping i here keeps the folder out of rest: "--top /a door --top /b" gives tops /a
            // and /b, rest "door".
            tops.append(args[++i]);
        } else if (arg.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("unknown option %1").arg(arg);
            return false;
        } else {
            parsed.rest.append(arg);
        }
    }
    parsed.registered = tops.isEmpty();
    parsed.tops = parsed.registered ? library::registeredTopFolders() : tops;
    return true;
}

bool openFreshIndex(search::LibraryIndex& index, const IndexArgs& args,
                    search::RefreshStats& stats, QString& error)
{
    // Checked before the index is opened, so a mistyped folder ends the run without touching it.
    // Registered folders are held to the same test.
    for (const QString& top : args.tops) {
        if (!QFileInfo(top).isDir()) {
            error = QStringLiteral("%1: no such folder").arg(top);
            return false;
        }
    }
    if (!index.open(search::defaultIndexPath())) {
        error = QStringLiteral("no library index: %1").arg(index.lastError());
        return false;
    }
    if (index.isPrivate())
        QTextStream(stderr) << "tessaline-tool: " << search::defaultIndexPath()
                            << " is in use or cannot be written; a private index serves this run\n";
    stats = index.refresh(args.tops, args.registered);
    // The refresh itself can leave the index closed, hence a second check.
    if (!index.isOpen()) {
        error = QStringLiteral("no library index: %1").arg(index.lastError());
        return false;
    }
    return true;
}
