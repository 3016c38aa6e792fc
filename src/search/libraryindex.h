#pragma once
// The library index: every drawing under the registered top folders with its
// folder, name, size, time and description, kept in an SQLite database in
// the user's cache folder, with a full-text index over the matching forms
// (normalize.h) of names and descriptions.
//
// One LibraryIndex is one connection: use it from one thread only. The
// database can always be rebuilt from the folders: a damaged file is made
// anew, and a file that another program keeps locked is left alone while a
// private index serves this run.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace search {

// One drawing of the index.
struct Match {
    QString folder;        // full path of its folder, no trailing "/"
    QString name;          // file name
    QString description;   // empty when there is none
    bool described = false;
    qint64 size = 0;
    QDateTime modified;    // in UTC

    QString path() const;
};

// What a refresh did.
struct RefreshStats {
    int folders = 0;          // folders visited under the top folders
    int foldersListed = 0;    // of them listed again (new or changed)
    int hintFilesRead = 0;    // description files read
    int drawings = 0;         // drawings under the top folders afterwards
    int added = 0;
    int updated = 0;          // size or time changed
    int removed = 0;
    int descriptionsChanged = 0;
    bool rebuilt = false;     // the index file was unusable and made anew
    bool complete = true;     // false when stopped before the end
    double seconds = 0;
};

// The descriptions of drawings (file names) from a folder's description
// file: one entry per drawing, nothing for a drawing the file does not
// describe. Called only for a file that exists.
using DescribeDrawings =
    std::function<std::vector<std::optional<QString>>(const QString& hintFile,
                                                      const QStringList& drawings)>;

struct IndexOptions {
    // The endings of drawing file names, letter case ignored.
    QStringList drawingExtensions{QStringLiteral(".dwg")};
    QString hintFileName;        // the description file of a folder; empty: none
    DescribeDrawings describe;
    int busyTimeoutMs = 3000;    // how long to wait for another program's lock
};

// The index file in the user's cache folder ($XDG_CACHE_HOME/tessaline/).
QString defaultIndexPath();

class LibraryIndex {
public:
    explicit LibraryIndex(IndexOptions options);
    ~LibraryIndex();
    LibraryIndex(const LibraryIndex&) = delete;
    LibraryIndex& operator=(const LibraryIndex&) = delete;

    // Opens the index at path, making it when missing and anew when it is
    // damaged or of another version; when the file is locked or cannot be
    // written, a private index in the temporary folder serves instead. False
    // (see lastError) only when no index at all can be had.
    bool open(const QString& path);
    // The file in use; differs from the path asked for when a private index serves.
    QString path() const;
    bool isPrivate() const;
    bool isOpen() const;
    QString lastError() const;
    // True when the file was found damaged and made anew since the last
    // refresh: the index is empty until the next one.
    bool needsRebuild() const;

    // Brings the index up to date with the trees under tops. A folder whose
    // time is unchanged is not listed again (its sub folders come from the
    // index); a drawing's row changes only when its size or time did; a
    // description file is read again only when its size or time changed or
    // new drawings need descriptions. With pruneOthers the trees of other top
    // folders are dropped. onBatch runs after each committed batch; when it
    // answers false the refresh stops, keeping what was done.
    RefreshStats refresh(const QStringList& tops, bool pruneOthers,
                         const std::function<bool(const RefreshStats&)>& onBatch = {});

    // The drawings under tops (every drawing of the index when tops is empty)
    // whose name or description holds every word of query, best first: exact
    // names, then words found in the name (at its start first), then in the
    // description; ties by name, then by folder. At most limit of them (0: all).
    std::vector<Match> find(const QString& query, const QStringList& tops = {}, int limit = 0);
    // The same drawings in the same order, ranked and cut by SQLite itself
    // rather than over the ranking keys kept in memory: slower for words held
    // by many drawings; kept as the reference the quick path is checked against.
    std::vector<Match> findRankedBySql(const QString& query, const QStringList& tops = {},
                                       int limit = 0);

    class Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace search
