#pragma once

#include "store/FileCheck.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sql {

class SqliteDatabase;

// The longest a statement may run, waits for another process's lock not
// counted. A statement that runs longer (a trigger or view of the file that
// never ends) is stopped and fails; the program's own statements take well
// under a second even on a knowledge base of 100,000 items.
inline constexpr std::chrono::seconds statementTimeLimit{10};
// How many steps of SQLite's virtual machine run between two looks at the
// clock: often enough to stop within milliseconds of the limit, seldom
// enough to cost nothing measurable.
inline constexpr int stepsBetweenTimeChecks = 1000;
// How long a read or write waits for another connection's lock before it
// fails.
inline constexpr int busyTimeoutMilliseconds = 5000;

// A value bound to a statement: NULL, an integer or a text.
using SqlValue = std::variant<std::monostate, qint64, QString>;

// A prepared statement with its values bound, ready to step. It is reset
// when the Query goes, so no statement stays pending behind it.
class Query {
public:
    Query(Query&& other) noexcept;
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    Query& operator=(Query&&) = delete;

    // Steps to the next row: true when there is one, false at the end.
    // Throws SqlFailure when SQLite fails, and when the statement has run
    // longer than statementTimeLimit since its first step.
    bool next();
    bool isNull(int column) const;
    qint64 integer(int column) const;
    // Integers in decimal, NULL as the empty text.
    QString text(int column) const;

private:
    friend class SqliteDatabase;
    Query(SqliteDatabase& database, QByteArray sql, sqlite3_stmt* statement);
    void bind(const std::vector<SqlValue>& parameters);

    SqliteDatabase* m_database;
    QByteArray m_sql;
    sqlite3_stmt* m_statement;
    std::vector<QByteArray> m_boundTexts; // bound without copying, so kept here
    bool m_timeLimited = true;
    bool m_started = false;
    QDeadlineTimer m_deadline; // set at the first step
};

// An open SQLite file with a cache of prepared statements.
class SqliteDatabase {
public:
    // Opens an existing SQLite file for reading and writing (read only when the
    // file is write-protected) and reads its schema once, so that a file that
    // is not a database, whose schema is damaged or that is locked by another
    // process fails here; damage elsewhere in the file shows only to
    // checkFile. Writes nothing to the file. Every statement then runs under
    // statementTimeLimit. Throws SqlFailure.
    static std::unique_ptr<SqliteDatabase> open(const QString& file);

    // What SQLite's quick consistency check finds in the file, which it reads
    // whole on a connection of its own that only reads. Safe on any thread;
    // setting stop ends it early, unchecked.
    static FileCheck checkFile(const QString& file, const std::atomic<bool>& stop);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // The statement for sql, prepared once and reused, with the parameters
    // bound in order. Throws SqlFailure when SQLite cannot prepare it.
    Query query(const QByteArray& sql, const std::vector<SqlValue>& parameters = {});
    // Runs sql to its end.
    void run(const QByteArray& sql, const std::vector<SqlValue>& parameters = {});

    // Runs work inside a savepoint, so that all of it takes effect or none;
    // rethrows what work throws.
    void atomically(const std::function<void()>& work);

    // The application id of the file's header; the schema's version, which
    // every change of the schema by anyone changes.
    quint32 applicationId();
    qint64 schemaVersion();

    // Work that can wait for its turn (building the search index) waits at
    // most that long for another connection's lock instead of
    // busyTimeoutMilliseconds, for as long as the object lives.
    class ShortLockWait {
    public:
        ShortLockWait(SqliteDatabase& database, int milliseconds)
            : m_database(database),
              m_before(std::exchange(database.m_lockWaitLimit, milliseconds)) {}
        ~ShortLockWait() { m_database.m_lockWaitLimit = m_before; }
        ShortLockWait(const ShortLockWait&) = delete;
        ShortLockWait& operator=(const ShortLockWait&) = delete;

    private:
        SqliteDatabase& m_database;
        int m_before;
    };

    bool isReadOnly() const;
    // True inside BEGIN … COMMIT.
    bool inTransaction() const;
    // The failure for a result code that SQLite just returned.
    [[noreturn]] void fail(int resultCode) const;
    sqlite3* handle() const { return m_handle; }

private:
    explicit SqliteDatabase(sqlite3* handle) : m_handle(handle) {}
    friend class Query;
    void giveBack(const QByteArray& sql, sqlite3_stmt* statement);
    // SQLite's progress handler: stops the running statement once its
    // deadline has passed.
    static int stopWhenOverdue(void* database);
    // SQLite's busy handler: waits for another process's lock, up to a
    // limit, and moves the running statement's deadline by the time waited.
    static int waitForLock(void* context, int attempt);

    sqlite3* m_handle;
    struct IdleStatement {
        QByteArray sql;
        sqlite3_stmt* statement;
    };
    // Prepared statements not in use, the most recently used last: a loop
    // finds its statements among the last few without hashing their texts.
    std::vector<IdleStatement> m_idleStatements;
    QDeadlineTimer* m_runningDeadline = nullptr; // of the statement stepping now
    qint64 m_lockWaited = 0;                     // milliseconds, for the lock waited for now
    int m_lockWaitLimit = busyTimeoutMilliseconds;
};

// The file's absolute path as SQLite takes it, so that SQLite never reads a
// name beginning with "file:" as a URI with options.
QByteArray sqlitePath(const QString& file);

// sql quoting of a name and of a text, for the schema statements that cannot
// take bound values.
QByteArray quotedSqlName(const QString& name);
QByteArray quotedSqlText(const QString& text);

} // namespace sql
