#pragma once
// What the find and index commands share: the "--top DIR" options, and the
// library index opened in the user's cache folder and brought up to date.
#include "search/libraryindex.h"

#include <QStringList>

struct IndexArgs {
    QStringList tops;          // the --top folders, else the registered ones
    bool registered = true;    // no --top was given
    QStringList rest;          // the other arguments, in order
};

// Splits "--top DIR" pairs from the other arguments; false (with a message
// in error) on a "--top" without a folder or an unknown option.
bool parseIndexArgs(const QStringList& args, IndexArgs& parsed, QString& error);

// Opens the index and refreshes it for the top folders (the trees of other
// top folders are dropped only when the registered ones are used). False,
// with a message in error, when a top folder is missing or no index can be had.
bool openFreshIndex(search::LibraryIndex& index, const IndexArgs& args,
                    search::RefreshStats& stats, QString& error);
