/*
 * Does the benchmark's work straight on the SQLite C API, as the measure the program's own store
 * is compared with. openFile opens a connection with a rollback journal and full sync. build then
 * creates the table, its two indexes and the prepared statements, and inserts every sample item in
 * one transaction, while open only prepares the statements on an existing file. Each operation
 * binds values into one of the statements held in Statements, steps it and resets it so the next
 * call can use it again. The statements belong to the connection and are finalized in close before
 * the connection is closed.
 */
#include "bench/PlainSqliteTarget.h"

#include "bench/SampleTree.h"
#include "store/Statements.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace {

// A prepared statement, reset after every use.
class Prepared {
public:
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement is kept and reused. When preparing
    // fails, m_statement is left null, which isValid reports, and sqlite3_finalize of null does
    // nothing.
    Prepared(sqlite3* db, const char* sql) {
        sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr);
    }
    ~Prepared() { sqlite3_finalize(m_statement); }
    // Copying would finalize the same statement twice.
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    sqlite3_stmt* get() const { return m_statement; }
    bool isValid() const { return m_statement != nullptr; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

void bindText(sqlite3_stmt* statement, int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is freed when this returns.
    sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void bindId(sqlite3_stmt* statement, int index, int id) {
    // NFID is a TEXT column that the top-level query compares with '0', so parent IDs are bound as
    // decimal text, the same way build stores them.
    const QByteArray digits = QByteArray::number(id);
    sqlite3_bind_text(statement, index, digits.constData(), int(digits.size()), SQLITE_TRANSIENT);
}

// The characters of a text column, as the program's callers get it.
qsizetype textLength(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    // Counts UTF-16 units as QString does, not UTF-8 bytes, so tallies match the program's target:
    // "界面" is 6 bytes but 2 characters. A NULL column gives 0.
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column)).size();
}

// Runs a statement that yields no rows; true when it finished.
bool step(sqlite3_stmt* statement) {
    // A statement that returns a row or an error gives false. Resetting keeps the statement
    // reusable; its bindings stay until the next call binds over them.
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    return done;
}

} // namespace

struct PlainSqliteTarget::Statements {
    explicit Statements(sqlite3* db)
        : topLevel(db, "SELECT NTitle, ID, NType FROM NKTB WHERE NFID='0'"),
          children(db, "SELECT ID, NTitle, NType FROM NKTB WHERE NFID=?"),
          childCount(db, "SELECT count(*) FROM NKTB WHERE NFID=?"),
          childDirectoryCount(db, "SELECT count(*) FROM NKTB WHERE NType=0 AND NFID=?"),
          highestId(db, "SELECT max(ID) FROM NKTB"),
          insertDocument(db, "INSERT INTO NKTB (ID,NFID,NTitle,NKey,NText,NRemark,NTime,NType) "
                             "VALUES (?,?,?,?,?,'',?,1)"),
          insertDirectory(db, "INSERT INTO NKTB (ID,NFID,NTitle,NKey,NText,NTime,NType) "
                              "VALUES (?,?,?,?,?,?,0)"),
          updateText(db, "UPDATE NKTB SET NText=? WHERE ID=?"),
          modifyItem(db, "UPDATE NKTB SET NTitle=?, NKey=?, NText=? WHERE ID=?"),
          deleteItem(db, "DELETE FROM NKTB WHERE ID=?"),
          search(db, "SELECT NTitle, ID, NKey, NText FROM NKTB WHERE NTitle||NKey||NText LIKE ?"),
          everyText(db, "SELECT NTitle, NKey, NText FROM NKTB") {}

    // One statement that failed to prepare makes build and open return false.
    bool isValid() const {
        for (const Prepared* statement :
             {&topLevel, &children, &childCount, &childDirectoryCount, &highestId, &insertDocument,
              &insertDirectory, &updateText, &modifyItem, &deleteItem, &search, &everyText})
            if (!statement->isValid())
                return false;
        return true;
    }

    Prepared topLevel, children, childCount, childDirectoryCount, highestId, insertDocument,
        insertDirectory, updateText, modifyItem, deleteItem, search, everyText;
};

PlainSqliteTarget::PlainSqliteTarget() = default;

PlainSqliteTarget::~PlainSqliteTarget() {
    close();
}

bool PlainSqliteTarget::run(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    // sqlite3_exec allocates the message, so it is freed here after being copied.
    m_error = message ? QByteArray(message) : QByteArray("error");
    sqlite3_free(message);
    return false;
}

bool PlainSqliteTarget::openFile(const QString& path, int flags) {
    // Closing first lets a target be opened again without leaking the earlier connection.
    close();
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 gives a handle even on failure, unless memory runs out, so its message
        // is read before it is closed.
        m_error = sqlite3_errmsg(m_db);
        close();
        return false;
    }
    return run("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;");
}

bool PlainSqliteTarget::build(const QString& path, const SampleTree& tree) {
    // A file already at path is refused, so build never adds to an earlier knowledge base.
    if (QFileInfo::exists(path) || !openFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
        return false;
    if (!run("CREATE TABLE NKTB (ID INTEGER, NType INTEGER, NTime TEXT, NFID TEXT, NTitle TEXT, "
             "NKey TEXT, NText TEXT, NRemark TEXT);"
             "CREATE INDEX NKTB_ID ON NKTB (ID);"
             "CREATE INDEX NKTB_NFID ON NKTB (NFID);"))
        return false;
    // The statements are prepared only after the table exists, because preparing against a missing
    // table fails.
    m_statements = std::make_unique<Statements>(m_db);
    if (!m_statements->isValid() || !run("BEGIN"))
        return false;
    for (int i = 0; i < tree.itemCount(); ++i) {
        const SampleItem item = tree.item(i);
        sqlite3_stmt* insert = item.isDirectory ? m_statements->insertDirectory.get()
                                                : m_statements->insertDocument.get();
        // ID is bound as an integer into the INTEGER column and the parent as text for NFID.
        // Documents get NType 1 and an empty NRemark; directories get NType 0 and no NRemark.
        sqlite3_bind_int(insert, 1, item.id);
        bindId(insert, 2, item.parentId);
        bindText(insert, 3, item.title);
        bindText(insert, 4, item.summary);
        bindText(insert, 5, item.body);
        bindText(insert, 6, item.timeText);
        if (!step(insert)) {
            // The message is read before ROLLBACK, which would replace it.
            m_error = sqlite3_errmsg(m_db);
            run("ROLLBACK");
            return false;
        }
    }
    return run("COMMIT");
}

bool PlainSqliteTarget::open(const QString& path) {
    // Without SQLITE_OPEN_CREATE, a missing file fails instead of being made empty.
    if (!openFile(path, SQLITE_OPEN_READWRITE))
        return false;
    m_statements = std::make_unique<Statements>(m_db);
    return m_statements->isValid();
}

void PlainSqliteTarget::close() {
    // The statements are finalized first, because sqlite3_close refuses to close a connection that
    // still has statements. Closing a null handle does nothing, so close may be called twice.
    m_statements.reset();
    sqlite3_close(m_db);
    m_db = nullptr;
}

int PlainSqliteTarget::countRows(sqlite3_stmt* statement, int parentId) {
    bindId(statement, 1, parentId);
    // count(*) always yields one row, so -1 comes only from a failed step.
    const int count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_reset(statement);
    return count;
}

qint64 PlainSqliteTarget::indexTopLevel() {
    sqlite3_stmt* rows = m_statements->topLevel.get();
    qint64 tally = 0;
    // Each top-level row adds 1, its title length, its ID, its NType and its child count, plus the
    // child-directory count when it has children. A directory titled "Qt 界面" with ID 2 and three
    // children, one of them a directory, adds 1+5+2+0+3+1 = 12.
    while (sqlite3_step(rows) == SQLITE_ROW) {
        ++tally;
        tally += textLength(rows, 0);
        const int id = sqlite3_column_int(rows, 1);
        tally += id + sqlite3_column_int(rows, 2);
        const int children = countRows(m_statements->childCount.get(), id);
        tally += children;
        if (children > 0)
            tally += countRows(m_statements->childDirectoryCount.get(), id);
    }
    sqlite3_reset(rows);
    return tally;
}

qint64 PlainSqliteTarget::loadChildren(int parentId) {
    sqlite3_stmt* rows = m_statements->children.get();
    bindId(rows, 1, parentId);
    qint64 tally = 0;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        ++tally;
        const int id = sqlite3_column_int(rows, 0);
        tally += id + textLength(rows, 1);
        const int type = sqlite3_column_int(rows, 2);
        tally += type;
        // Only rows whose NType is not 1, which is the type documents are inserted with, are asked
        // for their children.
        if (type != 1)
            tally += countRows(m_statements->childCount.get(), id);
    }
    sqlite3_reset(rows);
    return tally;
}

bool PlainSqliteTarget::addDocument(int parentId, const SampleItem& item) {
    sqlite3_stmt* highest = m_statements->highestId.get();
    // The new ID is the highest plus 1; on an empty table max() is NULL, read as 0, so the first
    // document gets ID 1.
    const sqlite3_int64 newId =
        (sqlite3_step(highest) == SQLITE_ROW ? sqlite3_column_int64(highest, 0) : 0) + 1;
    sqlite3_reset(highest);

    sqlite3_stmt* insert = m_statements->insertDocument.get();
    sqlite3_bind_int64(insert, 1, newId);
    bindId(insert, 2, parentId);
    bindText(insert, 3, item.title);
    bindText(insert, 4, item.summary);
    bindText(insert, 5, item.body);
    bindText(insert, 6, creationTimeText());
    return step(insert);
}

bool PlainSqliteTarget::updateText(int id, const QString& body) {
    sqlite3_stmt* update = m_statements->updateText.get();
    bindText(update, 1, body);
    sqlite3_bind_int(update, 2, id);
    // An UPDATE that matches no ID still finishes, so true means only that the statement ran.
    return step(update);
}

bool PlainSqliteTarget::modifyItem(int id, const QString& title, const QString& summary,
                                   const QString& body) {
    sqlite3_stmt* update = m_statements->modifyItem.get();
    bindText(update, 1, title);
    bindText(update, 2, summary);
    bindText(update, 3, body);
    sqlite3_bind_int(update, 4, id);
    return step(update);
}

bool PlainSqliteTarget::deleteItem(int id) {
    sqlite3_stmt* remove = m_statements->deleteItem.get();
    sqlite3_bind_int(remove, 1, id);
    return step(remove);
}

qint64 PlainSqliteTarget::search(const QString& keyword) {
    sqlite3_stmt* rows = m_statements->search.get();
    // The keyword is wrapped in % so that LIKE matches it anywhere in the joined columns.
    bindText(rows, 1, QLatin1Char('%') + keyword + QLatin1Char('%'));
    qint64 tally = 0;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        ++tally;
        tally += textLength(rows, 0);
        tally += sqlite3_column_int(rows, 1);
        tally += textLength(rows, 2);
        tally += textLength(rows, 3);
    }
    sqlite3_reset(rows);
    return tally;
}

qint64 PlainSqliteTarget::readEveryText() {
    sqlite3_stmt* rows = m_statements->everyText.get();
    qint64 bytes = 0;
    // Each column is read with sqlite3_column_text before its size is taken, so the count is of
    // UTF-8 bytes; NULL columns are skipped.
    while (sqlite3_step(rows) == SQLITE_ROW)
        for (int column = 0; column < 3; ++column)
            if (sqlite3_column_text(rows, column))
                bytes += sqlite3_column_bytes(rows, column);
    sqlite3_reset(rows);
    return bytes;
}

QString PlainSqliteTarget::errorText() const {
    return QString::fromUtf8(m_error);
}
