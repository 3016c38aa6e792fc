/*
 * Feeds the search index with this program's drawings and descriptions. libraryIndexOptions
 * registers describeFromHintFile as the callback through which the index obtains descriptions,
 * while registeredTopFolders names the folders to cover.
 */
#include "library/librarysearch.h"

#include "library/folderscan.h"
#include "library/hintfile.h"
#include "library/kestrelsettings.h"
#include "platform/folders.h"
#include "platform/textfile.h"

#include <QHash>

namespace library {

search::IndexOptions libraryIndexOptions()
{
    search::IndexOptions options;
    options.drawingExtensions = drawingExtensions(true);
    options.hintFileName = kHintFileName;
    options.describe = describeFromHintFile;
    return options;
}

std::vector<std::optional<QString>> describeFromHintFile(const QString& hintFile,
                                                         const QStringList& drawings)
{
    // One entry per drawing, in the order of drawings; an entry stays empty when the file is
    // unreadable or no line matches.
    std::vector<std::optional<QString>> out(size_t(drawings.size()));
    platform::TextContent content;
    if (!platform::readTextFile(hintFile, content))
        return out;
    // Walked from the end so that the first line naming a drawing is the one kept.
    QHash<QString, QString> byKey;
    for (auto line = content.lines.crbegin(); line != content.lines.crend(); ++line) {
        const QStringList fields = splitHintLine(*line);
        // insert replaces an earlier value for the same key, which the backward walk relies on. A
        // line with fewer than two fields is skipped, so it cannot hide a later complete line.
        if (fields.size() >= 2)
            byKey.insert(asciiUpper(fields.first()), fields.at(1));
    }
    for (qsizetype i = 0; i < drawings.size(); ++i) {
        const auto found = byKey.constFind(drawingKey(drawings[i]));
        if (found != byKey.cend())
            out[size_t(i)] = *found;
    }
    return out;
}

QStringList registeredTopFolders()
{
    TopDirsFile file;
    readTopDirsFile(file);
    QStringList tops = file.folders;
    if (tops.isEmpty())
        tops.append(platform::programFolder());
    return tops;
}

} // namespace library
