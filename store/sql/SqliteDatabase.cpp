/*
 * Opens knowledge base files through SQLite and runs statements on them. open first reads the
 * file's header to give a clear reason for files that cannot be databases, then opens the
 * connection and installs two handlers. The progress handler stops a statement once the deadline
 * that Query::next installs in m_runningDeadline has passed. The busy handler waits for other
 * processes' locks in growing steps and pushes that deadline back by the time waited. Each Query
 * holds one prepared statement taken from, or newly added to, the database's idle list, and
 * returns it there when destroyed. checkFile runs SQLite's quick check on a separate read-only
 * connection.
 */
#include "store/sql/SqliteDatabase.h"

#include "store/sql/LikeMatcher.h"
#include "store/sql/SqlFailure.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <algorithm>
#include <iterator>

namespace sql {

namespace {

// Idle prepared statements kept for reuse.
constexpr qsizetype statementCacheSize = 64;

// The 16 bytes include the terminating NUL, as SQLite writes them at the start of its files.
const QByteArray sqliteSignature("SQLite format 3\0", 16);
const QByteArray jetSignature("Standard Jet DB");

// Why the file at path cannot be a knowledge base, or the empty text when its
// first bytes say it is a SQLite database.
QString reasonNotADatabase(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("文件不存在。");
    if (info.isDir())
        return QStringLiteral("这是一个文件夹，不是知识库文件。");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取文件（%1）。").arg(file.errorString());
    // At most the first 100 bytes are read, the length of SQLite's file header.
    const QByteArray header = file.read(100);
    if (header.isEmpty())
        return QStringLiteral("文件是空的，不是知识库文件。");
    // The older format's signature starts at byte 4, not at the start of the file.
    if (header.mid(4, jetSignature.size()) == jetSignature)
        return QStringLiteral("这是旧版（Jet 4.0）知识库文件，需要先转换才能打开。");
    if (!header.startsWith(sqliteSignature))
        return QStringLiteral("文件不是知识库文件。");
    // An empty text means the header is SQLite's. Whether the rest is readable is left to SQLite.
    return QString();
}

QString reasonFor(int resultCode) {
    switch (resultCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("文件正被其他程序使用（已锁定）。");
    case SQLITE_NOTADB:
        return QStringLiteral("文件不是知识库文件。");
    case SQLITE_CORRUPT:
        return QStringLiteral("文件已损坏。");
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return QStringLiteral("无法打开文件。");
    default:
        return QStringLiteral("知识库引擎出错。");
    }
}

// A file that begins like a SQLite database but that SQLite cannot read as
// one has been damaged; any other file is simply no knowledge base.
bool isDamage(int resultCode, const QString& file) {
    // Only these two codes can mean damage. Any other failure, or a file whose first bytes cannot
    // be read, counts as no damage.
    if ((resultCode & 0xff) != SQLITE_CORRUPT && (resultCode & 0xff) != SQLITE_NOTADB)
        return false;
    QFile opened(file);
    return opened.open(QIODevice::ReadOnly) &&
           opened.read(16) == QByteArrayView("SQLite format 3", 16);
}

QString sqliteMessage(sqlite3* handle) {
    return QStringLiteral("（SQLite：%1）").arg(QString::fromUtf8(sqlite3_errmsg(handle)));
}

} // namespace

Query::Query(SqliteDatabase& database, QByteArray sql, sqlite3_stmt* statement)
    : m_database(&database), m_sql(std::move(sql)), m_statement(statement) {}

// SQLite numbers parameters from 1, so the first value binds to index 1.
void Query::bind(const std::vector<SqlValue>& parameters) {
    int index = 0;
    for (const SqlValue& value : parameters) {
        ++index;
        int rc = SQLITE_OK;
        if (const auto* integer = std::get_if<qint64>(&value)) {
            rc = sqlite3_bind_int64(m_statement, index, *integer);
        } else if (const auto* text = std::get_if<QString>(&value)) {
            // SQLITE_STATIC does not copy the text, so its UTF-8 bytes must outlive the binding. A
            // QByteArray's data block does not move when the vector grows, so earlier bound
            // pointers stay valid.
            m_boundTexts.push_back(text->toUtf8());
            const QByteArray& bytes = m_boundTexts.back();
            rc = sqlite3_bind_text64(m_statement, index, bytes.constData(),
                                     static_cast<sqlite3_uint64>(bytes.size()), SQLITE_STATIC,
                                     SQLITE_UTF8);
        } else {
            rc = sqlite3_bind_null(m_statement, index);
        }
        // Throwing here from inside query() destroys the half-built Query, which resets its
        // statement and returns it to the cache.
        if (rc != SQLITE_OK)
            m_database->fail(rc);
    }
}

// The statement pointer is set to null in other, so the moved-from Query's destructor neither
// resets nor returns it.
Query::Query(Query&& other) noexcept
    : m_database(other.m_database), m_sql(std::move(other.m_sql)),
      m_statement(std::exchange(other.m_statement, nullptr)),
      m_boundTexts(std::move(other.m_boundTexts)), m_timeLimited(other.m_timeLimited),
      m_started(other.m_started), m_deadline(other.m_deadline) {}

Query::~Query() {
    if (!m_statement)
        return;
    // The reset ends any pending step, so the statement holds no open read. Clearing the bindings
    // comes before m_boundTexts is freed, so the cached statement never points into freed bytes.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    m_database->giveBack(m_sql, m_statement);
}

bool Query::next() {
    // The time limit counts from the first step, not from when the statement was prepared.
    if (!m_started) {
        m_started = true;
        m_deadline = m_timeLimited ? QDeadlineTimer(statementTimeLimit, Qt::PreciseTimer)
                                   : QDeadlineTimer(QDeadlineTimer::Forever);
    }
    // The running deadline is swapped rather than just set, so a query stepped while another is
    // mid-step restores the outer deadline when it returns.
    QDeadlineTimer* const outer = std::exchange(m_database->m_runningDeadline, &m_deadline);
    const int rc = sqlite3_step(m_statement);
    m_database->m_runningDeadline = outer;
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // An interrupt counts as a timeout only when this query's own deadline has run out. Any other
    // interrupt is reported as SQLite's failure.
    if ((rc & 0xff) == SQLITE_INTERRUPT && m_deadline.hasExpired())
        throw failures::statementTimedOut(int(statementTimeLimit.count()));
    m_database->fail(rc);
}

bool Query::isNull(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

qint64 Query::integer(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

QString Query::text(int column) const {
    // An integer is written out here, without SQLite's text copy of it.
    if (sqlite3_column_type(m_statement, column) == SQLITE_INTEGER)
        return QString::number(sqlite3_column_int64(m_statement, column));
    // For NULL, sqlite3_column_text gives a null pointer and a byte count of 0, which makes an
    // empty QString.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column));
}

std::unique_ptr<SqliteDatabase> SqliteDatabase::open(const QString& file) {
    const QString reason = reasonNotADatabase(file);
    if (!reason.isEmpty())
        throw failures::cannotOpen(file, reason);

    sqlite3* handle = nullptr;
    // The flags give no create flag, so a missing file is never made. EXRESCODE makes rc an
    // extended result code.
    const int rc = sqlite3_open_v2(sqlitePath(file).constData(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) {
        const QString openFailure = reasonFor(rc) + sqliteMessage(handle);
        sqlite3_close(handle);
        throw failures::cannotOpen(file, openFailure, rc);
    }
    // From here the unique_ptr owns the handle, so any throw below closes the connection through
    // the destructor.
    std::unique_ptr<SqliteDatabase> database(new SqliteDatabase(handle));
    // Both handlers receive the raw database pointer, which stays valid for as long as the
    // connection it belongs to.
    sqlite3_busy_handler(handle, &SqliteDatabase::waitForLock, database.get());
    sqlite3_progress_handler(handle, stepsBetweenTimeChecks, &SqliteDatabase::stopWhenOverdue,
                             database.get());
    // SQL that the file carries (triggers, views) may call only the functions
    // that cannot do harm.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    try {
        // The first read: fails for a file that is not a database or whose
        // schema is damaged, and waits for (then gives up on) a lock that
        // another process holds. The rest of the file is checked later, off
        // the user's way (checkFile). Opening writes nothing, to any file: the
        // journal mode stays the file's own (a WAL file is written as one),
        // and the settings below belong to the connection, not to the file.
        database->run("SELECT count(*) FROM sqlite_master");
        // synchronous is a setting of the connection, so this writes nothing to the file.
        database->run("PRAGMA synchronous=FULL");
        if (const int registered = registerLikeFunction(handle); registered != SQLITE_OK)
            database->fail(registered);
    } catch (const SqlFailure& failure) {
        // failure.native holds the extended code set by fromSqlite, which lets a schema read that
        // fails on a file with a SQLite header be reported as damage.
        if (isDamage(failure.native, file))
            throw failures::damagedFile(file,
                                        QStringLiteral("（SQLite：%1）").arg(failure.description));
        throw failures::cannotOpen(file, reasonFor(failure.native) + sqliteMessage(handle),
                                   failure.native);
    }
    return database;
}

FileCheck SqliteDatabase::checkFile(const QString& file, const std::atomic<bool>& stop) {
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(sqlitePath(file).constData(), &handle,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_EXRESCODE, nullptr);
    sqlite3_stmt* check = nullptr;
    if (rc == SQLITE_OK) {
        // A writer's lock is waited for; the check reads whole pages only
        // between the steps that the stop flag may end.
        sqlite3_busy_timeout(handle, busyTimeoutMilliseconds);
        // The handler interrupts the check when stop is set. That yields SQLITE_INTERRUPT, which
        // is not damage, so the verdict is NotChecked.
        sqlite3_progress_handler(
            handle, stepsBetweenTimeChecks,
            [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
            const_cast<std::atomic<bool>*>(&stop));
        sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        // With a limit of 1, the check returns at most one problem. Its first row is "ok" when it
        // finds none.
        rc = sqlite3_prepare_v2(handle, "PRAGMA quick_check(1)", -1, &check, nullptr);
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_step(check);
    FileCheck result;
    if (rc == SQLITE_ROW) {
        const QString verdict =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)));
        result = verdict == QLatin1String("ok") ? FileCheck{FileCheck::Verdict::Sound, QString()}
                                                : FileCheck{FileCheck::Verdict::Damaged, verdict};
    } else if (isDamage(rc, file)) {
        result = {FileCheck::Verdict::Damaged, QString::fromUtf8(sqlite3_errmsg(handle))};
    } else {
        result = {FileCheck::Verdict::NotChecked, reasonFor(rc) + sqliteMessage(handle)};
    }
    // Both calls do nothing when given null, so this cleanup also covers the case where open or
    // prepare failed. A handle from a failed open still has to be closed.
    sqlite3_finalize(check);
    sqlite3_close_v2(handle);
    return result;
}

quint32 SqliteDatabase::applicationId() {
    Query id = query("PRAGMA application_id");
    return id.next() ? quint32(id.integer(0)) : 0;
}

qint64 SqliteDatabase::schemaVersion() {
    Query version = query("PRAGMA schema_version");
    return version.next() ? version.integer(0) : 0;
}

int SqliteDatabase::stopWhenOverdue(void* database) {
    const QDeadlineTimer* deadline = static_cast<SqliteDatabase*>(database)->m_runningDeadline;
    // With no Query stepping, for example during the rollback in atomically, no deadline is set
    // and nothing is stopped.
    return deadline && deadline->hasExpired() ? 1 : 0;
}

int SqliteDatabase::waitForLock(void* context, int attempt) {
    // SQLite's own steps: short waits first, then a tenth of a second.
    static constexpr int delays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    auto* database = static_cast<SqliteDatabase*>(context);
    // SQLite starts each new lock wait at attempt 0, so the time waited is counted afresh for
    // every lock.
    if (attempt == 0)
        database->m_lockWaited = 0;
    if (database->m_lockWaited >= database->m_lockWaitLimit)
        return 0;
    // For example, with a limit of 5000 ms, the twelve listed steps add up to 328 ms. Then 46
    // waits of 100 ms follow, and one of 72 ms reaches exactly 5000, after which the next call
    // gives up.
    const int step = attempt < int(std::size(delays)) ? delays[attempt] : 100;
    const int delay = std::min<qint64>(step, database->m_lockWaitLimit - database->m_lockWaited);
    QElapsedTimer waited;
    waited.start();
    sqlite3_sleep(delay);
    // A sleep that returns early still counts the requested delay, so the total always reaches the
    // limit.
    const qint64 elapsed = std::max<qint64>(waited.elapsed(), delay);
    database->m_lockWaited += elapsed;
    // The running deadline moves back by the time waited, so lock waits do not count toward
    // statementTimeLimit. A deadline that never expires is left alone.
    if (QDeadlineTimer* deadline = database->m_runningDeadline; deadline && !deadline->isForever())
        *deadline += elapsed;
    // Returning 1 tells SQLite to retry. Returning 0 above makes the step fail with SQLITE_BUSY.
    return 1;
}

SqliteDatabase::~SqliteDatabase() {
    for (const IdleStatement& idle : m_idleStatements)
        sqlite3_finalize(idle.statement);
    sqlite3_close_v2(m_handle);
}

Query SqliteDatabase::query(const QByteArray& sql, const std::vector<SqlValue>& parameters) {
    sqlite3_stmt* statement = nullptr;
    // The search runs from the back, where the most recently returned statements sit, so a loop
    // repeating a few statements finds them quickly.
    const auto idle =
        std::find_if(m_idleStatements.rbegin(), m_idleStatements.rend(),
                     [&sql](const IdleStatement& candidate) { return candidate.sql == sql; });
    if (idle != m_idleStatements.rend()) {
        statement = idle->statement;
        // std::next(idle).base() is the forward iterator to the same element as the reverse
        // iterator idle. Taking the statement out of the list leaves it to this Query alone until
        // giveBack.
        m_idleStatements.erase(std::next(idle).base());
    } else {
        const int rc = sqlite3_prepare_v3(m_handle, sql.constData(), int(sql.size()),
                                          SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
    }
    Query query(*this, sql, statement);
    query.bind(parameters);
    return query;
}

// Rows are stepped through and discarded. Only the side effects and any failure count.
void SqliteDatabase::run(const QByteArray& sql, const std::vector<SqlValue>& parameters) {
    Query statement = query(sql, parameters);
    while (statement.next()) {
    }
}

void SqliteDatabase::atomically(const std::function<void()>& work) {
    // Outside a transaction the savepoint opens one and RELEASE commits it. Inside a transaction
    // it nests, and a nested call with the same name refers to the most recent savepoint.
    run("SAVEPOINT lanjian_step");
    try {
        work();
        run("RELEASE lanjian_step");
    } catch (...) {
        // Fails harmlessly when SQLite has already rolled the transaction back.
        sqlite3_exec(m_handle, "ROLLBACK TO lanjian_step; RELEASE lanjian_step", nullptr, nullptr,
                     nullptr);
        throw;
    }
}

bool SqliteDatabase::isReadOnly() const {
    // sqlite3_db_readonly gives -1 when there is no database named main, which counts as writable
    // here.
    return sqlite3_db_readonly(m_handle, "main") == 1;
}

bool SqliteDatabase::inTransaction() const {
    return sqlite3_get_autocommit(m_handle) == 0;
}

void SqliteDatabase::fail(int resultCode) const {
    // When the handle holds no error code, the result code that the caller passed is used instead.
    const int extendedCode = sqlite3_extended_errcode(m_handle);
    throw failures::fromSqlite(extendedCode != SQLITE_OK ? extendedCode : resultCode,
                               QString::fromUtf8(sqlite3_errmsg(m_handle)));
}

void SqliteDatabase::giveBack(const QByteArray& sql, sqlite3_stmt* statement) {
    // The least recently used makes room. A statement in use twice at once
    // may come back twice; both copies work.
    if (qsizetype(m_idleStatements.size()) == statementCacheSize) {
        sqlite3_finalize(m_idleStatements.front().statement);
        m_idleStatements.erase(m_idleStatements.begin());
    }
    m_idleStatements.push_back({sql, statement});
}

QByteArray sqlitePath(const QString& file) {
    return QFile::encodeName(QFileInfo(file).absoluteFilePath());
}

QByteArray quotedSqlName(const QString& name) {
    QByteArray quoted = name.toUtf8();
    // Doubling the quotes makes a"b into "a""b".
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

QByteArray quotedSqlText(const QString& text) {
    QByteArray quoted = text.toUtf8();
    // Doubling the quotes makes it's into 'it''s'.
    quoted.replace('\'', "''");
    return '\'' + quoted + '\'';
}

} // namespace sql
