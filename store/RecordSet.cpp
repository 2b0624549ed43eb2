#include "store/RecordSet.h"

#include "store/DatabaseConnection.h"
#include "store/sql/ConnectionImpl.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// Rows of a whole-table result are fetched in pages that double in size, so
// that reading the first row costs one small page and reading them all costs
// no more than collecting them at once.
constexpr qint64 firstPageSize = 64;

constexpr size_t noRow = std::numeric_limits<size_t>::max();

} // namespace

// A result holds the rowids of its rows, never a pending SQLite statement:
// a pending read would hold a lock on the file and delay later writes.
struct RecordSet::Result {
    quint64 generation = 0; // of the connection when the result was made
    sql::BoundSelect select;
    qint64 count = 0;
    qint64 highestRowid = 0;    // of the table, for a whole-table result
    std::vector<qint64> rowids; // of the rows fetched so far
    size_t current = 0;
    qint64 pageSize = 0; // of the next page to fetch; 0 once every row is fetched

    // Columns that are read row after row are read a page of rows at a time,
    // all in one look-up instead of one per row and column. The values hold
    // only as long as the engine's read view, so a read never sees older
    // values than a read on its own would.
    struct Page {
        quint64 readView = 0;
        size_t firstRow = 0;
        std::vector<size_t> columns;                // places in the plan
        std::vector<std::optional<QString>> values; // row by row, a value per column
    };
    Page readAhead;
    std::vector<size_t> lastReadRow; // by the column's place in the plan

    // The engine of the file the result came from; null once it is closed.
    sql::Engine* engine(DatabaseConnection& connection) const {
        const DatabaseConnection::Impl& state = *connection.d;
        return state.generation == generation ? state.engine.get() : nullptr;
    }

    // Fetches the next page of a whole-table result. Rows added since the
    // result was made stay out; rows deleted since then are missing, and with
    // Order By the rows after them move up.
    void fetchPage(sql::Engine& engine) {
        const qint64 limit = std::min(pageSize, count - qint64(rowids.size()));
        const std::vector<qint64> page =
            engine.rowidPage(*select.plan, highestRowid, rowids, limit);
        rowids.insert(rowids.end(), page.begin(), page.end());
        const bool complete = qint64(page.size()) < limit || qint64(rowids.size()) >= count;
        pageSize = complete ? 0 : pageSize * 2;
    }

    // The column at that place of the current row.
    QString read(sql::Engine& engine, size_t column) {
        if (lastReadRow.empty())
            lastReadRow.assign(select.plan->columns.size(), noRow);
        const bool readAfterPrevious =
            lastReadRow[column] != noRow && lastReadRow[column] + 1 == current;
        lastReadRow[column] = current;
        const quint64 view = engine.readView();
        if (view != 0 && readAfterPrevious && !fromPage(view, column))
            readAhead = readPage(engine, view);
        if (const std::optional<QString>* value = fromPage(view, column))
            return **value;
        return engine.readColumn(select.plan->columns[column].reads, rowids[current]);
    }

    // A page from the current row on, of every column read on the previous
    // row or on this one (rows only move forward).
    Page readPage(sql::Engine& engine, quint64 view) const {
        Page page{view, current, {}, {}};
        std::vector<const sql::ColumnReads*> reads;
        for (size_t place = 0; place < lastReadRow.size(); ++place) {
            if (lastReadRow[place] != noRow && lastReadRow[place] + 1 >= current) {
                page.columns.push_back(place);
                reads.push_back(&select.plan->columns[place].reads);
            }
        }
        page.values = engine.readPage(reads, rowids.data() + current, rowids.size() - current);
        return page;
    }

    // The value of the column of the current row in the page; null when the
    // page does not hold it.
    const std::optional<QString>* fromPage(quint64 view, size_t column) const {
        if (view == 0 || readAhead.readView != view || current < readAhead.firstRow)
            return nullptr;
        const auto place = std::find(readAhead.columns.begin(), readAhead.columns.end(), column);
        const size_t index = (current - readAhead.firstRow) * readAhead.columns.size() +
                             size_t(place - readAhead.columns.begin());
        if (place == readAhead.columns.end() || index >= readAhead.values.size() ||
            !readAhead.values[index])
            return nullptr;
        return &readAhead.values[index];
    }
};

RecordSet::RecordSet() = default;

RecordSet::~RecordSet() = default;

void RecordSet::setConnection(DatabaseConnection* connection) {
    m_connection = connection;
    m_result.reset();
}

void RecordSet::open(const QString& statement) {
    m_result.reset();
    m_readFailed = false;
    if (!m_connection)
        return;
    DatabaseConnection::Impl& connection = *m_connection->d;
    ++connection.statementCount;
    connection.attempt([&] {
        sql::Engine& engine = connection.connectedEngine();
        auto result = std::make_unique<Result>();
        result->generation = connection.generation;
        result->select = engine.planSelect(statement);
        const sql::SelectPlan& plan = *result->select.plan;
        if (plan.yieldsWholeTable) {
            // Exact at once, counted from the table; rows come as read.
            const sql::TableSize size = engine.tableSize(plan.table);
            result->count = size.rows;
            result->highestRowid = size.highestRowid;
            if (result->count > 0) {
                result->pageSize = firstPageSize;
                result->fetchPage(engine);
            }
        } else {
            result->rowids = engine.rowids(result->select);
            result->count = qint64(result->rowids.size());
        }
        m_result = std::move(result);
    });
}

int RecordSet::recordCount() const {
    return m_result ? int(std::min<qint64>(m_result->count, std::numeric_limits<int>::max())) : -1;
}

QString RecordSet::readText(const QString& column) const {
    if (!m_result || m_result->current >= m_result->rowids.size())
        return QString();
    sql::Engine* engine = m_result->engine(*m_connection);
    if (!engine)
        return QString();
    const std::vector<sql::ResultColumn>& columns = m_result->select.plan->columns;
    for (const sql::ResultColumn& candidate : columns) {
        // Names that differ in length never match, in any letter case.
        if (candidate.name.size() != column.size() ||
            candidate.name.compare(column, Qt::CaseInsensitive) != 0)
            continue;
        try {
            return m_result->read(*engine, size_t(&candidate - columns.data()));
        } catch (const sql::SqlFailure&) {
            m_readFailed = true;
            return QString();
        }
    }
    return QString();
}

int RecordSet::readInteger(const QString& column) const {
    return readText(column).toInt();
}

void RecordSet::moveNext() {
    if (!m_result)
        return;
    Result& result = *m_result;
    ++result.current;
    if (result.current < result.rowids.size() || result.pageSize == 0)
        return;
    sql::Engine* engine = result.engine(*m_connection);
    if (!engine)
        return;
    try {
        result.fetchPage(*engine);
    } catch (const sql::SqlFailure&) {
        result.pageSize = 0; // the rows not fetched read empty
    }
}
