#include "search/libraryindex.h"

#include "search/matching.h"
#include "search/normalize.h"
#include "search/sqlitedb.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <optional>

namespace search {

namespace {

constexpr int kSchemaVersion = 1;
// A stored time standing for "not sure": the folder is listed again (or the
// description file read again) at the next refresh.
constexpr qint64 kUnsure = -1;
// A description file that is not there.
constexpr qint64 kAbsent = -2;
// Times this close to the refresh may still change within the same clock
// tick without the time moving on; they are not trusted.
constexpr qint64 kRacyMs = 2000;
// Folders per committed batch.
constexpr int kBatchFolders = 64;

const char* const kSchema = R"sql(
CREATE TABLE folders(
    id INTEGER PRIMARY KEY,
    path TEXT NOT NULL UNIQUE,
    parent INTEGER,
    mtime INTEGER NOT NULL,
    hint_size INTEGER NOT NULL,
    hint_mtime INTEGER NOT NULL);
CREATE INDEX folders_parent ON folders(parent);
CREATE TABLE drawings(
    id INTEGER PRIMARY KEY,
    folder INTEGER NOT NULL,
    name TEXT NOT NULL,
    size INTEGER NOT NULL,
    mtime INTEGER NOT NULL,
    description TEXT,
    norm_name TEXT NOT NULL,
    norm_desc TEXT NOT NULL,
    UNIQUE(folder, name));
CREATE VIRTUAL TABLE drawings_fts USING fts5(
    norm_name, norm_desc, content='drawings', content_rowid='id',
    tokenize='trigram case_sensitive 1');
CREATE TRIGGER drawings_ai AFTER INSERT ON drawings BEGIN
    INSERT INTO drawings_fts(rowid, norm_name, norm_desc)
    VALUES (new.id, new.norm_name, new.norm_desc);
END;
CREATE TRIGGER drawings_ad AFTER DELETE ON drawings BEGIN
    INSERT INTO drawings_fts(drawings_fts, rowid, norm_name, norm_desc)
    VALUES ('delete', old.id, old.norm_name, old.norm_desc);
END;
CREATE TRIGGER drawings_au AFTER UPDATE OF norm_name, norm_desc ON drawings BEGIN
    INSERT INTO drawings_fts(drawings_fts, rowid, norm_name, norm_desc)
    VALUES ('delete', old.id, old.norm_name, old.norm_desc);
    INSERT INTO drawings_fts(rowid, norm_name, norm_desc)
    VALUES (new.id, new.norm_name, new.norm_desc);
END;
)sql";

QString cleanFolder(const QString& folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

// The first and the first-past-the-end path of everything below folder, in
// the byte order SQLite compares text in.
QString belowStart(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString belowEnd(const QString& folder)
{
    QString end = belowStart(folder);
    end.back() = QChar(end.back().unicode() + 1);
    return end;
}

bool isBelowOrAt(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(belowStart(folder));
}

// The top folders, cleaned, each once, without those inside another.
QStringList outermost(const QStringList& tops)
{
    QStringList clean;
    for (const QString& top : tops)
        if (!top.trimmed().isEmpty())
            clean.append(cleanFolder(top));
    std::sort(clean.begin(), clean.end());
    clean.erase(std::unique(clean.begin(), clean.end()), clean.end());
    QStringList out;
    for (const QString& top : clean)
        if (std::none_of(out.begin(), out.end(),
                         [&](const QString& outer) { return isBelowOrAt(top, outer); }))
            out.append(top);
    return out;
}

QString stemOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? name : name.left(dot);
}

void removeDatabaseFiles(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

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

} // namespace

QString Match::path() const { return folder + u'/' + name; }

QString defaultIndexPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
           + QStringLiteral("/tessaline/library-index.sqlite");
}

class LibraryIndex::Impl {
public:
    explicit Impl(IndexOptions options) : options(std::move(options)) {}
    ~Impl()
    {
        db.close();
        if (isPrivate)
            removeDatabaseFiles(activePath);
    }

    IndexOptions options;
    sql::Database db;
    QString askedPath;
    QString activePath;
    bool isPrivate = false;
    bool madeAnew = false;
    QString error;

    void openAt(const QString& path);
    void reset();
    void usePrivate();
    RefreshStats refreshOnce(const QStringList& tops, bool pruneOthers,
                             const std::function<bool(const RefreshStats&)>& onBatch);
    std::vector<Match> findOnce(const QString& query, const QStringList& tops, int limit);
};

namespace {

// One pass over the trees: the state of a refresh between batches.
class Refresher {
public:
    Refresher(sql::Database& db, const IndexOptions& options, RefreshStats& stats)
        : m_db(db), m_options(options), m_stats(stats),
          m_now(QDateTime::currentMSecsSinceEpoch())
    {
        loadFolders();
    }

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

void Refresher::loadFolders()
{
    sql::Statement q = m_db.prepare(
        "SELECT id, path, parent, mtime, hint_size, hint_mtime FROM folders");
    while (q.step()) {
        FolderRow row{q.integer(0), q.integer(2), q.integer(3), q.integer(4), q.integer(5)};
        const QString path = q.text(1);
        m_folders.insert(path, row);
        m_children[row.parent].append(path);
    }
}

QStringList Refresher::visit(const QString& path, qint64 parentId, qint64& id)
{
    id = 0;
    const QFileInfo info(path);
    const auto known = m_folders.constFind(path);
    const bool isKnown = known != m_folders.cend();
    if (!info.isDir() || (parentId != 0 && info.isSymLink())) {
        if (isKnown)
            dropTree(path);
        return {};
    }
    ++m_stats.folders;
    const qint64 mtime = info.lastModified().toMSecsSinceEpoch();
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
    if (row.mtime == kUnsure || row.mtime != mtime) {
        below = listFolder(path, row, added);
        row.mtime = trusted(mtime);
        m_db.prepare("UPDATE folders SET mtime = ? WHERE id = ?")
            .bind(1, row.mtime).bind(2, row.id).run();
    } else {
        below = m_children.value(row.id);
    }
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
    QDirIterator it(path, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System
                              | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        if (entry.isDir()) {
            if (!entry.isSymLink())
                below.append(path == u'/' ? u'/' + entry.fileName() : path + u'/' + entry.fileName());
        } else if (entry.fileName().endsWith(m_options.drawingExtension, Qt::CaseInsensitive)) {
            onDisk.insert(entry.fileName(),
                          FileStamp{entry.size(), entry.lastModified().toMSecsSinceEpoch()});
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
    sql::Statement update = m_db.prepare("UPDATE drawings SET size = ?, mtime = ? WHERE id = ?");
    for (auto i = onDisk.cbegin(); i != onDisk.cend(); ++i) {
        const auto was = inIndex.constFind(i.key());
        if (was == inIndex.cend()) {
            added.insert(i.key(), *i);
        } else if (was->size != i->size || was->mtime != i->mtime) {
            update.bind(1, i->size).bind(2, i->mtime).bind(3, was->id).run();
            ++m_stats.updated;
        }
    }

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
    const QFileInfo hint(QDir(path).filePath(describes ? m_options.hintFileName : QString()));
    const bool exists = describes && hint.isFile();
    const qint64 size = exists ? hint.size() : kAbsent;
    const qint64 mtime = exists ? hint.lastModified().toMSecsSinceEpoch() : kAbsent;
    const bool changed = row.hintMtime == kUnsure || row.hintSize != size || row.hintMtime != mtime;

    // The rows of the folder's drawings already indexed, when the file changed.
    QList<qint64> ids;
    QStringList names;
    QList<std::optional<QString>> before;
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
    if (exists && (changed || !newNames.isEmpty()) && !(names.isEmpty() && newNames.isEmpty())) {
        ++m_stats.hintFilesRead;
        const QStringList all = names + newNames;
        const std::vector<std::optional<QString>> texts = m_options.describe(hint.filePath(), all);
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
        if (text != described.cend())
            insert.bind(5, *text).bind(7, normalizeForSearch(*text));
        else
            insert.bindNull(5).bind(7, QString());
        insert.bind(6, normalizeForSearch(stemOf(name))).run();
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
    row.hintMtime = exists ? trusted(mtime) : kAbsent;
    m_db.prepare("UPDATE folders SET hint_size = ?, hint_mtime = ? WHERE id = ?")
        .bind(1, row.hintSize).bind(2, row.hintMtime).bind(3, row.id).run();
}

// Drops a folder and everything below it from the index.
void Refresher::dropTree(const QString& path)
{
    sql::Statement count = m_db.prepare(
        "SELECT count(*) FROM drawings WHERE folder IN "
        "(SELECT id FROM folders WHERE path = ?1 OR (path >= ?2 AND path < ?3))");
    count.bind(1, path).bind(2, belowStart(path)).bind(3, belowEnd(path));
    if (count.step())
        m_stats.removed += int(count.integer(0));
    m_db.prepare("DELETE FROM drawings WHERE folder IN "
                 "(SELECT id FROM folders WHERE path = ?1 OR (path >= ?2 AND path < ?3))")
        .bind(1, path).bind(2, belowStart(path)).bind(3, belowEnd(path)).run();
    m_db.prepare("DELETE FROM folders WHERE path = ?1 OR (path >= ?2 AND path < ?3)")
        .bind(1, path).bind(2, belowStart(path)).bind(3, belowEnd(path)).run();
    for (auto i = m_folders.begin(); i != m_folders.end();) {
        if (isBelowOrAt(i.key(), path))
            i = m_folders.erase(i);
        else
            ++i;
    }
}

void Refresher::pruneExcept(const QStringList& tops)
{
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
    for (const QString& top : tops) {
        q.bind(1, top).bind(2, belowStart(top)).bind(3, belowEnd(top));
        if (q.step())
            total += int(q.integer(0));
        q.reset();
    }
    return total;
}

} // namespace

void LibraryIndex::Impl::openAt(const QString& path)
{
    db.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    db.open(path, options.busyTimeoutMs);
    db.exec("PRAGMA journal_mode=WAL");
    db.exec("PRAGMA synchronous=NORMAL");
    int version = 0;
    {
        sql::Statement q = db.prepare("PRAGMA user_version");
        if (q.step())
            version = int(q.integer(0));
    }
    if (version == kSchemaVersion) {
        sql::Statement probe = db.prepare("SELECT count(*) FROM folders");
        probe.step();
        activePath = path;
        return;
    }
    if (version != 0)
        throw sql::Error(11 /* SQLITE_CORRUPT: another layout */, QStringLiteral("index of another version"));
    sql::Transaction t(db);
    db.exec(kSchema);
    db.exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
    t.commit();
    activePath = path;
}

// Makes the index anew at the path in use (a damaged or foreign file).
void LibraryIndex::Impl::reset()
{
    db.close();
    removeDatabaseFiles(activePath);
    madeAnew = true;
    openAt(activePath);
}

// A private index for this run, in the temporary folder, removed at the end.
void LibraryIndex::Impl::usePrivate()
{
    static std::atomic<int> serial{0};
    db.close();
    const QString path = QDir::temp().filePath(QStringLiteral("tessaline-index-%1-%2.sqlite")
                                                   .arg(QCoreApplication::applicationPid())
                                                   .arg(++serial));
    removeDatabaseFiles(path);
    isPrivate = true;
    activePath = path;
    openAt(path);
}

LibraryIndex::LibraryIndex(IndexOptions options) : d(std::make_unique<Impl>(std::move(options))) {}

LibraryIndex::~LibraryIndex() = default;

bool LibraryIndex::open(const QString& path)
{
    d->askedPath = path;
    d->activePath = path;
    d->isPrivate = false;
    d->error.clear();
    try {
        try {
            d->openAt(path);
        } catch (const sql::Error& e) {
            if (!e.corrupt())
                throw;
            d->reset();
        }
        return true;
    } catch (const sql::Error& e) {
        d->error = QString::fromUtf8(e.what());
    }
    try {
        d->usePrivate();
        return true;
    } catch (const sql::Error& e) {
        d->error = QString::fromUtf8(e.what());
        d->db.close();
        return false;
    }
}

QString LibraryIndex::path() const { return d->activePath; }
bool LibraryIndex::isPrivate() const { return d->isPrivate; }
bool LibraryIndex::isOpen() const { return d->db.isOpen(); }
QString LibraryIndex::lastError() const { return d->error; }
bool LibraryIndex::needsRebuild() const { return d->madeAnew; }

RefreshStats LibraryIndex::Impl::refreshOnce(const QStringList& tops, bool pruneOthers,
                                             const std::function<bool(const RefreshStats&)>& onBatch)
{
    QElapsedTimer clock;
    clock.start();
    RefreshStats stats;
    std::optional<sql::Transaction> batch(std::in_place, db);
    Refresher refresher(db, options, stats);
    if (pruneOthers)
        refresher.pruneExcept(tops);
    std::vector<std::pair<QString, qint64>> stack;
    for (auto top = tops.crbegin(); top != tops.crend(); ++top)
        stack.emplace_back(*top, 0);
    int sinceCommit = 0;
    while (!stack.empty()) {
        const auto [path, parentId] = stack.back();
        stack.pop_back();
        qint64 selfId = 0;
        const QStringList below = refresher.visit(path, parentId, selfId);
        for (auto child = below.crbegin(); child != below.crend(); ++child)
            stack.emplace_back(*child, selfId);
        if (++sinceCommit >= kBatchFolders) {
            batch->commit();
            batch.reset();
            sinceCommit = 0;
            if (onBatch && !onBatch(stats)) {
                stats.complete = false;
                break;
            }
            batch.emplace(db);
        }
    }
    if (batch)
        batch->commit();
    batch.reset();
    stats.drawings = refresher.drawingsUnder(tops);
    stats.seconds = clock.nsecsElapsed() / 1e9;
    return stats;
}

RefreshStats LibraryIndex::refresh(const QStringList& tops, bool pruneOthers,
                                   const std::function<bool(const RefreshStats&)>& onBatch)
{
    RefreshStats stats;
    if (!d->db.isOpen())
        return stats;
    const QStringList outer = outermost(tops);
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            stats = d->refreshOnce(outer, pruneOthers, onBatch);
            stats.rebuilt = d->madeAnew;
            d->madeAnew = false;
            return stats;
        } catch (const sql::Error& e) {
            d->error = QString::fromUtf8(e.what());
            try {
                if (e.corrupt())
                    d->reset();
                else
                    d->usePrivate();
            } catch (const sql::Error& again) {
                d->error = QString::fromUtf8(again.what());
                d->db.close();
                break;
            }
        }
    }
    stats.complete = false;
    return stats;
}

std::vector<Match> LibraryIndex::Impl::findOnce(const QString& query, const QStringList& tops,
                                                int limit)
{
    const QStringList terms = queryTerms(query);
    if (terms.isEmpty())
        return {};
    // Parameters: the terms, the whole query, the full-text query, the top
    // folders. The matches are ranked on the drawings alone and joined with
    // their folders only once cut to the limit.
    const int termCount = int(terms.size());
    QString where;
    int next = termCount + 2;
    const QString fts = ftsQuery(terms);
    if (!fts.isEmpty())
        where += QStringLiteral(" AND id IN (SELECT rowid FROM drawings_fts WHERE drawings_fts MATCH ?%1)")
                     .arg(next++);
    for (int i = 0; i < termCount; ++i)
        if (isShortTerm(terms[i]))
            where += QStringLiteral(" AND (instr(norm_name, ?%1) > 0 OR instr(norm_desc, ?%1) > 0)").arg(i + 1);
    QStringList scope;
    for (const QString& top : tops)
        scope.append(cleanFolder(top));
    if (!scope.isEmpty()) {
        QStringList within;
        for (qsizetype i = 0; i < scope.size(); ++i, next += 3)
            within.append(QStringLiteral("path = ?%1 OR (path >= ?%2 AND path < ?%3)")
                              .arg(next).arg(next + 1).arg(next + 2));
        where += QStringLiteral(" AND folder IN (SELECT id FROM folders WHERE ") + within.join(QStringLiteral(" OR ")) + u')';
    }
    const QString order = QStringLiteral(" ORDER BY score DESC, name COLLATE NOCASE, name, folder");
    const QString ranked = QStringLiteral("SELECT id, name, folder, %1 AS score FROM drawings WHERE 1")
                               .arg(scoreSql(termCount, 1)) + where + order
                           + (limit > 0 ? QStringLiteral(" LIMIT %1").arg(limit) : QString());
    const QString sqlText =
        QStringLiteral("SELECT d.name, d.description, d.size, d.mtime, f.path FROM (%1) r "
                       "JOIN drawings d ON d.id = r.id JOIN folders f ON f.id = r.folder "
                       "ORDER BY r.score DESC, r.name COLLATE NOCASE, r.name, r.folder")
            .arg(ranked);

    const QByteArray utf8 = sqlText.toUtf8();
    sql::Statement q = db.prepare(utf8.constData());
    int at = 1;
    for (const QString& term : terms)
        q.bind(at++, term);
    q.bind(at++, terms.join(u' '));
    if (!fts.isEmpty())
        q.bind(at++, fts);
    for (const QString& top : scope)
        q.bind(at++, top).bind(at++, belowStart(top)).bind(at++, belowEnd(top));

    std::vector<Match> out;
    while (q.step()) {
        Match m;
        m.name = q.text(0);
        m.described = !q.isNull(1);
        m.description = q.text(1);
        m.size = q.integer(2);
        m.modified = QDateTime::fromMSecsSinceEpoch(q.integer(3), QTimeZone::utc());
        m.folder = q.text(4);
        out.push_back(std::move(m));
    }
    return out;
}

std::vector<Match> LibraryIndex::find(const QString& query, const QStringList& tops, int limit)
{
    if (!d->db.isOpen())
        return {};
    try {
        return d->findOnce(query, tops, limit);
    } catch (const sql::Error& e) {
        d->error = QString::fromUtf8(e.what());
        if (e.corrupt()) {
            try {
                d->reset();
            } catch (const sql::Error& again) {
                d->error = QString::fromUtf8(again.what());
                d->db.close();
            }
        }
        return {};
    }
}

} // namespace search
