#include "store/sql/SearchIndex.h"

#include "store/sql/Keeping.h"
#include "store/sql/LikeMatcher.h"
#include "store/sql/SqliteDatabase.h"
#include "store/sql/TableCatalogue.h"

#include <QChar>
#include <QDeadlineTimer>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <string>
#include <vector>

namespace sql::searchindex {

namespace {

const QString itemTable = QStringLiteral("NKTB");
const QString searchedColumns[] = {QStringLiteral("NTitle"), QStringLiteral("NKey"),
                                   QStringLiteral("NText")};

const QString indexTable = QStringLiteral("lanjian_search");
const QString stateTable = QStringLiteral("lanjian_search_state");
// FTS5 keeps the index in these tables beside indexTable.
const QString shadowTables[] = {QStringLiteral("lanjian_search_data"),
                                QStringLiteral("lanjian_search_idx"),
                                QStringLiteral("lanjian_search_config")};

// The index's layout and the folding of its texts (raise layoutVersion when
// either changes): an index written by a program that folds differently, or
// with another Unicode version, is built anew.
constexpr int layoutVersion = 1;
int currentFormat() {
    return layoutVersion * 1000 + int(QChar::currentUnicodeVersion());
}

// indexed_up_to of a complete index: every row, also those added later.
constexpr qint64 everyRow = std::numeric_limits<qint64>::max();

// A trigram of a match lies in one chosen column, or across a place where
// two meet: in the zone there. The zones are those of each choice of
// columns, in the order the search joins them (NTitle, NKey, NText); the
// columns named in a zone's function are joined, and the zone lies at the
// place after the first n of them.
struct IndexColumn {
    const char* name;
    int columnsChosen; // the choices it serves: bit 0 NTitle, 1 NKey, 2 NText
    const char* value; // of the row's columns, with %1 the prefix of their names
};
const IndexColumn indexColumns[] = {
    {"t", 0b001, "lanjian_search_text(%1NTitle)"},
    {"k", 0b010, "lanjian_search_text(%1NKey)"},
    {"x", 0b100, "lanjian_search_text(%1NText)"},
    {"tk", 0b011, "lanjian_search_zone(1, %1NTitle, %1NKey)"},
    {"tx", 0b101, "lanjian_search_zone(1, %1NTitle, %1NText)"},
    {"kx", 0b110, "lanjian_search_zone(1, %1NKey, %1NText)"},
    {"tkx1", 0b111, "lanjian_search_zone(1, %1NTitle, %1NKey, %1NText)"},
    {"tkx2", 0b111, "lanjian_search_zone(2, %1NTitle, %1NKey, %1NText)"},
};

// The characters of a zone on either side of the place: three before it
// (the one that straddles the place, when the bytes there form one, and the
// two before that) and two after, so that every three characters in a row
// that reach across the place lie in it.
constexpr int zoneCharactersBefore = 3;
constexpr int zoneCharactersAfter = 2;
// Two characters after the place and the rest of one straddling it.
constexpr qsizetype zoneBytesAfter = 3 + 2 * 4;

// Keeping the trigrams of a long keyword to this many loses nothing: the
// candidates are a superset either way, and like decides.
constexpr int trigramsQueried = 16;

const char* const countedEvents[] = {"insert", "update", "delete"};

QString countingTriggerName(const char* event) {
    return QStringLiteral("lanjian_search_count:%1").arg(QLatin1String(event));
}

// The event of an engine trigger or counting trigger on the table: the
// changes that can change what the index holds.
QByteArray eventOn(const char* event, const QByteArray& table) {
    if (qstrcmp(event, "update") == 0)
        return "AFTER UPDATE OF lanjian_row, NTitle, NKey, NText ON " + table;
    return "AFTER " + QByteArray(event).toUpper() + " ON " + table;
}

// A plain trigger in the file, which every program writing it runs: counts
// the changes to the table.
QByteArray countingTriggerSql(const QString& table, const char* event) {
    return "CREATE TRIGGER " + quotedSqlName(countingTriggerName(event)) + " " +
           eventOn(event, quotedSqlName(table)) + " BEGIN UPDATE " + stateTable.toUtf8() +
           " SET changes = changes + 1; END";
}

QByteArray createIndexTable() {
    QByteArray columns;
    for (const IndexColumn& column : indexColumns)
        columns += QByteArray(column.name) + ", ";
    return "CREATE VIRTUAL TABLE " + indexTable.toUtf8() + " USING fts5(" + columns +
           "content='', detail=column, columnsize=0, tokenize='trigram case_sensitive 1')";
}

QByteArray createStateTable() {
    return "CREATE TABLE " + stateTable.toUtf8() +
           " (format INTEGER NOT NULL, changes INTEGER NOT NULL, indexed_changes INTEGER NOT "
           "NULL, indexed_up_to INTEGER NOT NULL)";
}

const TableDefinition* keptTable(const TableCatalogue& catalogue) {
    const TableDefinition* table = catalogue.find(itemTable);
    return table && keeping::isKeptTable(*table) ? table : nullptr;
}

// ---- The texts that go into the index ----

// FTS5 ends a text at U+0000 and reads a surrogate as U+FFFD; both become
// U+FFFD here, so that nothing after them is lost.
char32_t indexCharacter(char32_t c) {
    return c == 0 || (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c;
}

void appendIndexed(std::string& out, const char32_t* begin, const char32_t* end) {
    for (const char32_t* c = begin; c != end; ++c)
        appendUtf8(out, indexCharacter(*c));
}

QByteArrayView valueBytes(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QByteArrayView(text, sqlite3_value_bytes(value));
}

// lanjian_search_text(value): the value folded as like folds it.
void indexTextFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    try {
        std::vector<char32_t> characters;
        foldCharacters(characters, valueBytes(arguments[0]));
        std::string text;
        text.reserve(size_t(sqlite3_value_bytes(arguments[0])));
        appendIndexed(text, characters.data(), characters.data() + characters.size());
        sqlite3_result_text64(context, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    }
}

// lanjian_search_zone(n, column, column, …): the zone at the place after the
// first n columns of their join. The characters are those of the whole join,
// read from its start, so that bytes forming one character across the place
// count as the search reads them. NULL when a column is NULL: the join is
// NULL then, and matches nothing.
void zoneFunction(sqlite3_context* context, int count, sqlite3_value** arguments) {
    const int before = sqlite3_value_int(arguments[0]);
    for (int i = 1; i < count; ++i) {
        if (sqlite3_value_type(arguments[i]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
    }
    try {
        QByteArray joined;
        for (int i = 1; i <= before && i < count; ++i)
            joined += valueBytes(arguments[i]);
        const qsizetype place = joined.size();
        for (int i = before + 1; i < count && joined.size() < place + zoneBytesAfter; ++i)
            joined += valueBytes(arguments[i])
                          .first(std::min<qsizetype>(sqlite3_value_bytes(arguments[i]),
                                                     place + zoneBytesAfter - joined.size()));
        std::vector<char32_t> characters;
        std::vector<qsizetype> starts;
        foldCharacters(characters, joined, &starts);
        const auto after = std::lower_bound(starts.begin(), starts.end(), place) - starts.begin();
        const qsizetype first = std::max<qsizetype>(0, after - zoneCharactersBefore);
        const qsizetype last =
            std::min<qsizetype>(qsizetype(characters.size()), after + zoneCharactersAfter);
        std::string zone;
        appendIndexed(zone, characters.data() + first, characters.data() + last);
        sqlite3_result_text64(context, zone.data(), zone.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    }
}

// The values of the index columns for a row whose columns are named with
// prefix ("new.", "old." or none).
QByteArray indexValues(const QString& prefix) {
    QByteArray values;
    for (const IndexColumn& column : indexColumns)
        values += ", " + QString::fromLatin1(column.value).arg(prefix).toUtf8();
    return values;
}

QByteArray indexColumnNames() {
    QByteArray names;
    for (const IndexColumn& column : indexColumns)
        names += QByteArray(", ") + column.name;
    return names;
}

// ---- The objects in the file and their state ----

struct IndexState {
    bool anyObject = false; // some object of the index is in the file
    bool sound = false;     // all are, as the engine makes them, with one state row
    int format = 0;
    qint64 changes = 0;
    qint64 indexedChanges = 0;
    qint64 indexedUpTo = 0;
    // Every row is in the index as it is now.
    bool current() const {
        return sound && format == currentFormat() && changes == indexedChanges &&
               indexedUpTo == everyRow;
    }
    // The rows up to indexedUpTo are in the index as they are now.
    bool trustworthy() const {
        return sound && format == currentFormat() && changes == indexedChanges;
    }
};

IndexState readState(SqliteDatabase& database, const TableDefinition& table) {
    // Each object's name and its text as the engine makes it; FTS5 makes the
    // shadow tables, whose text is not compared.
    std::vector<std::pair<QString, QByteArray>> expected = {{indexTable, createIndexTable()},
                                                            {stateTable, createStateTable()}};
    for (const char* event : countedEvents)
        expected.emplace_back(countingTriggerName(event), countingTriggerSql(table.name, event));
    for (const QString& shadow : shadowTables)
        expected.emplace_back(shadow, QByteArray());

    IndexState state;
    size_t found = 0;
    {
        QByteArray names;
        for (const auto& [name, sql] : expected)
            names += (names.isEmpty() ? "" : ", ") + quotedSqlText(name);
        Query objects =
            database.query("SELECT name, sql FROM sqlite_master WHERE name IN (" + names + ")");
        while (objects.next()) {
            state.anyObject = true;
            const auto object =
                std::find_if(expected.begin(), expected.end(),
                             [&](const auto& named) { return named.first == objects.text(0); });
            if (object != expected.end() &&
                (object->second.isEmpty() || objects.text(1).toUtf8() == object->second))
                ++found;
        }
    }
    if (found != expected.size())
        return state;
    Query row = database.query("SELECT format, changes, indexed_changes, indexed_up_to, "
                               "(SELECT count(*) FROM " +
                               stateTable.toUtf8() + ") FROM " + stateTable.toUtf8());
    if (!row.next() || row.integer(4) != 1)
        return state;
    state.sound = true;
    state.format = int(row.integer(0));
    state.changes = row.integer(1);
    state.indexedChanges = row.integer(2);
    state.indexedUpTo = row.integer(3);
    return state;
}

void dropIndex(SqliteDatabase& database) {
    for (const char* event : countedEvents)
        database.run("DROP TRIGGER IF EXISTS " + quotedSqlName(countingTriggerName(event)));
    database.run("DROP TABLE IF EXISTS " + indexTable.toUtf8());
    database.run("DROP TABLE IF EXISTS " + stateTable.toUtf8());
}

void createIndex(SqliteDatabase& database, const TableDefinition& table) {
    database.run(createIndexTable());
    database.run(createStateTable());
    database.run("INSERT INTO " + stateTable.toUtf8() +
                     " (format, changes, indexed_changes, indexed_up_to) VALUES (?, 0, 0, 0)",
                 {qint64(currentFormat())});
    for (const char* event : countedEvents)
        database.run(countingTriggerSql(table.name, event));
}

// The engine's triggers count each change as the file's triggers do, and
// note the change of an indexed row in a table of the connection: a trigger
// may not write the index itself (the connection trusts no virtual table in
// a trigger), so the engine writes the noted changes into it after each
// statement, in the statement's transaction (writeNotedChanges).
// Named without its schema: a trigger may not name one. The connection's own
// tables come first.
const QByteArray notedChanges = "lanjian_search_noted";

QByteArray engineTriggerName(const char* event) {
    return "lanjian_search_" + QByteArray(event);
}

QByteArray engineTriggerSql(const QString& table, const char* event) {
    const QByteArray indexed = " <= (SELECT indexed_up_to FROM " + stateTable.toUtf8() + "); ";
    const QByteArray note =
        "INSERT INTO " + notedChanges + " (change, row" + indexColumnNames() + ") SELECT ";
    const QByteArray addNew = note + "NULL, new.lanjian_row" + indexValues(QStringLiteral("new.")) +
                              " WHERE new.lanjian_row" + indexed;
    // A contentless index forgets a row when given the values it was indexed with.
    const QByteArray removeOld = note + "'delete', old.lanjian_row" +
                                 indexValues(QStringLiteral("old.")) + " WHERE old.lanjian_row" +
                                 indexed;
    QByteArray body =
        "UPDATE " + stateTable.toUtf8() + " SET indexed_changes = indexed_changes + 1; ";
    if (qstrcmp(event, "insert") == 0)
        body += addNew;
    else if (qstrcmp(event, "delete") == 0)
        body += removeOld;
    else
        body += removeOld + addNew;
    return "CREATE TEMP TRIGGER " + engineTriggerName(event) + " " +
           eventOn(event, "main." + quotedSqlName(table)) + " BEGIN " + body + "END";
}

void placeEngineTriggers(SqliteDatabase& database, const TableDefinition* table, bool indexThere) {
    for (const char* event : countedEvents)
        database.run("DROP TRIGGER IF EXISTS temp." + engineTriggerName(event));
    database.run("DROP TABLE IF EXISTS temp." + notedChanges);
    if (!table || !indexThere)
        return;
    // The noted changes in the order they were made (the rowid).
    database.run("CREATE TEMP TABLE " + notedChanges + " (change, row" + indexColumnNames() + ")");
    for (const char* event : countedEvents)
        database.run(engineTriggerSql(table->name, event));
}

// Makes the index anew when it is not there as the engine made it, or is
// stale; then the engine's triggers fit what is there.
void keepSound(SqliteDatabase& database, const TableDefinition* table, bool create,
               EngineTriggers& triggers) {
    const IndexState state = table ? readState(database, *table) : IndexState{};
    bool there = state.trustworthy();
    if (table && !there && (state.anyObject || create)) {
        dropIndex(database);
        createIndex(database, *table);
        there = true;
        triggers.inPlace = false;
    }
    if (!triggers.inPlace) {
        placeEngineTriggers(database, table, there);
        triggers.inPlace = true;
        triggers.noteChanges = table && there;
    }
}

// The pattern's runs of characters between wildcards, folded as they go into
// the index: every match holds each run. None when the pattern's bytes are
// not well-formed UTF-8, where like's byte comparison and the characters
// the index holds could part.
std::optional<std::vector<std::vector<char32_t>>> literalRuns(const QString& pattern) {
    const QByteArray bytes = pattern.toUtf8();
    std::vector<char32_t> characters;
    std::vector<qsizetype> starts;
    foldCharacters(characters, bytes, &starts);
    std::vector<std::vector<char32_t>> runs(1);
    for (size_t i = 0; i < characters.size(); ++i) {
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : bytes.size();
        if (end - starts[i] == 1 && static_cast<unsigned char>(bytes[starts[i]]) >= 0x80)
            return std::nullopt;
        if (characters[i] == u'%' || characters[i] == u'_')
            runs.emplace_back();
        else
            runs.back().push_back(indexCharacter(characters[i]));
    }
    return runs;
}

} // namespace

std::optional<SearchShape> searchShape(const Expression& where, const TableDefinition& table) {
    if (where.kind != Expression::Kind::Like || where.negated ||
        where.right->kind != Expression::Kind::Text || !keeping::isKeptTable(table))
        return std::nullopt;
    // The joined columns, the last one first: "+" groups from the left.
    std::vector<const Expression*> joined;
    const Expression* rest = where.left.get();
    while (rest->kind == Expression::Kind::Binary && rest->op == Expression::Operator::Plus) {
        joined.push_back(rest->right.get());
        rest = rest->left.get();
    }
    joined.push_back(rest);
    int chosen = 0;
    int lastChosen = -1;
    for (auto column = joined.rbegin(); column != joined.rend(); ++column) {
        if ((*column)->kind != Expression::Kind::Column)
            return std::nullopt;
        const auto searched = std::find_if(
            std::begin(searchedColumns), std::end(searchedColumns), [&](const QString& name) {
                return name.compare((*column)->text, Qt::CaseInsensitive) == 0;
            });
        const int index = int(searched - std::begin(searchedColumns));
        const ColumnDefinition* definition = table.column((*column)->text);
        if (searched == std::end(searchedColumns) || index <= lastChosen || !definition ||
            definition->type.kind != ColumnType::Kind::Text)
            return std::nullopt;
        chosen |= 1 << index;
        lastChosen = index;
    }
    SearchShape shape;
    for (const IndexColumn& column : indexColumns) {
        if ((column.columnsChosen & chosen) == column.columnsChosen &&
            (column.columnsChosen == chosen || std::popcount(unsigned(column.columnsChosen)) == 1))
            shape.columnFilter +=
                (shape.columnFilter.isEmpty() ? "" : " ") + QByteArray(column.name);
    }
    return shape;
}

std::optional<QString> matchExpression(const QString& pattern, const SearchShape& shape) {
    const auto runs = literalRuns(pattern);
    if (!runs)
        return std::nullopt;
    std::vector<std::string> trigrams;
    for (const std::vector<char32_t>& run : *runs) {
        for (size_t i = 0; i + 3 <= run.size(); ++i) {
            std::string trigram;
            appendIndexed(trigram, run.data() + i, run.data() + i + 3);
            if (std::find(trigrams.begin(), trigrams.end(), trigram) == trigrams.end())
                trigrams.push_back(std::move(trigram));
        }
    }
    if (trigrams.empty())
        return std::nullopt;
    QString terms;
    const size_t taken = std::min<size_t>(trigrams.size(), trigramsQueried);
    for (size_t i = 0; i < taken; ++i) {
        // Spread over the keyword, the first and the last always among them.
        const size_t which = taken == 1 ? 0 : i * (trigrams.size() - 1) / (taken - 1);
        QString term = QString::fromStdString(trigrams[which]);
        term.replace(u'"', QStringLiteral("\"\""));
        terms += (i == 0 ? QString() : QStringLiteral(" AND ")) + u'"' + term + u'"';
    }
    return QStringLiteral("{%1} : (%2)").arg(QString::fromLatin1(shape.columnFilter), terms);
}

QByteArray candidateRowids(const QByteArray& matchParameter) {
    return "SELECT rowid FROM " + indexTable.toUtf8() + " WHERE " + indexTable.toUtf8() +
           " MATCH " + matchParameter;
}

int registerFunctions(sqlite3* handle) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    int rc = sqlite3_create_function_v2(handle, "lanjian_search_text", 1, flags, nullptr,
                                        indexTextFunction, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(handle, "lanjian_search_zone", -1, flags, nullptr,
                                        zoneFunction, nullptr, nullptr, nullptr);
    return rc;
}

bool isCountingTrigger(const QString& name, const QString& table, const QString& sql) {
    return std::any_of(std::begin(countedEvents), std::end(countedEvents), [&](const char* event) {
        return name == countingTriggerName(event) &&
               sql.toUtf8() == countingTriggerSql(table, event);
    });
}

bool isCurrent(SqliteDatabase& database, const TableCatalogue& catalogue) {
    const TableDefinition* table = keptTable(catalogue);
    return table && readState(database, *table).current();
}

void prepareWrite(SqliteDatabase& database, const TableCatalogue& catalogue,
                  EngineTriggers& triggers) {
    keepSound(database, keptTable(catalogue), false, triggers);
}

void writeNotedChanges(SqliteDatabase& database, const EngineTriggers& triggers) {
    if (!triggers.noteChanges)
        return;
    database.run("INSERT INTO main." + indexTable.toUtf8() + " (" + indexTable.toUtf8() +
                 ", rowid" + indexColumnNames() + ") SELECT change, row" + indexColumnNames() +
                 " FROM temp." + notedChanges + " ORDER BY rowid");
    database.run("DELETE FROM temp." + notedChanges);
}

std::optional<BuildProgress> buildStep(SqliteDatabase& database, const TableCatalogue& catalogue,
                                       std::chrono::milliseconds budget, EngineTriggers& triggers) {
    const TableDefinition* table = keptTable(catalogue);
    if (!table)
        return std::nullopt;
    keepSound(database, table, true, triggers);
    const QByteArray tableName = quotedSqlName(table->name);
    const QByteArray rowid = table->rowid;
    const QByteArray state = stateTable.toUtf8();
    qint64 upTo = 0;
    {
        Query row = database.query("SELECT indexed_up_to FROM " + state);
        upTo = row.next() ? row.integer(0) : 0;
    }
    // A few rows at a time, at least once, so that a step ends soon after
    // its budget and always gets on.
    constexpr int rowsAtOnce = 16;
    const QDeadlineTimer deadline(budget);
    for (bool first = true; upTo != everyRow && (first || !deadline.hasExpired()); first = false) {
        Query last = database.query("SELECT max(" + rowid + ") FROM (SELECT " + rowid + " FROM " +
                                        tableName + " WHERE " + rowid + " > ?1 ORDER BY " + rowid +
                                        " LIMIT ?2)",
                                    {upTo, qint64(rowsAtOnce)});
        if (!last.next() || last.isNull(0)) {
            upTo = everyRow;
            break;
        }
        const qint64 next = last.integer(0);
        database.run("INSERT INTO " + indexTable.toUtf8() + " (rowid" + indexColumnNames() +
                         ") SELECT " + rowid + indexValues(QString()) + " FROM " + tableName +
                         " WHERE " + rowid + " > ?1 AND " + rowid + " <= ?2",
                     {upTo, next});
        upTo = next;
    }
    if (upTo != everyRow) {
        Query more =
            database.query("SELECT 1 FROM " + tableName + " WHERE " + rowid + " > ?1", {upTo});
        if (!more.next())
            upTo = everyRow;
    }
    database.run("UPDATE " + state + " SET indexed_up_to = ?", {upTo});
    BuildProgress progress;
    Query count = database.query(
        "SELECT count(*), count(*) FILTER (WHERE " + rowid + " <= ?1) FROM " + tableName, {upTo});
    if (count.next()) {
        progress.rows = count.integer(0);
        progress.indexedRows = count.integer(1);
    }
    progress.complete = upTo == everyRow;
    return progress;
}

} // namespace sql::searchindex
