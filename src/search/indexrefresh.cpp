/*
 * Brings the folder and drawing rows of the database in line with the disk, one folder for each
 * call of visit. The constructor loads the known folders; visit then writes the folder's own row,
 * lets listFolder compare the entries when the folder's time calls for it, and passes the new
 * drawings on to describeFolder, which inserts them with their descriptions. A parent has to be
 * visited before its sub folders, because the row id it hands out is their parentId. Folders that
 * are gone leave through dropTree, which visit, listFolder and pruneExcept share.
 */
#include "search/indexrefresh.h"
#include "platform/filenames.h"

#include "search/indexpaths.h"
#include "search/normalize.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>
#include <optional>

namespace search {

namespace {

// Only a dot after the first character starts an extension: "a.b.dwg" gives "a.b", while ".dwg"
// and "plan" stay whole.
QString stemOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? name : name.left(dot);
}

} // namespace

Refresher::Refresher(sql::Database& db, const IndexOptions& options, RefreshStats& stats)
    : m_db(db), m_options(options), m_stats(stats), m_now(QDateTime::currentMSecsSinceEpoch())
{
    loadFolders();
}

void Refresher::loadFolders()
{
    sql::Statement q = m_db.prepare(
        "SELECT id, path, parent, mtime, hint_size, hint_mtime FROM folders");
    while (q.step()) {
        FolderRow row{q.integer(0), q.integer(2), q.integer(3), q.integer(4), q.integer(5)};
        const QString path = q.text(1);
        m_folders.insert(path, row);
        // Filled only here, so it holds the tree as it was before the refresh; listFolder relies
        // on that to find sub folders that have gone.
        m_children[row.parent].append(path);
    }
}

QStringList Refresher::visit(const QString& path, qint64 parentId, qint64& id)
{
    id = 0;
    const platform::FileStatus info = platform::fileStatus(path);
    const auto known = m_folders.constFind(path);
    const bool isKnown = known != m_folders.cend();
    // A symbolic link is followed only as a top folder (parentId 0). Below that it is dropped, so
    // a link pointing back up cannot make the walk endless.
    if (!info.isDir || (parentId != 0 && info.isSymLink)) {
        if (isKnown)
            dropTree(path);
        return {};
    }
    ++m_stats.folders;
    const qint64 mtime = info.modified.toMSecsSinceEpoch();
    // A copy, because dropTree and the insert at the end change m_folders, which can invalidate
    // known. A new folder starts with kUnsure, which forces the listing below.
    FolderRow row = isKnown ? known.value() : FolderRow{0, parentId, kUnsure, kAbsent, kAbsent};
    if (!isKnown) {
        sql::Statement insert = m_db.prepare(
            "INSERT INTO folders(path, parent, mtime, hint_size, hint_mtime) VALUES (?, ?, ?, ?, ?)");
        insert.bind(1, path);
        if (parentId != 0)
            insert.bind(2, parentId);
        else
            insert.bindNull(2);
        insert.bind(3, kUnsure).bind(4, kAbsent).bind(5, kAbsent).run();
        row.id = m_db.lastInsertId();
    } else if (row.parent != parentId) {
        // A known folder can turn up under another parent, for example when "/a/b" was a top
        // folder and "/a" is now walked instead without pruning.
        sql::Statement move = m_db.prepare("UPDATE folders SET parent = ? WHERE id = ?");
        if (parentId != 0)
            move.bind(1, parentId);
        else
            move.bindNull(1);
        move.bind(2, row.id).run();
        row.parent = parentId;
    }
    id = row.id;

    QStringList below;
    QHash<QString, FileStamp> added;  // drawings new in the folder, not in the index yet
    // Adding, removing or renaming an entry moves a folder's time, so an equal time means the same
    // names as at the last listing.
    if (row.mtime == kUnsure || row.mtime != mtime) {
        below = listFolder(path, row, added);
        // The time was read before the listing, so an entry added meanwhile shows as a difference
        // next time. With m_now at 10000, a time of 7999 is stored as it is, but 8000 becomes
        // kUnsure.
        row.mtime = trusted(mtime);
        m_db.prepare("UPDATE folders SET mtime = ? WHERE id = ?")
            .bind(1, row.mtime).bind(2, row.id).run();
    } else {
        // The sub folders must still be visited: a change deeper down does not move this folder's
        // time.
        below = m_children.value(row.id);
    }
    // Runs for unchanged folders too, since editing the description file in place leaves the
    // folder's time alone.
    describeFolder(path, row, added);
    m_folders.insert(path, row);
    return below;
}

// Lists a new or changed folder: its drawings against the index (rows of
// drawings gone are dropped, those of changed drawings updated, new ones are
// handed back in added), its sub folders against those the index knows.
QStringList Refresher::listFolder(const QString& path, const FolderRow& row,
                                  QHash<QString, FileStamp>& added)
{
    ++m_stats.foldersListed;
    QHash<QString, FileStamp> onDisk;
    QStringList below;
    // By the bytes of the names, so that a name that is not UTF-8 is indexed too.
    const QString base = path == u'/' ? path : path + u'/';
    for (const platform::DirEntry& entry : platform::listDirectory(path)) {
        if (entry.isDir) {
            if (!entry.isSymLink)
                below.append(base + entry.name);
        } else if (std::any_of(m_options.drawingExtensions.cbegin(), m_options.drawingExtensions.cend(),
                               [&](const QString& ext) {
                                   // Every name ends with an empty string, so an empty extension
                                   // would take in all files.
                                   return !ext.isEmpty() && entry.name.endsWith(ext, Qt::CaseInsensitive);
                               })) {
            const platform::FileStatus file = platform::fileStatus(base + entry.name);
            onDisk.insert(entry.name, FileStamp{file.size, file.modified.toMSecsSinceEpoch()});
        }
    }

    QHash<QString, DrawingRow> inIndex;
    {
        sql::Statement q = m_db.prepare("SELECT id, name, size, mtime FROM drawings WHERE folder = ?");
        q.bind(1, row.id);
        while (q.step())
            inIndex.insert(q.text(1), DrawingRow{q.integer(0), q.integer(2), q.integer(3)});
    }
    sql::Statement remove = m_db.prepare("DELETE FROM drawings WHERE id = ?");
    for (auto i = inIndex.cbegin(); i != inIndex.cend(); ++i) {
        if (!onDisk.contains(i.key())) {
            remove.bind(1, i->id).run();
            ++m_stats.removed;
        }
    }
    // Leaves norm_name and norm_desc out, so the update trigger does not rewrite the full-text
    // indexes for a mere change of size or time.
    sql::Statement update = m_db.prepare("UPDATE drawings SET size = ?, mtime = ? WHERE id = ?");
    for (auto i = onDisk.cbegin(); i != onDisk.cend(); ++i) {
        const auto was = inIndex.constFind(i.key());
        if (was == inIndex.cend()) {
            // Not inserted yet: describeFolder writes the row once, together with its description.
            added.insert(i.key(), *i);
        } else if (was->size != i->size || was->mtime != i->mtime) {
            update.bind(1, i->size).bind(2, i->mtime).bind(3, was->id).run();
            ++m_stats.updated;
        }
    }

    // A known sub folder missing from the listing was deleted, renamed or replaced by a link, so
    // its whole tree goes.
    for (const QString& child : m_children.value(row.id))
        if (!below.contains(child))
            dropTree(child);
    return below;
}

// Adds the new drawings with their descriptions, and reads the folder's
// description file again when it changed: each file is read at most once.
void Refresher::describeFolder(const QString& path, FolderRow& row,
                               const QHash<QString, FileStamp>& added)
{
    const bool describes = !m_options.hintFileName.isEmpty() && m_options.describe;
    const QString hintPath = QDir(path).filePath(describes ? m_options.hintFileName : QString());
    const platform::FileStatus hint = platform::fileStatus(hintPath);
    // With descriptions switched off the file counts as absent. If one was recorded earlier, the
    // stored values then differ and the old descriptions are cleared below.
    const bool exists = describes && hint.isFile;
    const qint64 size = exists ? hint.size : kAbsent;
    const qint64 mtime = exists ? hint.modified.toMSecsSinceEpoch() : kAbsent;
    const bool changed = row.hintMtime == kUnsure || row.hintSize != size || row.hintMtime != mtime;

    // The rows of the folder's drawings already indexed, when the file changed.
    QList<qint64> ids;
    QStringList names;
    QList<std::optional<QString>> before;
    // Read before the new drawings are inserted, so names and newNames never overlap and no new
    // row is updated a second time.
    if (changed) {
        sql::Statement q = m_db.prepare("SELECT id, name, description FROM drawings WHERE folder = ?");
        q.bind(1, row.id);
        while (q.step()) {
            ids.append(q.integer(0));
            names.append(q.text(1));
            before.append(q.isNull(2) ? std::nullopt : std::optional<QString>(q.text(2)));
        }
    }
    const QStringList newNames = added.keys();
    QHash<QString, QString> described;
    // An unchanged file is still read when there are new drawings, but then only their names are
    // asked for. With no drawings at all it is not read.
    if (exists && (changed || !newNames.isEmpty()) && !(names.isEmpty() && newNames.isEmpty())) {
        ++m_stats.hintFilesRead;
        const QStringList all = names + newNames;
        const std::vector<std::optional<QString>> texts = m_options.describe(hintPath, all);
        // Answers belong to names by position; a name without an answer, or past the end of a
        // shorter list, gets no description.
        for (qsizetype i = 0; i < all.size() && size_t(i) < texts.size(); ++i)
            if (texts[size_t(i)])
                described.insert(all[i], *texts[size_t(i)]);
    }

    sql::Statement insert = m_db.prepare(
        "INSERT INTO drawings(folder, name, size, mtime, description, norm_name, norm_desc) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (const QString& name : newNames) {
        const FileStamp stamp = added.value(name);
        insert.bind(1, row.id).bind(2, name).bind(3, stamp.size).bind(4, stamp.mtime);
        const auto text = described.constFind(name);
        // Both branches bind 5 and 7, since SQLite keeps bindings between runs and a drawing could
        // otherwise take over the previous one's text. A NULL description means none.
        if (text != described.cend())
            insert.bind(5, *text).bind(7, normalizeForSearch(*text));
        else
            insert.bindNull(5).bind(7, QString());
        // The extension is left out of the searchable name, so a search for "dwg" does not find
        // every drawing by its ending.
        insert.bind(6, normalizeForSearch(stemOf(platform::displayFileName(name)))).run();
        ++m_stats.added;
    }

    if (!changed)
        return;
    sql::Statement update =
        m_db.prepare("UPDATE drawings SET description = ?, norm_desc = ? WHERE id = ?");
    for (qsizetype i = 0; i < names.size(); ++i) {
        const auto text = described.constFind(names[i]);
        const std::optional<QString> now =
            text != described.cend() ? std::optional<QString>(*text) : std::nullopt;
        // Skipping equal texts spares the full-text triggers, which run whenever norm_desc is set,
        // even to the same value. The optional keeps "no description" apart from an empty one.
        if (now == before[i])
            continue;
        if (now)
            update.bind(1, *now).bind(2, normalizeForSearch(*now));
        else
            update.bindNull(1).bind(2, QString());
        update.bind(3, ids[i]).run();
        ++m_stats.descriptionsChanged;
    }
    row.hintSize = size;
    // A file modified just before or during the refresh is stored as kUnsure, so the next refresh
    // reads it again even if size and time look the same.
    row.hintMtime = exists ? trusted(mtime) : kAbsent;
    m_db.prepare("UPDATE folders SET hint_size = ?, hint_mtime = ? WHERE id = ?")
        .bind(1, row.hintSize).bind(2, row.hintMtime).bind(3, row.id).run();
}

// Drops a folder and everything below it from the index.
void Refresher::dropTree(const QString& path)
{
    // Counted before the delete, while the rows are still there.
    sql::Statement count = m_db.prepare(
        "SELECT count(*) FROM drawings WHERE folder IN "
        "(SELECT id FROM folders WHERE path = ?1 OR (path >= ?2 AND path < ?3))");
    count.bind(1, path).bind(2, belowStart(path)).bind(3, belowEnd(path));
    if (count.step())
        m_stats.removed += int(count.integer(0));
    m_db.prepare("DELETE FROM drawings WHERE folder IN "
                 "(SELECT id FROM folders WHERE path = ?1 OR (path >= ?2 AND path < ?3))")
        .bind(1, path).bind(2, belowStart(path)).bind(3, belowEnd(path)).run();
    // Folders go last, because both statements above find the drawings through the folder rows.
    m_db.prepare("DELETE FROM folders WHERE path = ?1 OR (path >= ?2 AND path < ?3)")
        .bind(1, path).bind(2, belowStart(path)).bind(3, belowEnd(path)).run();
    // Forgetting the paths here makes a later visit insert a new row instead of using the id of a
    // deleted one.
    for (auto i = m_folders.begin(); i != m_folders.end();) {
        if (isBelowOrAt(i.key(), path))
            i = m_folders.erase(i);
        else
            ++i;
    }
}

void Refresher::pruneExcept(const QStringList& tops)
{
    // The roots are collected first, so that no rows are deleted while the query is still reading
    // the table. Paths are compared as plain text, so tops must be in the form cleanFolder gives;
    // an empty list drops everything.
    QStringList roots;
    {
        sql::Statement q = m_db.prepare("SELECT path FROM folders WHERE parent IS NULL");
        while (q.step())
            roots.append(q.text(0));
    }
    for (const QString& root : roots)
        if (!tops.contains(root))
            dropTree(root);
}

int Refresher::drawingsUnder(const QStringList& tops)
{
    int total = 0;
    sql::Statement q = m_db.prepare(
        "SELECT count(*) FROM drawings WHERE folder IN "
        "(SELECT id FROM folders WHERE path = ?1 OR (path >= ?2 AND path < ?3))");
    // Each top is counted by itself, so tops must not overlap: "/a" with "/a/b" would count the
    // drawings of "/a/b" twice.
    for (const QString& top : tops) {
        q.bind(1, top).bind(2, belowStart(top)).bind(3, belowEnd(top));
        if (q.step())
            total += int(q.integer(0));
        q.reset();
    }
    return total;
}

} // namespace search
