#pragma once
// One refresh of the library index: the folder trees walked, each folder
// listed again only when its time changed, drawings and descriptions brought
// up to date in the database.
#include "search/libraryindex.h"
#include "search/sqlitedb.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace search {

// A stored time standing for "not sure": the folder is listed again (or the
// description file read again) at the next refresh.
constexpr qint64 kUnsure = -1;
// A description file that is not there.
constexpr qint64 kAbsent = -2;
// Times this close to the refresh may still change within the same clock
// tick without the time moving on; they are not trusted.
constexpr qint64 kRacyMs = 2000;

struct FolderRow {
    qint64 id = 0;
    qint64 parent = 0;
    qint64 mtime = kUnsure;
    qint64 hintSize = kAbsent;
    qint64 hintMtime = kAbsent;
};

struct DrawingRow {
    qint64 id = 0;
    qint64 size = 0;
    qint64 mtime = 0;
};

struct FileStamp {
    qint64 size = 0;
    qint64 mtime = 0;
};

// One pass over the trees: the state of a refresh between batches. The
// caller walks the trees (visit answers the folders to go on with) and
// commits the batches.
class Refresher {
public:
    // Reads the folders the index knows; stats count what the refresh does.
    Refresher(sql::Database& db, const IndexOptions& options, RefreshStats& stats);

    // Visits one folder; returns the folders below it to visit, and sets
    // id to the folder's row (0 when it is gone).
    QStringList visit(const QString& path, qint64 parentId, qint64& id);
    void pruneExcept(const QStringList& tops);
    int drawingsUnder(const QStringList& tops);

private:
    void loadFolders();
    qint64 trusted(qint64 mtime) const { return mtime >= m_now - kRacyMs ? kUnsure : mtime; }
    QStringList listFolder(const QString& path, const FolderRow& row, QHash<QString, FileStamp>& added);
    void describeFolder(const QString& path, FolderRow& row, const QHash<QString, FileStamp>& added);
    void dropTree(const QString& path);

    sql::Database& m_db;
    const IndexOptions& m_options;
    RefreshStats& m_stats;
    qint64 m_now;
    QHash<QString, FolderRow> m_folders;
    QHash<qint64, QStringList> m_children;
};

} // namespace search
