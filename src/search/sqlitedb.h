#pragma once
// A thin layer over the SQLite C library: a connection, prepared statements
// and errors carried as exceptions inside the search module only (the
// library index turns them into results and rebuilds).
#include <QByteArray>
#include <QString>

#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace search::sql {

// An SQLite failure: the primary result code and the library's message.
class Error : public std::runtime_error {
public:
    Error(int code, const QString& message);
    int code() const { return m_code; }
    // The file is no database, or a damaged one.
    bool corrupt() const;
    // Another connection holds the lock for longer than the busy timeout.
    bool locked() const;

private:
    int m_code;
};

class Statement;

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (creating when missing) the database file at path; throws Error.
    void open(const QString& path, int busyTimeoutMs);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // Runs one or more statements without results; throws Error.
    void exec(const char* sql);
    Statement prepare(const char* sql);
    qint64 lastInsertId() const;
    int changes() const;

    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// A prepared statement; bind with 1-based indexes, step, read columns.
class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    Statement& bind(int index, const QString& text);
    Statement& bind(int index, qint64 value);
    Statement& bindNull(int index);
    // True while a row is ready; false when done. Throws Error.
    bool step();
    // Runs to the end (for statements without results).
    void run();
    void reset();

    qint64 integer(int column) const;
    QString text(int column) const;
    // The stored bytes of a text column, valid until the next step or reset.
    QByteArrayView bytes(int column) const;
    bool isNull(int column) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// A transaction that rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    void commit();

private:
    Database& m_db;
    bool m_open = true;
};

} // namespace search::sql
