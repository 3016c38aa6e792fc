#pragma once
// The library index as the program uses it: drawings are "*.dwg" and "*.dxf"
// files (the browser leaves DXF matches out when DXF drawings are turned
// off), and their descriptions come from each folder's description file, read
// as the window reads it.
#include "search/libraryindex.h"

#include <QStringList>

namespace library {

// The most matches the window shows for a query (the best first): enough
// pages to browse, few enough to answer while the user types.
constexpr int kSearchMatchLimit = 1000;

// Index options for the program's drawings and description files.
search::IndexOptions libraryIndexOptions();

// The descriptions of drawings from the description file at hintFile (the
// first line that names a drawing wins, as in the status line); nothing for
// every drawing when the file cannot be read.
std::vector<std::optional<QString>> describeFromHintFile(const QString& hintFile,
                                                         const QStringList& drawings);

// The registered top folders of the program folder; the program folder
// itself when none is registered.
QStringList registeredTopFolders();

} // namespace library
