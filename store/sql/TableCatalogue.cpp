#include "store/sql/TableCatalogue.h"

#include "store/sql/Keeping.h"
#include "store/sql/Parser.h"
#include "store/sql/SearchIndex.h"
#include "store/sql/SqlFailure.h"
#include "store/sql/SqliteDatabase.h"

#include <QSet>
#include <algorithm>

namespace sql {

namespace {

const QString reservedPrefix = QStringLiteral("lanjian_");
const QString sqlitePrefix = QStringLiteral("sqlite_");

// The hidden first column of every table the engine makes: an alias of the
// rowid that only grows (AUTOINCREMENT), so that rows keep their insertion
// order, even through a VACUUM, and a row added later never takes the rowid
// of one deleted before.
const QString rowColumn = QStringLiteral("lanjian_row");

// The engine's own table: one row per table that it made, with the table's
// definition in the dialect. Earlier versions also kept a row count there,
// and added rows without a definition for tables made by someone else.
const QByteArray catalogueTable = "lanjian_tables";

// The columns that get an index, so that look-ups by ID and by parent never
// scan the table.
const QString indexedColumns[] = {QStringLiteral("ID"), QStringLiteral("NFID")};

QString indexName(const QString& table, const QString& column) {
    return QStringLiteral("lanjian_index:%1:%2").arg(table, column);
}

QString countTriggerName(const QString& table, const char* event) {
    return QStringLiteral("lanjian_count_%1:%2").arg(QLatin1String(event), table);
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The SQLite column for a column of the dialect. Integers and texts get
// INTEGER and TEXT affinity (a declared "Memo" would have NUMERIC affinity and
// turn the text '0' into a number); CHECK constraints, named after what they
// check and the column, enforce the type, the 32-bit range and the length.
QByteArray physicalColumn(const ColumnDefinition& column) {
    const QByteArray name = quotedSqlName(column.name);
    auto constraint = [&column](const QString& check) {
        return " CONSTRAINT " +
               quotedSqlName(QStringLiteral("lanjian_%1:%2").arg(check, column.name)) + " CHECK ";
    };
    if (column.type.kind == ColumnType::Kind::Integer) {
        return name + " INTEGER" + constraint(QStringLiteral("type")) + "(typeof(" + name +
               ") IN ('integer', 'null'))" + constraint(QStringLiteral("range")) + "(typeof(" +
               name + ") <> 'integer' OR " + name + " BETWEEN -2147483648 AND 2147483647)";
    }
    QByteArray result = name + " TEXT";
    if (column.type.maxLength > 0) {
        result += constraint(QStringLiteral("length%1").arg(column.type.maxLength)) + "(length(" +
                  name + ") <= " + QByteArray::number(column.type.maxLength) + ")";
    }
    return result;
}

// CREATE TABLE for a table of the dialect. Fixed-size columns (integers and
// bounded texts) come first, so that reading them never walks the overflow
// pages of a long Memo; the logical order lives in the definition.
QByteArray physicalTable(const CreateTable& statement) {
    std::vector<ColumnDefinition> columns = statement.columns;
    std::stable_partition(columns.begin(), columns.end(), [](const ColumnDefinition& column) {
        return column.type.kind == ColumnType::Kind::Integer || column.type.maxLength > 0;
    });
    QByteArray sql = "CREATE TABLE " + quotedSqlName(statement.table) + " (" +
                     quotedSqlName(rowColumn) + " INTEGER PRIMARY KEY AUTOINCREMENT";
    for (const ColumnDefinition& column : columns)
        sql += ", " + physicalColumn(column);
    return sql + ")";
}

// The dialect's type for a declared SQLite type, for tables made by someone
// else, after SQLite's own affinity rules: a type naming INT is int; one
// naming CHAR, CLOB, TEXT or MEMO is text, bounded when the declaration gives
// a size ("varchar(255)"); other numbers are int; anything else is text.
ColumnType typeFromDeclaration(const QString& declaration) {
    const QString upper = declaration.toUpper();
    auto mentions = [&upper](std::initializer_list<const char16_t*> words) {
        return std::any_of(words.begin(), words.end(), [&upper](const char16_t* word) {
            return upper.contains(QStringView(word));
        });
    };
    if (mentions({u"INT"}))
        return {ColumnType::Kind::Integer, 0};
    if (mentions({u"CHAR", u"CLOB", u"TEXT", u"MEMO"})) {
        const qsizetype open = upper.indexOf(u'(');
        const qsizetype close = upper.indexOf(u')', open);
        bool ok = false;
        const int size = open > 0 && close > open
                             ? upper.mid(open + 1, close - open - 1).trimmed().toInt(&ok)
                             : 0;
        return {ColumnType::Kind::Text, ok && size > 0 ? size : 0};
    }
    if (mentions({u"LONG", u"REAL", u"FLOA", u"DOUB", u"NUM", u"DEC", u"BOOL"}))
        return {ColumnType::Kind::Integer, 0};
    return {ColumnType::Kind::Text, 0};
}

struct PhysicalColumn {
    QString name;
    QString declaredType;
};

std::vector<PhysicalColumn> physicalColumns(SqliteDatabase& database, const QString& table) {
    std::vector<PhysicalColumn> columns;
    Query query = database.query("SELECT name, type FROM pragma_table_info(?)", {table});
    while (query.next())
        columns.push_back({query.text(0), query.text(1)});
    return columns;
}

// The columns of the recorded definition, when it still fits the table.
std::vector<ColumnDefinition> recordedColumns(const QString& definition,
                                              const std::vector<PhysicalColumn>& physical) {
    if (definition.isEmpty())
        return {};
    CreateTable statement;
    try {
        Statement parsed = parseStatement(definition);
        if (auto* create = std::get_if<CreateTable>(&parsed))
            statement = std::move(*create);
    } catch (const SqlFailure&) {
        return {};
    }
    const auto hidden = std::count_if(physical.begin(), physical.end(),
                                      [](const PhysicalColumn& c) { return c.name == rowColumn; });
    if (statement.columns.size() + size_t(hidden) != physical.size())
        return {};
    for (const ColumnDefinition& column : statement.columns) {
        const bool present =
            std::any_of(physical.begin(), physical.end(),
                        [&column](const PhysicalColumn& c) { return c.name == column.name; });
        if (!present)
            return {};
    }
    return statement.columns;
}

// How SQL names the rowid: the hidden row column when there is one, else the
// first of SQLite's names for it that no column shadows.
QByteArray rowidName(const std::vector<PhysicalColumn>& physical) {
    auto hasColumn = [&physical](const QString& name) {
        return std::any_of(physical.begin(), physical.end(),
                           [&name](const PhysicalColumn& c) { return sameName(c.name, name); });
    };
    if (hasColumn(rowColumn))
        return quotedSqlName(rowColumn);
    for (const char* candidate : {"rowid", "_rowid_", "oid"}) {
        if (!hasColumn(QLatin1String(candidate)))
            return candidate;
    }
    return "rowid";
}

// What the file's schema holds, read once per load.
struct SchemaObject {
    QString type;
    QString name;
    QString table;
    QString sql;
};

std::vector<SchemaObject> schemaObjects(SqliteDatabase& database) {
    std::vector<SchemaObject> objects;
    Query query = database.query("SELECT type, name, tbl_name, sql FROM sqlite_master");
    while (query.next())
        objects.push_back({query.text(0), query.text(1), query.text(2), query.text(3)});
    return objects;
}

QSet<QString> namesOf(const std::vector<SchemaObject>& objects) {
    QSet<QString> names;
    for (const SchemaObject& object : objects)
        names.insert(object.name);
    return names;
}

// Earlier versions kept each table's row count in the engine's table, by a
// trigger on insert and one on delete, created with exactly this text. Such a
// trigger is the engine's own; anything else by its name is not.
QByteArray oldCounterTrigger(const QString& table, const char* event) {
    const char* sign = qstrcmp(event, "insert") == 0 ? "+" : "-";
    return "CREATE TRIGGER " + quotedSqlName(countTriggerName(table, event)) + " AFTER " +
           QByteArray(event).toUpper() + " ON " + quotedSqlName(table) + " BEGIN UPDATE " +
           catalogueTable + " SET row_count = row_count " + sign +
           " 1 WHERE name = " + quotedSqlText(table) + "; END";
}

bool isOldCounterTrigger(const SchemaObject& trigger) {
    for (const char* event : {"insert", "delete"}) {
        if (trigger.name == countTriggerName(trigger.table, event) &&
            trigger.sql.toUtf8() == oldCounterTrigger(trigger.table, event))
            return true;
    }
    return false;
}

// The engine's table of earlier versions also held the row count, a column
// that takes no default.
bool catalogueHasRowCount(SqliteDatabase& database) {
    Query query = database.query("SELECT 1 FROM pragma_table_info(?) WHERE name = 'row_count'",
                                 {QString::fromLatin1(catalogueTable)});
    return query.next();
}

QByteArray createIndex(const QString& table, const QString& column) {
    return "CREATE INDEX IF NOT EXISTS " + quotedSqlName(indexName(table, column)) + " ON " +
           quotedSqlName(table) + " (" + quotedSqlName(column) + ")";
}

} // namespace

bool isReservedName(const QString& name) {
    return name.startsWith(reservedPrefix, Qt::CaseInsensitive) ||
           name.startsWith(sqlitePrefix, Qt::CaseInsensitive);
}

const ColumnDefinition* TableDefinition::column(const QString& columnName) const {
    for (const ColumnDefinition& column : columns) {
        if (sameName(column.name, columnName))
            return &column;
    }
    return nullptr;
}

void TableCatalogue::load(SqliteDatabase& database) {
    // The tables known so far stay until the new ones are read in full: a
    // load that fails (an I/O error) must not make the tables seem gone.
    // Nothing here writes: what the engine needs to know of a file it did not
    // make, it reads.
    const qint64 version = database.schemaVersion();
    const std::vector<SchemaObject> objects = schemaObjects(database);
    const QSet<QString> existing = namesOf(objects);
    QHash<QString, QString> definitions; // table name → recorded definition
    if (existing.contains(QString::fromLatin1(catalogueTable))) {
        Query query = database.query("SELECT name, definition FROM " + catalogueTable);
        while (query.next())
            definitions.insert(query.text(0), query.text(1));
    }
    std::vector<QString> names;
    {
        Query query = database.query("SELECT name FROM pragma_table_list WHERE schema = 'main' "
                                     "AND type = 'table' AND wr = 0 ORDER BY name");
        while (query.next()) {
            if (!isReservedName(query.text(0)))
                names.push_back(query.text(0));
        }
    }
    std::vector<TableDefinition> tables;
    std::vector<std::pair<QString, QString>> missingIndexes;
    for (const QString& name : names) {
        TableDefinition table;
        table.name = name;
        const std::vector<PhysicalColumn> physical = physicalColumns(database, name);
        table.columns = recordedColumns(definitions.value(name), physical);
        if (table.columns.empty()) {
            for (const PhysicalColumn& column : physical) {
                if (column.name != rowColumn)
                    table.columns.push_back(
                        {column.name, typeFromDeclaration(column.declaredType)});
            }
        }
        table.rowid = rowidName(physical);
        table.prepareColumnReads();
        for (const QString& indexed : indexedColumns) {
            const ColumnDefinition* column = table.column(indexed);
            if (column && !existing.contains(indexName(table.name, column->name)))
                missingIndexes.emplace_back(table.name, column->name);
        }
        tables.push_back(std::move(table));
    }
    bool foreignTriggers = false;
    QStringList oldCounterTriggers;
    for (const SchemaObject& object : objects) {
        if (object.type != u"trigger")
            continue;
        if (isOldCounterTrigger(object))
            oldCounterTriggers << object.name;
        else if (!searchindex::isCountingTrigger(object.name, object.table, object.sql))
            foreignTriggers = true;
    }
    m_tables = std::move(tables);
    m_missingIndexes = std::move(missingIndexes);
    m_oldCounterTriggers = std::move(oldCounterTriggers);
    m_missingKeepingTables = !keeping::hasTables(existing);
    m_foreignTriggers = foreignTriggers;
    m_schemaVersion = version;
    ++m_generation;
}

bool TableCatalogue::needsUpkeep() const {
    return !m_missingIndexes.empty() || !m_oldCounterTriggers.isEmpty() || keepingTablesNeeded();
}

// Made once the item table whose changes they keep is there.
bool TableCatalogue::keepingTablesNeeded() const {
    return m_missingKeepingTables &&
           std::any_of(m_tables.begin(), m_tables.end(), keeping::isKeptTable);
}

void TableCatalogue::upkeep(SqliteDatabase& database) {
    database.atomically([&] {
        for (const QString& trigger : std::as_const(m_oldCounterTriggers))
            database.run("DROP TRIGGER IF EXISTS " + quotedSqlName(trigger));
        for (const auto& [table, column] : m_missingIndexes)
            database.run(createIndex(table, column));
        if (keepingTablesNeeded())
            keeping::createTables(database);
    });
    m_oldCounterTriggers.clear();
    m_missingKeepingTables = m_missingKeepingTables && !keepingTablesNeeded();
    m_missingIndexes.clear();
    m_schemaVersion = database.schemaVersion();
    ++m_generation;
}

void TableDefinition::prepareColumnReads() {
    QByteArray pageRowids = "?1";
    for (int parameter = 2; parameter <= rowsPerPageRead; ++parameter)
        pageRowids += ",?" + QByteArray::number(parameter);
    const QByteArray from = " FROM " + quotedSqlName(name) + " WHERE " + rowid;
    const QByteArray pageStart = "SELECT " + rowid;
    const QByteArray pageSource = from + " IN (" + pageRowids + ")";
    columnReads.clear();
    for (const ColumnDefinition& column : columns) {
        const QByteArray columnName = quotedSqlName(column.name);
        columnReads.push_back(
            {"SELECT " + columnName + from + " = ?1", ", " + columnName, pageStart, pageSource});
    }
}

const TableDefinition* TableCatalogue::find(const QString& name) const {
    for (const TableDefinition& table : m_tables) {
        if (sameName(table.name, name))
            return &table;
    }
    return nullptr;
}

void TableCatalogue::createTable(SqliteDatabase& database, const CreateTable& statement,
                                 const QString& text) {
    if (isReservedName(statement.table))
        throw failures::reservedName(statement.table);
    if (find(statement.table))
        throw failures::tableExists(statement.table);
    for (auto column = statement.columns.begin(); column != statement.columns.end(); ++column) {
        if (isReservedName(column->name))
            throw failures::reservedName(column->name);
        const bool repeated = std::any_of(statement.columns.begin(), column,
                                          [&column](const ColumnDefinition& earlier) {
                                              return sameName(earlier.name, column->name);
                                          });
        if (repeated)
            throw failures::duplicateColumn(column->name);
    }
    TableDefinition table;
    table.name = statement.table;
    table.columns = statement.columns;
    table.rowid = quotedSqlName(rowColumn);
    table.prepareColumnReads();
    database.atomically([&] {
        database.run(physicalTable(statement));
        const bool hasCatalogueTable =
            namesOf(schemaObjects(database)).contains(QString::fromLatin1(catalogueTable));
        if (!hasCatalogueTable) {
            database.run("CREATE TABLE " + catalogueTable +
                         " (name TEXT PRIMARY KEY, definition TEXT)");
        }
        // Replaces the row of a table of that name that someone else dropped.
        database.run(hasCatalogueTable && catalogueHasRowCount(database)
                         ? "INSERT OR REPLACE INTO " + catalogueTable +
                               " (name, definition, row_count) VALUES (?, ?, 0)"
                         : "INSERT OR REPLACE INTO " + catalogueTable +
                               " (name, definition) VALUES (?, ?)",
                     {table.name, text});
        for (const QString& indexed : indexedColumns) {
            if (const ColumnDefinition* column = table.column(indexed))
                database.run(createIndex(table.name, column->name));
        }
    });
    m_schemaVersion = database.schemaVersion();
    m_tables.push_back(std::move(table));
    ++m_generation;
}

TableSize TableCatalogue::size(SqliteDatabase& database, const TableDefinition& table) const {
    // Counted from the rows every time: SQLite counts 100,000 rows through
    // the smallest index in about a millisecond, and no stored counter can go
    // stale.
    TableSize size;
    {
        Query count = database.query("SELECT count(*) FROM " + quotedSqlName(table.name));
        size.rows = count.next() ? count.integer(0) : 0;
    }
    Query last =
        database.query("SELECT max(" + table.rowid + ") FROM " + quotedSqlName(table.name));
    size.highestRowid = last.next() ? last.integer(0) : 0;
    return size;
}

} // namespace sql
