#pragma once

#include <QSet>
#include <QString>

struct sqlite3;

namespace sql {

class SqliteDatabase;
class TableCatalogue;
struct TableDefinition;

// What the engine keeps of the changes to the item table in a knowledge base
// it made, in tables of its own beside it that statements cannot name:
//
// - lanjian_trash: every deleted row, column for column as it was stored
//   (values keep their types), with the time of the deletion. All rows that
//   one transaction deletes share that time, so it names one deletion: a
//   directory with the documents that went with it.
// - lanjian_versions: the name, summary and body an item had before a
//   modification changed any of them, one row per transaction (the three
//   Updates of one save make one version), at most keptVersionsPerItem per
//   item. When its item is deleted, the item's versions go into the trash
//   with it (deletion set), so that they never attach to another item that
//   is later given the same ID.
//
// Both are written by triggers of the engine's own connection (TEMP
// triggers, which live only in that connection and never in the file), in
// the transaction of the statement that deletes or modifies: a change is
// kept exactly when it is made.
namespace keeping {

inline constexpr int keptVersionsPerItem = 50;
inline const QString trashTable = QStringLiteral("lanjian_trash");
inline const QString versionsTable = QStringLiteral("lanjian_versions");

// The tables (with their indexes) are all among the schema's names.
bool hasTables(const QSet<QString>& schemaNames);
// The table is the item table as the program makes it, whose changes are kept.
bool isKeptTable(const TableDefinition& table);
// Creates whichever of them is missing. Throws SqlFailure.
void createTables(SqliteDatabase& database);
// Makes the connection's triggers on the item table when its columns are
// the program's, and removes them otherwise; true when they are in place.
// The tables must exist before the triggers first fire. Throws SqlFailure.
bool installTriggers(SqliteDatabase& database, const TableCatalogue& catalogue);
// Registers lanjian_change_time(), which gives *changeTime: the time of the
// connection's current outermost transaction.
int registerChangeTimeFunction(sqlite3* handle, const qint64* changeTime);

} // namespace keeping

} // namespace sql
