#include "search/libraryindex.h"

#include "platform/filenames.h"
#include "search/chargrams.h"
#include "search/indexpaths.h"
#include "search/indexrefresh.h"
#include "search/matching.h"
#include "search/normalize.h"
#include "search/sqlitedb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QTimeZone>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <optional>

namespace search {

namespace {

// 2: the character-level index beside the trigram index. An index of
// another version is made anew (3: DXF drawings are listed too, so that an
// index of DWG drawings alone is read anew).
constexpr int kSchemaVersion = 3;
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
CREATE VIRTUAL TABLE drawings_chars USING fts5(
    norm_name, norm_desc, content='drawings', content_rowid='id',
    tokenize='tessaline_chargrams', detail='none', columnsize=0);
CREATE TRIGGER drawings_ai AFTER INSERT ON drawings BEGIN
    INSERT INTO drawings_fts(rowid, norm_name, norm_desc)
    VALUES (new.id, new.norm_name, new.norm_desc);
    INSERT INTO drawings_chars(rowid, norm_name, norm_desc)
    VALUES (new.id, new.norm_name, new.norm_desc);
END;
CREATE TRIGGER drawings_ad AFTER DELETE ON drawings BEGIN
    INSERT INTO drawings_fts(drawings_fts, rowid, norm_name, norm_desc)
    VALUES ('delete', old.id, old.norm_name, old.norm_desc);
    INSERT INTO drawings_chars(drawings_chars, rowid, norm_name, norm_desc)
    VALUES ('delete', old.id, old.norm_name, old.norm_desc);
END;
CREATE TRIGGER drawings_au AFTER UPDATE OF norm_name, norm_desc ON drawings BEGIN
    INSERT INTO drawings_fts(drawings_fts, rowid, norm_name, norm_desc)
    VALUES ('delete', old.id, old.norm_name, old.norm_desc);
    INSERT INTO drawings_fts(rowid, norm_name, norm_desc)
    VALUES (new.id, new.norm_name, new.norm_desc);
    INSERT INTO drawings_chars(drawings_chars, rowid, norm_name, norm_desc)
    VALUES ('delete', old.id, old.norm_name, old.norm_desc);
    INSERT INTO drawings_chars(rowid, norm_name, norm_desc)
    VALUES (new.id, new.norm_name, new.norm_desc);
END;
)sql";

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

// The test that a folder's path lies in one of the folders of scope, for
// parameters from ?first on (three per folder: the path itself and the
// bounds of the paths below it).
QString scopeSql(const QStringList& scope, int first)
{
    QStringList within;
    for (qsizetype i = 0; i < scope.size(); ++i, first += 3)
        within.append(QStringLiteral("path = ?%1 OR (path >= ?%2 AND path < ?%3)")
                          .arg(first).arg(first + 1).arg(first + 2));
    return u'(' + within.join(QStringLiteral(" OR ")) + u')';
}

sql::Statement& bindScope(sql::Statement& q, int first, const QStringList& scope)
{
    for (const QString& top : scope) {
        q.bind(first, top).bind(first + 1, belowStart(top)).bind(first + 2, belowEnd(top));
        first += 3;
    }
    return q;
}

void removeDatabaseFiles(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// The ranking keys of every drawing, kept in memory beside the index so that
// a word held by many drawings is ranked without SQLite copying and sorting
// each of their rows: the id, the folder, and the bytes of the name and of
// its matching form, as stored.
struct RankKeys {
    struct Row {
        qint64 id = 0;
        qint64 folder = 0;
        quint32 nameAt = 0;
        quint32 nameSize = 0;
        quint32 normAt = 0;
        quint32 normSize = 0;
    };
    std::vector<Row> rows;  // by id
    QByteArray text;
    bool loaded = false;
    sqlite3_int64 changes = 0;  // this connection's changes when loaded
    qint64 dataVersion = 0;     // other connections' commits when loaded

    std::string_view name(const Row& r) const { return {text.constData() + r.nameAt, r.nameSize}; }
    std::string_view norm(const Row& r) const { return {text.constData() + r.normAt, r.normSize}; }
};

// SQLite's NOCASE order: bytes, with only the ASCII capitals folded, and a
// shorter text before a longer one that starts with it.
int compareNoCase(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// SQLite's BINARY order.
int compareBytes(std::string_view a, std::string_view b) { return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1); }

// Reads inside one snapshot of the database: a read transaction unless one
// is already open on the connection.
class ReadSnapshot {
public:
    explicit ReadSnapshot(sql::Database& db) : m_db(db)
    {
        if (sqlite3_get_autocommit(db.handle())) {
            db.exec("BEGIN");
            m_open = true;
        }
    }
    ~ReadSnapshot()
    {
        if (m_open)
            sqlite3_exec(m_db.handle(), "COMMIT", nullptr, nullptr, nullptr);
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    sql::Database& m_db;
    bool m_open = false;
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
    RankKeys keys;

    std::vector<Match> findOnce(const QString& query, const QStringList& tops, int limit);
    std::vector<Match> findRanked(const QString& query, const QStringList& tops, int limit);
    qint64 dataVersion();
    void keepKeysCurrent(qint64 versionBefore);
    void loadKeysAhead();
    Match fetched(sql::Statement& q) const;
    bool holdsAllFolders(const QStringList& scope);
};

// True when every folder of the index lies in scope (the usual case: the
// program asks for all of its top folders).
bool LibraryIndex::Impl::holdsAllFolders(const QStringList& scope)
{
    const QByteArray sqlText =
        (QStringLiteral("SELECT EXISTS(SELECT 1 FROM folders WHERE NOT ") + scopeSql(scope, 1) + u')').toUtf8();
    sql::Statement q = db.prepare(sqlText.constData());
    bindScope(q, 1, scope);
    return q.step() && q.integer(0) == 0;
}

void LibraryIndex::Impl::openAt(const QString& path)
{
    keys = RankKeys{};
    db.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    db.open(path, options.busyTimeoutMs);
    registerCharGramTokenizer(db.handle());
    db.exec("PRAGMA journal_mode=WAL");
    db.exec("PRAGMA synchronous=NORMAL");
    // Room for the pages a query over a large library touches (the default
    // keeps 2 MB and reads the rest again for every query).
    db.exec("PRAGMA cache_size=-32768");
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
            d->loadKeysAhead();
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
    // Parameters: the terms, the whole query, the full-text queries, the top
    // folders. Every term is looked for through an index: long ones through
    // the trigram index, short ones through the character-level one. The
    // rows come in the order of the first of them (walking a full-text
    // index and joining the drawings costs less than looking up a list of
    // its matches); the matches are ranked on the drawings alone and joined
    // with their folders only once cut to the limit.
    const int termCount = int(terms.size());
    QString from;
    QString where;
    int next = termCount + 2;
    const QString fts = ftsQuery(terms);
    const QString chars = charGramQuery(terms);
    for (const auto& [table, text] : {std::pair{QStringLiteral("drawings_fts"), fts},
                                      std::pair{QStringLiteral("drawings_chars"), chars}}) {
        if (text.isEmpty())
            continue;
        if (from.isEmpty()) {
            from = QStringLiteral("%1 JOIN drawings d ON d.id = %1.rowid").arg(table);
            where += QStringLiteral(" AND %1 MATCH ?%2").arg(table).arg(next++);
        } else {
            where += QStringLiteral(" AND d.id IN (SELECT rowid FROM %1 WHERE %1 MATCH ?%2)").arg(table).arg(next++);
        }
    }
    if (from.isEmpty())
        from = QStringLiteral("drawings d");  // not reached: every term is short or long
    QStringList scope;
    for (const QString& top : tops)
        scope.append(cleanFolder(top));
    if (!scope.isEmpty() && !holdsAllFolders(scope)) {
        where += QStringLiteral(" AND d.folder IN (SELECT id FROM folders WHERE ") + scopeSql(scope, next) + u')';
    } else {
        scope.clear();  // every folder of the index is in it: no test per drawing
    }
    const QString order = QStringLiteral(" ORDER BY score DESC, d.name COLLATE NOCASE, d.name, d.folder");
    const QString ranked =
        QStringLiteral("SELECT d.id AS id, d.name AS name, d.folder AS folder, %1 AS score FROM %2 WHERE 1")
            .arg(scoreSql(termCount, 1), from)
        + where + order + (limit > 0 ? QStringLiteral(" LIMIT %1").arg(limit) : QString());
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
    if (!chars.isEmpty())
        q.bind(at++, chars);
    bindScope(q, at, scope);

    std::vector<Match> out;
    while (q.step())
        out.push_back(fetched(q));
    return out;
}

qint64 LibraryIndex::Impl::dataVersion()
{
    sql::Statement q = db.prepare("PRAGMA data_version");
    return q.step() ? q.integer(0) : 0;
}

// Loads the ranking keys again unless they are those of the database as it
// stands: nothing written through this connection or committed by another
// one (versionBefore: read before the snapshot began) since they were read.
void LibraryIndex::Impl::keepKeysCurrent(qint64 versionBefore)
{
    const sqlite3_int64 changes = sqlite3_total_changes64(db.handle());
    if (keys.loaded && keys.changes == changes && keys.dataVersion == versionBefore)
        return;
    RankKeys fresh;
    sql::Statement q = db.prepare("SELECT id, folder, name, norm_name FROM drawings ORDER BY id");
    while (q.step()) {
        RankKeys::Row row;
        row.id = q.integer(0);
        row.folder = q.integer(1);
        const QByteArrayView name = q.bytes(2);
        row.nameAt = quint32(fresh.text.size());
        row.nameSize = quint32(name.size());
        fresh.text.append(name);
        const QByteArrayView norm = q.bytes(3);
        row.normAt = quint32(fresh.text.size());
        row.normSize = quint32(norm.size());
        fresh.text.append(norm);
        fresh.rows.push_back(row);
    }
    fresh.loaded = true;
    fresh.changes = changes;
    fresh.dataVersion = versionBefore;
    keys = std::move(fresh);
}

// Reads the ranking keys now (at the end of a refresh, off the path of the
// next query) when the index changed; a failure leaves it to that query.
void LibraryIndex::Impl::loadKeysAhead()
{
    try {
        const qint64 versionBefore = dataVersion();
        ReadSnapshot snapshot(db);
        keepKeysCurrent(versionBefore);
    } catch (const sql::Error&) {
        keys = RankKeys{};
    }
}

Match LibraryIndex::Impl::fetched(sql::Statement& q) const
{
    Match m;
    m.name = q.text(0);
    m.described = !q.isNull(1);
    m.description = q.text(1);
    m.size = q.integer(2);
    m.modified = QDateTime::fromMSecsSinceEpoch(q.integer(3), QTimeZone::utc());
    m.folder = q.text(4);
    return m;
}

// The quick path: the full-text indexes give the ids of the drawings that
// hold every word; they are ranked over the keys kept in memory (the same
// rank and order as scoreSql and findOnce), and only the rows shown are read.
std::vector<Match> LibraryIndex::Impl::findRanked(const QString& query, const QStringList& tops,
                                                  int limit)
{
    const QStringList terms = queryTerms(query);
    if (terms.isEmpty())
        return {};
    const QString fts = ftsQuery(terms);
    const QString chars = charGramQuery(terms);

    const qint64 versionBefore = dataVersion();
    ReadSnapshot snapshot(db);

    // The ids each index gives, in order; both must hold a drawing.
    const auto idsOf = [this](const char* sqlText, const QString& match) {
        std::vector<qint64> ids;
        sql::Statement q = db.prepare(sqlText);
        q.bind(1, match);
        while (q.step())
            ids.push_back(q.integer(0));
        if (!std::is_sorted(ids.begin(), ids.end()))  // they come in order of rowid
            std::sort(ids.begin(), ids.end());
        return ids;
    };
    std::vector<qint64> candidates;
    if (!fts.isEmpty())
        candidates = idsOf("SELECT rowid FROM drawings_fts WHERE drawings_fts MATCH ?1", fts);
    if (!chars.isEmpty() && (fts.isEmpty() || !candidates.empty())) {
        std::vector<qint64> found = idsOf("SELECT rowid FROM drawings_chars WHERE drawings_chars MATCH ?1", chars);
        if (fts.isEmpty()) {
            candidates = std::move(found);
        } else {
            std::vector<qint64> both;
            std::set_intersection(candidates.begin(), candidates.end(), found.begin(), found.end(),
                                  std::back_inserter(both));
            candidates = std::move(both);
        }
    }

    // The folders asked for, when some folder of the index lies outside them.
    QStringList scope;
    for (const QString& top : tops)
        scope.append(cleanFolder(top));
    std::optional<std::vector<qint64>> folders;
    if (!scope.isEmpty() && !holdsAllFolders(scope)) {
        const QByteArray sqlText = (QStringLiteral("SELECT id FROM folders WHERE ") + scopeSql(scope, 1)).toUtf8();
        sql::Statement q = db.prepare(sqlText.constData());
        bindScope(q, 1, scope);
        folders.emplace();
        while (q.step())
            folders->push_back(q.integer(0));
        std::sort(folders->begin(), folders->end());
    }

    keepKeysCurrent(versionBefore);

    std::vector<std::string> termBytes;
    for (const QString& term : terms)
        termBytes.push_back(platform::fileNameToBytes(term).toStdString());
    const std::string whole = platform::fileNameToBytes(terms.join(u' ')).toStdString();

    struct Scored {
        int score;
        const RankKeys::Row* row;
    };
    std::vector<Scored> scored;
    scored.reserve(candidates.size());
    auto key = keys.rows.cbegin();
    for (const qint64 id : candidates) {
        key = std::lower_bound(key, keys.rows.cend(), id,
                               [](const RankKeys::Row& r, qint64 wanted) { return r.id < wanted; });
        if (key == keys.rows.cend())
            break;
        if (key->id != id)
            continue;
        if (folders && !std::binary_search(folders->begin(), folders->end(), key->folder))
            continue;
        const std::string_view norm = keys.norm(*key);
        int score = norm == whole ? 100 : 0;
        for (const std::string& term : termBytes) {
            const size_t at = norm.find(term);
            score += at == std::string_view::npos ? 1 : (at == 0 ? 6 : 4);
        }
        scored.push_back({score, &*key});
    }

    const auto before = [this](const Scored& a, const Scored& b) {
        if (a.score != b.score)
            return a.score > b.score;
        const std::string_view an = keys.name(*a.row);
        const std::string_view bn = keys.name(*b.row);
        if (const int c = compareNoCase(an, bn))
            return c < 0;
        if (const int c = compareBytes(an, bn))
            return c < 0;
        return a.row->folder < b.row->folder;
    };
    if (limit > 0 && size_t(limit) < scored.size()) {
        std::partial_sort(scored.begin(), scored.begin() + limit, scored.end(), before);
        scored.resize(size_t(limit));
    } else {
        std::sort(scored.begin(), scored.end(), before);
    }

    // The rows shown, read in the order of their ids (neighbours in the
    // file), each folder's path once.
    std::vector<std::pair<qint64, size_t>> wanted;
    wanted.reserve(scored.size());
    for (size_t i = 0; i < scored.size(); ++i)
        wanted.emplace_back(scored[i].row->id, i);
    std::sort(wanted.begin(), wanted.end());
    std::vector<std::optional<Match>> shown(scored.size());
    QHash<qint64, std::optional<QString>> folderPaths;
    sql::Statement row = db.prepare("SELECT name, description, size, mtime, folder FROM drawings WHERE id = ?1");
    sql::Statement folder = db.prepare("SELECT path FROM folders WHERE id = ?1");
    for (const auto& [id, position] : wanted) {
        row.bind(1, id);
        if (row.step()) {
            const qint64 folderId = row.integer(4);
            auto path = folderPaths.find(folderId);
            if (path == folderPaths.end()) {
                folder.bind(1, folderId);
                std::optional<QString> found;
                if (folder.step())
                    found = folder.text(0);
                path = folderPaths.insert(folderId, found);
                folder.reset();
            }
            if (path->has_value()) {
                Match m;
                m.name = row.text(0);
                m.described = !row.isNull(1);
                m.description = row.text(1);
                m.size = row.integer(2);
                m.modified = QDateTime::fromMSecsSinceEpoch(row.integer(3), QTimeZone::utc());
                m.folder = **path;
                shown[position] = std::move(m);
            }
        }
        row.reset();
    }
    std::vector<Match> out;
    out.reserve(shown.size());
    for (std::optional<Match>& m : shown)
        if (m)
            out.push_back(std::move(*m));
    return out;
}

namespace {

// Runs a look-up, turning a failure into no matches (and a damaged file into
// an index made anew).
template<typename Find>
std::vector<Match> guarded(LibraryIndex::Impl& d, Find&& find)
{
    if (!d.db.isOpen())
        return {};
    try {
        return find();
    } catch (const sql::Error& e) {
        d.error = QString::fromUtf8(e.what());
        if (e.corrupt()) {
            try {
                d.reset();
            } catch (const sql::Error& again) {
                d.error = QString::fromUtf8(again.what());
                d.db.close();
            }
        }
        return {};
    }
}

} // namespace

std::vector<Match> LibraryIndex::find(const QString& query, const QStringList& tops, int limit)
{
    return guarded(*d, [&] { return d->findRanked(query, tops, limit); });
}

std::vector<Match> LibraryIndex::findRankedBySql(const QString& query, const QStringList& tops, int limit)
{
    return guarded(*d, [&] { return d->findOnce(query, tops, limit); });
}

} // namespace search
