#include "search/libraryindex.h"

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
#include <QStandardPaths>
#include <QTimeZone>

#include <algorithm>
#include <atomic>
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
