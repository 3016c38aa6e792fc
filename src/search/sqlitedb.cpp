/*
 * Wraps SQLite's C calls so that a failed open, prepare, bind, step or exec becomes a thrown
 * Error, while destructors release the handles. A Database prepares Statements, which are bound,
 * stepped and read, then reset before being bound again; a Transaction brackets such work. Text
 * goes through the platform's file name conversion both when bound and when read, so the two
 * directions must stay a matching pair.
 */
#include "search/sqlitedb.h"
#include "platform/filenames.h"

#include <QFile>
#include <sqlite3.h>

namespace search::sql {

namespace {

[[noreturn]] void fail(sqlite3* db, int code)
{
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw Error(code, QString::fromUtf8(message));
}

} // namespace

// The low byte is the primary code: the extended busy code 517 (5 + 2 * 256) becomes 5,
// SQLITE_BUSY, which locked() tests for.
Error::Error(int code, const QString& message)
    : std::runtime_error(message.toStdString()), m_code(code & 0xff)
{
}

bool Error::corrupt() const { return m_code == SQLITE_CORRUPT || m_code == SQLITE_NOTADB; }

bool Error::locked() const { return m_code == SQLITE_BUSY || m_code == SQLITE_LOCKED; }

Database::~Database() { close(); }

void Database::open(const QString& path, int busyTimeoutMs)
{
    close();
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(name.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        // The message is copied before closing because its memory belongs to the connection.
        // SQLite can hand out a handle even when opening fails, so it is closed here; m_db stays
        // null.
        const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        throw Error(rc, message);
    }
    m_db = db;
    sqlite3_extended_result_codes(m_db, 0);
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
}

void Database::close()
{
    if (m_db) {
        // With statements still unfinalized, this form puts off the real close until the last of
        // them is finalized.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void Database::exec(const char* sql)
{
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
}

Statement Database::prepare(const char* sql) { return Statement(m_db, sql); }

qint64 Database::lastInsertId() const { return sqlite3_last_insert_rowid(m_db); }

int Database::changes() const { return sqlite3_changes(m_db); }

Statement::Statement(sqlite3* db, const char* sql) : m_db(db)
{
    const int rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(db, rc);
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

Statement::Statement(Statement&& other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt)
{
    // Both destructors will run; finalizing null does nothing, so the handle is released once.
    other.m_stmt = nullptr;
}

Statement& Statement::bind(int index, const QString& text)
{
    // Texts are stored as UTF-8, and a file name that is not UTF-8 as its own
    // bytes, so that it reads back as exactly that name.
    const QByteArray utf8 = platform::fileNameToBytes(text);
    // SQLITE_TRANSIENT makes SQLite take its own copy, as utf8 ends with this call.
    const int rc = sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()),
                                     SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
    return *this;
}

Statement& Statement::bind(int index, qint64 value)
{
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
    return *this;
}

Statement& Statement::bindNull(int index)
{
    const int rc = sqlite3_bind_null(m_stmt, index);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3_reset(m_stmt);
    fail(m_db, rc);
}

void Statement::run()
{
    while (step()) {
    }
    reset();
}

void Statement::reset()
{
    // Resetting alone keeps the bound values; clearing them makes any parameter not bound again
    // NULL in the next run.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

qint64 Statement::integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

QString Statement::text(int column) const
{
    // The text is fetched before its length: fetching may convert the value, and the byte count
    // must be that of the converted form.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return platform::fileNameFromBytes(QByteArrayView(bytes, sqlite3_column_bytes(m_stmt, column)));
}

QByteArrayView Statement::bytes(int column) const
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return QByteArrayView(data, sqlite3_column_bytes(m_stmt, column));
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

// IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not at
// the first change.
Transaction::Transaction(Database& db) : m_db(db) { m_db.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction()
{
    // Calls SQLite directly and ignores the result, because exec could throw while another
    // exception is already unwinding.
    if (m_open)
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    m_db.exec("COMMIT");
    // Reached only when COMMIT succeeded; after a failed one the destructor still rolls back.
    m_open = false;
}

} // namespace search::sql
