#include "store/sql/Keeping.h"

#include "store/sql/SqliteDatabase.h"
#include "store/sql/TableCatalogue.h"

#include <sqlite3.h>

#include <algorithm>

namespace sql::keeping {

namespace {

// The item table's columns as the program makes it; only such a table is
// kept, since the trash holds exactly these columns.
const QString itemTable = QStringLiteral("NKTB");
const QString itemColumns[] = {QStringLiteral("ID"),     QStringLiteral("NFID"),
                               QStringLiteral("NTitle"), QStringLiteral("NKey"),
                               QStringLiteral("NText"),  QStringLiteral("NRemark"),
                               QStringLiteral("NTime"),  QStringLiteral("NType")};
const QByteArray itemRowid = "\"lanjian_row\"";

const QString trashIndex = QStringLiteral("lanjian_trash_deletion");
const QString versionsIndex = QStringLiteral("lanjian_versions_deletion");

const QByteArray deleteTrigger = "lanjian_keep_deleted";
const QByteArray updateTrigger = "lanjian_keep_version";

// Trash and version columns hold values without a type of their own (no
// affinity), so that each keeps the type it had in the item table. Beside
// its row's own rowid, a trash row keeps the highest rowid given until its
// deletion: a row with a higher one was added later.
QByteArray createTrash() {
    return "CREATE TABLE IF NOT EXISTS " + trashTable.toUtf8() +
           " (deletion INTEGER NOT NULL, former_row INTEGER, highest_row INTEGER, ID, NFID, "
           "NTitle, NKey, NText, NRemark, NTime, NType)";
}

QByteArray createVersions() {
    return "CREATE TABLE IF NOT EXISTS " + versionsTable.toUtf8() +
           " (item INTEGER NOT NULL, time INTEGER NOT NULL, deletion INTEGER, size INTEGER, "
           "NTitle, NKey, NText, UNIQUE (item, time))";
}

QByteArray deleteTriggerSql(const QString& table) {
    return "CREATE TEMP TRIGGER " + deleteTrigger + " AFTER DELETE ON main." +
           quotedSqlName(table) + " BEGIN INSERT INTO " + trashTable.toUtf8() +
           " (deletion, former_row, highest_row, ID, NFID, NTitle, NKey, NText, NRemark, NTime, "
           "NType) VALUES (lanjian_change_time(), old.lanjian_row, (SELECT seq FROM "
           "sqlite_sequence WHERE name = " +
           quotedSqlText(table) +
           "), old.ID, old.NFID, old.NTitle, old.NKey, old.NText, old.NRemark, old.NTime, "
           "old.NType); UPDATE " +
           versionsTable.toUtf8() +
           " SET deletion = lanjian_change_time() WHERE item = old.ID AND deletion IS NULL; END";
}

// The first Update of a save that changes anything keeps the texts as they
// were before the save (the Updates before it changed nothing); later ones in
// the same transaction find that version there and keep nothing more. The
// oldest versions beyond the limit go.
QByteArray updateTriggerSql(const QString& table) {
    const QByteArray versions = versionsTable.toUtf8();
    return "CREATE TEMP TRIGGER " + updateTrigger +
           " AFTER UPDATE OF NTitle, NKey, NText ON main." + quotedSqlName(table) +
           " WHEN old.NTitle IS NOT new.NTitle OR old.NKey IS NOT new.NKey OR old.NText IS NOT "
           "new.NText BEGIN INSERT OR IGNORE INTO " +
           versions +
           " (item, time, size, NTitle, NKey, NText) VALUES (old.ID, lanjian_change_time(), "
           "length(old.NText), old.NTitle, old.NKey, old.NText); DELETE FROM " +
           versions + " WHERE item = old.ID AND deletion IS NULL AND time < (SELECT time FROM " +
           versions +
           " WHERE item = old.ID AND deletion IS NULL ORDER BY time DESC LIMIT 1 OFFSET " +
           QByteArray::number(keptVersionsPerItem - 1) + "); END";
}

void currentChangeTime(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3_result_int64(context, *static_cast<const qint64*>(sqlite3_user_data(context)));
}

} // namespace

bool isKeptTable(const TableDefinition& table) {
    if (table.name.compare(itemTable, Qt::CaseInsensitive) != 0 || table.rowid != itemRowid ||
        table.columns.size() != std::size(itemColumns))
        return false;
    return std::all_of(std::begin(itemColumns), std::end(itemColumns),
                       [&table](const QString& name) { return table.column(name) != nullptr; });
}

bool hasTables(const QSet<QString>& schemaNames) {
    return schemaNames.contains(trashTable) && schemaNames.contains(versionsTable) &&
           schemaNames.contains(trashIndex) && schemaNames.contains(versionsIndex);
}

void createTables(SqliteDatabase& database) {
    database.run(createTrash());
    database.run("CREATE INDEX IF NOT EXISTS " + trashIndex.toUtf8() + " ON " +
                 trashTable.toUtf8() + " (deletion)");
    database.run(createVersions());
    database.run("CREATE INDEX IF NOT EXISTS " + versionsIndex.toUtf8() + " ON " +
                 versionsTable.toUtf8() + " (deletion) WHERE deletion IS NOT NULL");
}

bool installTriggers(SqliteDatabase& database, const TableCatalogue& catalogue) {
    database.run("DROP TRIGGER IF EXISTS temp." + deleteTrigger);
    database.run("DROP TRIGGER IF EXISTS temp." + updateTrigger);
    const TableDefinition* table = catalogue.find(itemTable);
    if (!table || !isKeptTable(*table))
        return false;
    database.run(deleteTriggerSql(table->name));
    database.run(updateTriggerSql(table->name));
    return true;
}

int registerChangeTimeFunction(sqlite3* handle, const qint64* changeTime) {
    return sqlite3_create_function_v2(handle, "lanjian_change_time", 0, SQLITE_UTF8,
                                      const_cast<qint64*>(changeTime), currentChangeTime, nullptr,
                                      nullptr, nullptr);
}

} // namespace sql::keeping
