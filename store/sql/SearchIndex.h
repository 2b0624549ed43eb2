#pragma once

#include "store/sql/Ast.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>

struct sqlite3;

namespace sql {

class SqliteDatabase;
class TableCatalogue;
struct TableDefinition;

// The search index of the item table: for a Select whose Where is
// "<NTitle, NKey, NText or some of them joined by +> like '<text>'" it names
// the rows that may match, a superset of those that do, so that like runs on
// them only instead of on every row. The result stays exactly that of the
// scan: like still decides every row, in the same order.
//
// In the file, in objects that statements cannot name:
// - lanjian_search: an FTS5 table (trigram tokens, contentless, columns
//   only) with, per row, each of the three columns and the "zones" around
//   each place where two chosen columns meet (the last three characters
//   before it, the first two after), so that a match across two columns is
//   found too. Texts go in folded as like folds them.
// - lanjian_search_state: the index's format, how far it is built (every row
//   up to that rowid is in it), and two counters of changes to the item
//   table: one counted by plain triggers in the file, which every program
//   writing the file runs, one by the engine's own triggers. The index is
//   current while both agree: another program's change makes it stale.
// The engine's own triggers (TEMP, on its connection) write the index in the
// transaction of every insert, update and delete of an indexed row.
namespace searchindex {

// The columns of a search, as the planner recognises them.
struct SearchShape {
    QByteArray columnFilter; // the index columns that the chosen columns' matches lie in
};

// The shape when where is a search of the item table.
std::optional<SearchShape> searchShape(const Expression& where, const TableDefinition& table);
// The index query (an FTS5 match expression) for the like pattern: every
// trigram of its literal runs in one of the shape's index columns. None when
// no run has three characters: the index cannot narrow the search.
std::optional<QString> matchExpression(const QString& pattern, const SearchShape& shape);

// The SQLite query of the rowids of the candidates, for the match expression
// in the parameter named.
QByteArray candidateRowids(const QByteArray& matchParameter);

// Registers the functions that the index's triggers call.
int registerFunctions(sqlite3* handle);

// The trigger is one of the index's counters, as the engine makes them.
bool isCountingTrigger(const QString& name, const QString& table, const QString& sql);

// The index is complete and current for the item table: a search may use it.
bool isCurrent(SqliteDatabase& database, const TableCatalogue& catalogue);

// The engine's triggers on the item table, which note each change of an
// indexed row, and what the engine knows of them.
struct EngineTriggers {
    bool inPlace = false;     // they fit the index in the file; false: make them anew
    bool noteChanges = false; // they are there and note changes
};

// Before a write of the engine, in its transaction: an index that another
// program's change made stale (or that is damaged or of another format) is
// emptied and built anew from the start. Unless triggers.inPlace, the
// engine's triggers are made when the index is there and removed otherwise
// (the engine clears inPlace whenever its catalogue changed). Throws
// SqlFailure.
void prepareWrite(SqliteDatabase& database, const TableCatalogue& catalogue,
                  EngineTriggers& triggers);
// After each statement of a write, in its transaction: writes the changes
// the triggers noted into the index. Throws SqlFailure.
void writeNotedChanges(SqliteDatabase& database, const EngineTriggers& triggers);

struct BuildProgress {
    qint64 indexedRows = 0;
    qint64 rows = 0;
    bool complete = false;
};

// Adds the next rows to the index for about budget, making the index first
// when it is missing; inside a write transaction. None when the file has no
// item table to index. Throws SqlFailure.
std::optional<BuildProgress> buildStep(SqliteDatabase& database, const TableCatalogue& catalogue,
                                       std::chrono::milliseconds budget, EngineTriggers& triggers);

} // namespace searchindex

} // namespace sql
