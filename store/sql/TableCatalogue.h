#pragma once

#include "store/sql/Ast.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace sql {

class SqliteDatabase;

// How many rows one page read takes at most.
inline constexpr int rowsPerPageRead = 64;

// How one column is read by rowid, made once per table so that opening a
// result costs no text building.
struct ColumnReads {
    QByteArray oneRow; // the SQLite query of the column's value; ?1 is the rowid
    // A page read is: "SELECT rowid", the selected column of each column
    // read, the source; its parameters ?1 to ?64 are the rowids of the rows
    // (NULL where there are fewer).
    QByteArray selected; // ", " and the column's quoted name
    QByteArray pageStart;
    QByteArray pageSource;
};

// A table as the statements see it.
struct TableDefinition {
    QString name;                          // spelled as created
    std::vector<ColumnDefinition> columns; // in the order of Select *
    QByteArray rowid;                      // how SQLite names the row's rowid
    std::vector<ColumnReads> columnReads;  // in the order of columns

    // The column of that name, letter case ignored; null when there is none.
    const ColumnDefinition* column(const QString& columnName) const;
    const ColumnReads& columnRead(const ColumnDefinition& column) const {
        return columnReads[std::size_t(&column - columns.data())];
    }
    // Makes columnReads from the columns, the name and the rowid.
    void prepareColumnReads();
};

struct TableSize {
    qint64 rows = 0;         // exact
    qint64 highestRowid = 0; // the highest rowid; later rows get higher ones
};

// The tables of the open file. Beside each table it makes, the engine keeps,
// in objects whose names begin with a prefix that statements cannot name: the
// table's definition in the dialect (so that types and column order survive)
// and indexes on the columns ID and NFID.
class TableCatalogue {
public:
    // Reads the tables of the file, and never writes it: what the engine
    // needs to know of a file made by someone else, it reads. A table without
    // a recorded definition takes its types from its declared SQLite types.
    // Throws SqlFailure, and then keeps what it knew before.
    void load(SqliteDatabase& database);
    // The table of that name, letter case ignored; null when there is none.
    const TableDefinition* find(const QString& name) const;
    // True when the file holds a trigger that the engine did not make, which
    // could run inside the engine's own statements.
    bool hasForeignTriggers() const { return m_foreignTriggers; }
    // The schema version of the file at the last load or change made here;
    // another one means that someone else changed the schema since.
    qint64 schemaVersion() const { return m_schemaVersion; }
    // Changes whenever what the catalogue knows may have changed (every load,
    // upkeep and created table), so that what was worked out from it can
    // tell that it is out of date.
    quint64 generation() const { return m_generation; }
    // In a file the engine made: an index or a table of its own is missing,
    // or a row counter trigger of an earlier version is still there.
    bool needsUpkeep() const;
    // Adds the missing indexes and tables and drops the old row counter
    // triggers, all or nothing; for the first write to a file the engine
    // made, inside its transaction. Throws SqlFailure.
    void upkeep(SqliteDatabase& database);
    // Makes the table with its type checks and indexes, all or nothing, and
    // records text as its definition. Throws SqlFailure.
    void createTable(SqliteDatabase& database, const CreateTable& statement, const QString& text);
    // Counted from the rows, never from a stored counter.
    TableSize size(SqliteDatabase& database, const TableDefinition& table) const;

private:
    // The tables that keep the item table's changes are missing, and that
    // table is there.
    bool keepingTablesNeeded() const;

    std::vector<TableDefinition> m_tables;
    bool m_foreignTriggers = false;
    qint64 m_schemaVersion = 0;
    quint64 m_generation = 0;
    std::vector<std::pair<QString, QString>> m_missingIndexes; // table, column
    QStringList m_oldCounterTriggers;
    bool m_missingKeepingTables = false;
};

// Names that belong to the engine (and to SQLite) and that no statement may use.
bool isReservedName(const QString& name);

} // namespace sql
