#pragma once

#include "store/sql/Ast.h"
#include "store/sql/Lexer.h"
#include "store/sql/SqliteDatabase.h"
#include "store/sql/StatementCache.h"
#include "store/sql/TableCatalogue.h"
#include "store/sql/Translator.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sql {

// A Select's plan, which every Select of its shape shares, with the values of
// this one's literals as the parameters of plan->rows.
struct BoundSelect {
    std::shared_ptr<const SelectPlan> plan;
    std::vector<SqlValue> parameters;
};

// One open knowledge base file: runs statements of the dialect on it and
// reads the results that record sets ask for. Every operation throws
// SqlFailure when it fails.
class Engine {
public:
    // Opens the file and reads what the engine needs to know of it; writes
    // nothing to it. The translations of that many statement shapes are kept
    // for reuse; 0 translates every statement anew.
    explicit Engine(const QString& file, qsizetype cachedShapes = defaultCachedShapes);

    // Parses and runs one statement; each runs as its own transaction unless
    // a transaction is open. A Select is only checked.
    void execute(const QString& statement);
    // The file carries triggers that the engine did not make: it is open for
    // reading only, and every statement that would write fails.
    bool hasForeignTriggers() const { return m_foreignTriggers; }
    // The file was found damaged after it was opened (detail: what the check
    // found): from now on every statement that would write fails, so that
    // nothing is built on the damage; reads go on.
    void refuseWritesToDamagedFile(const QString& detail);
    bool isDamaged() const { return !m_damage.isEmpty(); }
    // Parses a Select and plans its result; refuses other statements.
    BoundSelect planSelect(const QString& statement);
    // The rowids of the Select's rows.
    std::vector<qint64> rowids(const BoundSelect& select);
    // The next page of the rowids of a whole-table plan.
    std::vector<qint64> rowidPage(const SelectPlan& plan, qint64 highestRowid,
                                  const std::vector<qint64>& fetched, qint64 limit);
    TableSize tableSize(const QString& table);
    // One column of one row as text; empty when the row is gone.
    QString readColumn(const ColumnReads& column, qint64 rowid);
    // Columns of one table for up to rowsPerPageRead rows at once: the value
    // of row i and column k is values[i * columns.size() + k]. The page ends
    // early once it holds pageTextBudget characters, so that bodies read row
    // after row are never held in bulk; a value it left out, or of a row that
    // is gone, is missing.
    std::vector<std::optional<QString>> readPage(const std::vector<const ColumnReads*>& columns,
                                                 const qint64* rowids, std::size_t count);
    static constexpr qsizetype pageTextBudget = 512 * 1024;
    // What reads see stays the same while this stays the same and is not 0:
    // it is 0 while no transaction holds the reads to one view of the file,
    // and changes with every write and every transaction's start and end.
    quint64 readView() const;

    // Transactions nest: the outermost is BEGIN IMMEDIATE … COMMIT, inner
    // ones are savepoints. Each begin is followed by one commit or rollback;
    // rollback ends the transaction also when it fails.
    void begin();
    void commit();
    void rollback();

    // Reading stretches nest; while one lasts and no transaction is open,
    // the reads share one deferred read transaction, which every write and
    // every begin() ends first and takes up again after.
    void beginReading();
    void endReading();

    // Deleted rows and earlier texts of the item table are kept (sql/Keeping.h):
    // in a file the engine made that it may write.
    bool keepsChanges() const { return m_ownFile && !m_foreignTriggers && !isDamaged(); }
    // The file's SQLite connection, for reading what is kept.
    SqliteDatabase& database() { return *m_database; }
    // Adds the next rows to the search index for about budget, as one write
    // (sql/SearchIndex.h); none when the file takes no index: one the
    // engine did not make, or that it may not write.
    std::optional<searchindex::BuildProgress> buildSearchIndex(std::chrono::milliseconds budget);
    // The search index is complete and current, and searches use it.
    bool searchIndexCurrent();
    // Runs work on the SQLite connection as one write of the engine: in a
    // transaction of its own (or the one open), prepared like every write.
    void write(const std::function<void(SqliteDatabase&)>& work);

private:
    // SQLite rolls a whole transaction back on some failures; the statements
    // that follow must not then run on their own.
    void checkTransactionAlive() const;
    // Reads the catalogue, and turns to reading only when the file has
    // foreign triggers.
    void loadCatalogue();
    // Fails when the file is open for reading only (foreign triggers, damage).
    void checkWritable() const;
    // SQLite itself refuses every write of this connection from now on.
    void readOnlyFromNowOn();
    // Inside the transaction of a write, before it: catches up with a schema
    // that another process changed, refuses to write beside foreign
    // triggers, and in a file the engine made adds what it keeps there.
    void prepareWrite();
    // Runs work as a write: inside the open transaction, or in one of its
    // own that it commits, or rolls back when work throws.
    void runWrite(const std::function<void()>& work);
    std::vector<qint64> collect(Query query);
    // The search's rows from the search index's candidates, when the Select
    // is a search the index can narrow and the index is current.
    std::optional<SqliteStatement> indexedRows(const BoundSelect& select);
    // A statement text on its way to SQLite: it is parsed only when the
    // cache has no translation for its shape.
    struct Text {
        const QString& statement;
        std::optional<StatementShape> shape;
        std::optional<Statement> parsed;
    };
    // The cached translation of the text's shape; null when there is none.
    const StatementCache::Translation* cached(const Text& text);
    const Statement& parsed(Text& text);
    BoundSelect planSelect(Text& text);
    // The SQLite statement of an Insert, Update or Delete.
    SqliteStatement translateChange(Text& text);
    // The read transaction of a reading stretch; failures only cost speed,
    // since every read also works on its own.
    void startReadTransaction();
    void finishReadTransaction();

    std::unique_ptr<SqliteDatabase> m_database;
    TableCatalogue m_catalogue;
    StatementCache m_statementCache;
    bool m_ownFile = false; // made by this program: its application id
    bool m_foreignTriggers = false;
    QString m_damage;
    int m_transactionDepth = 0;
    int m_readingDepth = 0;
    quint64 m_readView = 1;
    // The time of the current outermost transaction in milliseconds since
    // the epoch, strictly increasing from one transaction to the next.
    qint64 m_changeTime = 0;
    quint64 m_keepingGeneration = 0; // the catalogue's, when the triggers were made
    searchindex::EngineTriggers m_searchTriggers;
};

} // namespace sql
