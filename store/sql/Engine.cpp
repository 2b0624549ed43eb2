/*
 * Wraps one SQLite file so that text statements run against it: each statement gets a shape, is
 * looked up in a cache keyed by that shape and the catalogue's generation, and only on a miss is
 * parsed, planned or translated against the catalogue. Writes go through runWrite, which opens a
 * transaction unless one is already running, nests with one reused savepoint name, and prepares
 * triggers and the search index before the work. Between writes, beginReading and endReading keep
 * a deferred read transaction open. m_readView rises on every transaction step, so readers can
 * tell that their view may have changed. Foreign triggers or reported damage turn the engine
 * read-only.
 */
#include "store/sql/Engine.h"

#include "resources/EmptyDatabaseImage.h"
#include "store/sql/Keeping.h"
#include "store/sql/Parser.h"
#include "store/sql/SearchIndex.h"
#include "store/sql/SqlFailure.h"

#include <QDateTime>
#include <algorithm>
#include <limits>
#include <utility>

namespace sql {

namespace {

// The same name serves every nesting level: SQLite's ROLLBACK TO and RELEASE act on the innermost
// savepoint of that name, which is the level being closed.
const QByteArray savepoint = "lanjian_transaction";
constexpr int buildLockWaitMilliseconds = 50;

} // namespace

// Any SqlFailure while registering functions or loading the catalogue comes out as cannotOpen
// naming the file; m_ownFile is read only after the catalogue loaded.
Engine::Engine(const QString& file, qsizetype cachedShapes)
    : m_database(SqliteDatabase::open(file)), m_statementCache(cachedShapes) {
    try {
        if (const int registered =
                keeping::registerChangeTimeFunction(m_database->handle(), &m_changeTime);
            registered != 0)
            m_database->fail(registered);
        if (const int registered = searchindex::registerFunctions(m_database->handle());
            registered != 0)
            m_database->fail(registered);
        loadCatalogue();
        m_ownFile = m_database->applicationId() == knowledgeBaseApplicationId;
    } catch (const SqlFailure& failure) {
        throw failures::cannotOpen(file, failure.description, failure.native);
    }
}

// The foreign-trigger flag is only set here and is never cleared in this code, so the switch to
// read-only happens once, on the first load that finds such triggers.
void Engine::loadCatalogue() {
    m_catalogue.load(*m_database);
    if (!m_catalogue.hasForeignTriggers() || m_foreignTriggers)
        return;
    m_foreignTriggers = true;
    readOnlyFromNowOn();
}

// An empty detail becomes "?" because checkWritable tests m_damage for emptiness; an empty detail
// would otherwise still allow writes.
void Engine::refuseWritesToDamagedFile(const QString& detail) {
    m_damage = detail.isEmpty() ? QStringLiteral("?") : detail;
    readOnlyFromNowOn();
}

void Engine::readOnlyFromNowOn() {
    // The engine refuses first; SQLite refusing too is a second guard, so
    // its failure changes nothing.
    try {
        m_database->run("PRAGMA query_only = ON");
    } catch (const SqlFailure&) {
    }
}

// Foreign triggers are reported ahead of damage when both apply.
void Engine::checkWritable() const {
    if (m_foreignTriggers)
        throw failures::foreignTriggers();
    if (!m_damage.isEmpty())
        throw failures::writeToDamagedFile(m_damage);
}

void Engine::prepareWrite() {
    // Another connection may have changed the schema, so the catalogue is reloaded before
    // writability is checked against it.
    if (m_database->schemaVersion() != m_catalogue.schemaVersion())
        loadCatalogue();
    checkWritable();
    // A file of another application gets no upkeep, change-keeping triggers or search-index work,
    // only the plain write.
    if (!m_ownFile)
        return;
    if (m_catalogue.needsUpkeep())
        m_catalogue.upkeep(*m_database);
    // The triggers live in the connection, not the file: made again whenever
    // the catalogue changed (a rollback may have taken them with it).
    if (m_keepingGeneration != m_catalogue.generation()) {
        keeping::installTriggers(*m_database, m_catalogue);
        m_keepingGeneration = m_catalogue.generation();
        // Marked as not in place so that searchindex::prepareWrite, which follows, does not count
        // on the search triggers it had installed.
        m_searchTriggers.inPlace = false;
    }
    searchindex::prepareWrite(*m_database, m_catalogue, m_searchTriggers);
}

void Engine::execute(const QString& statement) {
    Text text{statement, shapeOf(statement), std::nullopt};
    const StatementCache::Translation* translation = cached(text);
    // A cached translation answers whether this is a Select without parsing; only a miss parses
    // the text.
    const bool isSelect =
        translation ? translation->select != nullptr : std::holds_alternative<Select>(parsed(text));
    checkTransactionAlive();
    if (isSelect) {
        const BoundSelect select = planSelect(text);
        m_database->query(select.plan->rows.sql, select.parameters);
        return;
    }
    // Refused before runWrite, so a read-only engine never opens a write transaction for the
    // attempt.
    checkWritable();
    runWrite([&] {
        // A Create Table is never cached, so it has been parsed.
        if (const auto* create = text.parsed ? std::get_if<CreateTable>(&*text.parsed) : nullptr) {
            m_catalogue.createTable(*m_database, *create, statement);
            return;
        }
        const SqliteStatement translated = translateChange(text);
        m_database->run(translated.sql, translated.parameters);
    });
}

void Engine::write(const std::function<void(SqliteDatabase&)>& work) {
    checkTransactionAlive();
    checkWritable();
    runWrite([&] { work(*m_database); });
}

// Inside an open transaction the change simply runs; the caller's commit or rollback decides its
// fate.
void Engine::runWrite(const std::function<void()>& work) {
    auto change = [&] {
        ++m_readView;
        prepareWrite();
        work();
        searchindex::writeNotedChanges(*m_database, m_searchTriggers);
    };
    if (m_transactionDepth > 0) {
        change();
        return;
    }
    // A change on its own takes the write lock before it reads anything.
    // Otherwise, with another process writing the same file, its read lock
    // could block that writer while it waits for the writer itself; SQLite
    // then fails it at once instead of letting it wait its turn.
    begin();
    try {
        change();
        commit();
    } catch (...) {
        try {
            // A failing rollback is swallowed so that the exception rethrown below is the change's
            // own.
            rollback();
        } catch (const SqlFailure&) {
            // The change's own failure is the one to report.
        }
        throw;
    }
}

BoundSelect Engine::planSelect(const QString& statement) {
    Text text{statement, shapeOf(statement), std::nullopt};
    return planSelect(text);
}

const StatementCache::Translation* Engine::cached(const Text& text) {
    return text.shape ? m_statementCache.find(text.shape->key, m_catalogue.generation()) : nullptr;
}

const Statement& Engine::parsed(Text& text) {
    if (!text.parsed)
        text.parsed = parseStatement(text.statement);
    return *text.parsed;
}

// A translation takes the statement's literals as its parameters, in the
// order of the text; only then does it serve every statement of the shape.
BoundSelect Engine::planSelect(Text& text) {
    // On a hit, the shape's literals become the parameters of the shared plan, in the order of the
    // text.
    if (const StatementCache::Translation* translation = cached(text);
        translation && translation->select)
        return {translation->select, std::move(text.shape->literals)};
    const auto* select = std::get_if<Select>(&parsed(text));
    if (!select)
        throw failures::notASelect();
    SelectPlan plan = sql::planSelect(*select, m_catalogue);
    // A plan is cached only when its parameters are exactly the statement's literals; for example
    // Where ID = 5 with literals {5} and parameters {5} is cached, and a later ID = 7 reuses it
    // with {7}. Any other plan serves this one statement only.
    std::vector<SqlValue> parameters = std::exchange(plan.rows.parameters, {});
    auto shared = std::make_shared<const SelectPlan>(std::move(plan));
    if (text.shape && parameters == text.shape->literals)
        m_statementCache.insert(text.shape->key, {shared, QByteArray()}, m_catalogue.generation());
    return {std::move(shared), std::move(parameters)};
}

SqliteStatement Engine::translateChange(Text& text) {
    if (const StatementCache::Translation* translation = cached(text);
        translation && !translation->select)
        return {translation->change, std::move(text.shape->literals)};
    const Statement& statement = parsed(text);
    SqliteStatement translated;
    if (const auto* insert = std::get_if<Insert>(&statement))
        translated = translateInsert(*insert, m_catalogue);
    else if (const auto* update = std::get_if<Update>(&statement))
        translated = translateUpdate(*update, m_catalogue);
    else
        translated = translateDelete(std::get<Delete>(statement), m_catalogue);
    if (text.shape && translated.parameters == text.shape->literals)
        m_statementCache.insert(text.shape->key, {nullptr, translated.sql},
                                m_catalogue.generation());
    return translated;
}

std::vector<qint64> Engine::rowids(const BoundSelect& select) {
    // The search index is tried first; on a failure the plain plan gives the same rowids, only
    // slower.
    if (const std::optional<SqliteStatement> indexed = indexedRows(select)) {
        // A search index that fails to answer only costs the speed it gives.
        try {
            return collect(m_database->query(indexed->sql, indexed->parameters));
        } catch (const SqlFailure&) {
        }
    }
    return collect(m_database->query(select.plan->rows.sql, select.parameters));
}

std::optional<SqliteStatement> Engine::indexedRows(const BoundSelect& select) {
    const std::optional<SelectPlan::IndexedSearch>& search = select.plan->indexedSearch;
    // Only a plan with an indexed search, on a file that keeps changes, bound to one text pattern,
    // can use the index.
    if (!search || !keepsChanges() || select.parameters.size() != 1)
        return std::nullopt;
    const auto* pattern = std::get_if<QString>(&select.parameters.front());
    if (!pattern)
        return std::nullopt;
    std::optional<QString> match = searchindex::matchExpression(*pattern, search->shape);
    // The match expression is checked first, so the currency query runs only when the pattern can
    // be searched at all.
    if (!match || !searchIndexCurrent())
        return std::nullopt;
    return SqliteStatement{search->rows, {*pattern, std::move(*match)}};
}

bool Engine::searchIndexCurrent() {
    return keepsChanges() && searchindex::isCurrent(*m_database, m_catalogue);
}

std::optional<searchindex::BuildProgress>
Engine::buildSearchIndex(std::chrono::milliseconds budget) {
    // Foreign or read-only files are never indexed; nullopt tells the caller there is nothing to
    // build.
    if (!keepsChanges() || m_database->isReadOnly())
        return std::nullopt;
    // Another program holding the file only puts the step off: the window
    // must not wait for it.
    const SqliteDatabase::ShortLockWait shortWait(*m_database, buildLockWaitMilliseconds);
    std::optional<searchindex::BuildProgress> progress;
    write([&](SqliteDatabase& database) {
        progress = searchindex::buildStep(database, m_catalogue, budget, m_searchTriggers);
    });
    return progress;
}

std::vector<qint64> Engine::rowidPage(const SelectPlan& plan, qint64 highestRowid,
                                      const std::vector<qint64>& fetched, qint64 limit) {
    if (plan.pagesFollowRowids) {
        // Keyset paging resumes after the last fetched rowid, or from the smallest qint64 when
        // nothing is fetched yet; the other mode skips as many rows as were fetched, e.g. fetched
        // {3, 8} gives after 8, or offset 2.
        const qint64 after = fetched.empty() ? std::numeric_limits<qint64>::min() : fetched.back();
        return collect(m_database->query(plan.rowPage, {highestRowid, after, limit}));
    }
    return collect(m_database->query(plan.rowPage, {highestRowid, limit, qint64(fetched.size())}));
}

std::vector<qint64> Engine::collect(Query query) {
    std::vector<qint64> rowids;
    while (query.next())
        rowids.push_back(query.integer(0));
    return rowids;
}

TableSize Engine::tableSize(const QString& table) {
    const TableDefinition* definition = m_catalogue.find(table);
    if (!definition)
        throw failures::unknownTable(table);
    return m_catalogue.size(*m_database, *definition);
}

QString Engine::readColumn(const ColumnReads& column, qint64 rowid) {
    Query query = m_database->query(column.oneRow, {rowid});
    return query.next() ? query.text(0) : QString();
}

std::vector<std::optional<QString>> Engine::readPage(const std::vector<const ColumnReads*>& columns,
                                                     const qint64* rowids, std::size_t count) {
    // The parameter list always has rowsPerPageRead slots, so the SQL has one fixed form; slots
    // past count stay default-constructed.
    count = std::min<std::size_t>(count, rowsPerPageRead);
    std::vector<SqlValue> parameters(rowsPerPageRead);
    for (std::size_t i = 0; i < count; ++i)
        parameters[i] = rowids[i];
    // The first column gives the start and source of the query, and every column adds its own
    // selected part.
    QByteArray sql = columns.front()->pageStart;
    for (const ColumnReads* column : columns)
        sql += column->selected;
    sql += columns.front()->pageSource;

    std::vector<std::optional<QString>> values(count * columns.size());
    Query query = m_database->query(sql, parameters);
    qsizetype held = 0;
    // SQLite yields the rows in the order of their rowids.
    while (held < pageTextBudget && query.next()) {
        const auto place = std::find(rowids, rowids + count, query.integer(0));
        if (place == rowids + count)
            continue;
        // Values are row-major in the order of rowids: with 3 columns, the rowid at position 2
        // fills slots 6 to 8.
        const std::size_t first = std::size_t(place - rowids) * columns.size();
        for (std::size_t k = 0; k < columns.size(); ++k)
            held += values[first + k].emplace(query.text(int(k) + 1)).size();
    }
    return values;
}

quint64 Engine::readView() const {
    // Outside any SQLite transaction the view is 0, since nothing holds a snapshot.
    return m_database->inTransaction() ? m_readView : 0;
}

void Engine::begin() {
    ++m_readView;
    checkTransactionAlive();
    // An outermost begin first ends the read transaction, because SQLite cannot open one
    // transaction inside another.
    if (m_transactionDepth == 0)
        finishReadTransaction();
    // A file open for reading only takes no write lock: its transactions
    // only read.
    const QByteArray start =
        m_foreignTriggers || isDamaged() ? "BEGIN DEFERRED" : "BEGIN IMMEDIATE";
    m_database->run(m_transactionDepth == 0 ? start : "SAVEPOINT " + savepoint);
    if (m_transactionDepth == 0)
        m_changeTime = std::max(QDateTime::currentMSecsSinceEpoch(), m_changeTime + 1);
    ++m_transactionDepth;
}

void Engine::commit() {
    ++m_readView;
    checkTransactionAlive();
    m_database->run(m_transactionDepth == 1 ? QByteArray("COMMIT") : "RELEASE " + savepoint);
    --m_transactionDepth;
    if (m_transactionDepth == 0)
        startReadTransaction();
}

void Engine::rollback() {
    ++m_readView;
    // The depth drops before SQLite is asked, so it stays right even when the rollback throws;
    // SQLite may already have rolled back on its own, which the inTransaction test allows for.
    const bool outermost = m_transactionDepth == 1;
    --m_transactionDepth;
    try {
        if (m_database->inTransaction() && outermost) {
            m_database->run("ROLLBACK");
        } else if (m_database->inTransaction()) {
            m_database->run("ROLLBACK TO " + savepoint);
            m_database->run("RELEASE " + savepoint);
        }
    } catch (const SqlFailure&) {
        // Even after a failed rollback the catalogue is reloaded and reading resumes, so the
        // engine matches what the file now holds.
        loadCatalogue();
        if (outermost)
            startReadTransaction();
        throw;
    }
    // A Create Table that was rolled back must leave the catalogue too.
    loadCatalogue();
    if (outermost)
        startReadTransaction();
}

void Engine::beginReading() {
    // Only the outermost beginReading opens the read transaction; nested calls just count.
    if (m_readingDepth++ == 0)
        startReadTransaction();
}

void Engine::endReading() {
    if (--m_readingDepth == 0)
        finishReadTransaction();
}

void Engine::startReadTransaction() {
    ++m_readView;
    // Nothing to do unless reading was asked for and no transaction is open; a failed BEGIN only
    // leaves reads without a shared snapshot.
    if (m_readingDepth == 0 || m_transactionDepth > 0 || m_database->inTransaction())
        return;
    try {
        m_database->run("BEGIN DEFERRED");
    } catch (const SqlFailure&) {
    }
}

void Engine::finishReadTransaction() {
    ++m_readView;
    if (m_transactionDepth > 0 || !m_database->inTransaction())
        return;
    try {
        m_database->run("COMMIT");
    } catch (const SqlFailure&) {
        // A read transaction that cannot commit is rolled back, since it changed nothing.
        try {
            m_database->run("ROLLBACK");
        } catch (const SqlFailure&) {
        }
    }
}

void Engine::checkTransactionAlive() const {
    // SQLite can end a transaction on its own after some errors; going on would run the rest
    // outside any transaction.
    if (m_transactionDepth > 0 && !m_database->inTransaction())
        throw failures::transactionLost();
}

} // namespace sql
