#pragma once
// A generated drawing library for the search benchmarks: folders of empty
// drawings with Japanese and English names and a description file in each
// folder (every other one in CP932, the rest in UTF-8 with a mark).
#include <QDateTime>
#include <QString>

namespace benchgen {

struct LibraryShape {
    int groups = 100;            // folders at the first level
    int foldersPerGroup = 50;    // folders in each of them
    int drawingsPerFolder = 20;
};

// Writes the library under top; folders and description files get time, so
// that an index trusts them. Returns the number of drawings written.
int writeSearchLibrary(const QString& top, const LibraryShape& shape, const QDateTime& time);

} // namespace benchgen
