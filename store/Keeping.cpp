#include "store/Keeping.h"

#include "store/sql/ConnectionImpl.h"
#include "store/sql/Keeping.h"

#include <QHash>
#include <algorithm>

using sql::Query;
using sql::SqliteDatabase;
using sql::SqlValue;

namespace {

const QString topLevel = QStringLiteral("0");

// What is kept can be read: a file the engine keeps changes in, once the
// first write there has made the tables.
bool canRead(sql::Engine& engine) {
    if (!engine.keepsChanges())
        return false;
    Query query = engine.database().query(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN (?, ?)",
        {sql::keeping::trashTable, sql::keeping::versionsTable});
    return query.next() && query.integer(0) == 2;
}

// An ID as the decimal text that callers hold, bound as the integer it is.
std::optional<qint64> idValue(const QString& id) {
    bool ok = false;
    const qint64 value = id.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

bool exists(SqliteDatabase& database, const QByteArray& sql, const std::vector<SqlValue>& values) {
    Query query = database.query(sql, values);
    return query.next();
}

// The name of the directory that a row lay under when it was deleted, while
// that directory is still there; none for the top level, or when it is gone.
// A directory of that ID with a rowid above the highest one given until the
// deletion was added since: it is another one, which reused the ID.
std::optional<QString> formerParentName(SqliteDatabase& database, const QString& parentId,
                                        qint64 highestRow) {
    const std::optional<qint64> id = idValue(parentId);
    if (!id || parentId == topLevel)
        return std::nullopt;
    Query query = database.query("SELECT NTitle FROM NKTB WHERE ID = ? AND NType = 0 AND "
                                 "lanjian_row <= ? LIMIT 1",
                                 {*id, highestRow});
    return query.next() ? std::optional<QString>(query.text(0)) : std::nullopt;
}

// One row of a deletion, as restore and the listing need it.
struct TrashRow {
    qint64 trashRow = 0;
    QString id; // decimal; empty for NULL
    QString parentId;
    QString title;
    bool isDocument = false;
    qint64 highestRow = 0; // the highest rowid given until the deletion
};

// The row that the given row lay under, within the same deletion; -1 when
// it lay outside (it is a top of the deletion).
qsizetype parentWithin(const std::vector<TrashRow>& rows, const TrashRow& row) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (&rows[i] != &row && !rows[i].id.isEmpty() && rows[i].id == row.parentId)
            return qsizetype(i);
    }
    return -1;
}

std::vector<TrashRow> trashRows(SqliteDatabase& database, const QByteArray& where,
                                const std::vector<SqlValue>& values) {
    std::vector<TrashRow> rows;
    Query query =
        database.query("SELECT rowid, ID, NFID, NTitle, NType, highest_row FROM lanjian_trash " +
                           where + " ORDER BY deletion DESC, rowid",
                       values);
    while (query.next())
        rows.push_back({query.integer(0), query.text(1), query.text(2), query.text(3),
                        query.text(4) == u"1", query.integer(5)});
    return rows;
}

// Runs read on the versions of item id (decimal text) where versions are
// kept and id names an item.
template <typename Read>
void readItemVersions(DatabaseConnection::Impl& connection, const QString& id, Read read) {
    connection.attempt([&] {
        sql::Engine& engine = connection.connectedEngine();
        const std::optional<qint64> item = idValue(id);
        if (item && canRead(engine))
            read(engine.database(), *item);
    });
}

} // namespace

QList<Deletion> KeptChanges::deletions() {
    QList<Deletion> result;
    m_connection.d->attempt([&] {
        sql::Engine& engine = m_connection.d->connectedEngine();
        if (!canRead(engine))
            return;
        SqliteDatabase& database = engine.database();
        std::vector<qint64> times;
        {
            Query query = database.query(
                "SELECT DISTINCT deletion FROM lanjian_trash ORDER BY deletion DESC");
            while (query.next())
                times.push_back(query.integer(0));
        }
        for (const qint64 time : times) {
            const std::vector<TrashRow> rows =
                trashRows(database, "WHERE deletion = ?", {SqlValue(time)});
            const auto top = std::find_if(rows.begin(), rows.end(), [&rows](const TrashRow& row) {
                return parentWithin(rows, row) < 0;
            });
            Deletion deletion;
            deletion.time = time;
            deletion.documents = int(std::count_if(
                rows.begin(), rows.end(), [](const TrashRow& row) { return row.isDocument; }));
            if (top != rows.end()) {
                deletion.title = top->title;
                deletion.formerParentId = top->parentId;
                deletion.formerParentName =
                    formerParentName(database, top->parentId, top->highestRow).value_or(QString());
            }
            result.append(deletion);
        }
    });
    return result;
}

std::optional<QString> KeptChanges::restore(qint64 deletionTime) {
    std::optional<QString> topId;
    const bool done = m_connection.d->attempt([&] {
        sql::Engine& engine = m_connection.d->connectedEngine();
        if (!canRead(engine))
            return;
        engine.write([&](SqliteDatabase& database) {
            const std::vector<TrashRow> rows =
                trashRows(database, "WHERE deletion = ?", {SqlValue(deletionTime)});
            std::vector<std::optional<QString>> newIds(rows.size()); // set once restored
            QHash<QString, QString> restoredIds;                     // old → new
            // Parents first, so that their children know where they went.
            for (std::size_t restored = 0; restored < rows.size();) {
                const std::size_t before = restored;
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    const TrashRow& row = rows[i];
                    const qsizetype parent = parentWithin(rows, row);
                    if (newIds[i] || (parent >= 0 && !newIds[std::size_t(parent)]))
                        continue;
                    SqlValue parentId; // NULL: as it was
                    if (parent >= 0 && *newIds[std::size_t(parent)] != row.parentId)
                        parentId = *newIds[std::size_t(parent)];
                    else if (parent < 0 && row.parentId != topLevel &&
                             !formerParentName(database, row.parentId, row.highestRow))
                        parentId = topLevel;
                    SqlValue id; // NULL: as it was
                    const std::optional<qint64> oldId = idValue(row.id);
                    if (oldId &&
                        exists(database, "SELECT 1 FROM NKTB WHERE ID = ? LIMIT 1", {*oldId})) {
                        Query highest = database.query("SELECT max(ID) FROM NKTB");
                        highest.next();
                        id = highest.integer(0) + 1;
                    }
                    database.run("INSERT INTO NKTB (lanjian_row, ID, NFID, NTitle, NKey, NText, "
                                 "NRemark, NTime, NType) SELECT CASE WHEN EXISTS (SELECT 1 FROM "
                                 "NKTB WHERE lanjian_row = former_row) THEN NULL ELSE former_row "
                                 "END, coalesce(?2, ID), coalesce(?3, NFID), NTitle, NKey, NText, "
                                 "NRemark, NTime, NType FROM lanjian_trash WHERE rowid = ?1",
                                 {row.trashRow, id, parentId});
                    const QString restoredId = std::holds_alternative<qint64>(id)
                                                   ? QString::number(std::get<qint64>(id))
                                                   : row.id;
                    restoredIds.insert(row.id, restoredId);
                    newIds[i] = restoredId;
                    if (!topId && parent < 0)
                        topId = restoredId;
                    ++restored;
                }
                if (restored == before)
                    break; // rows that lay under each other in a circle stay in the trash
            }
            // The restored items' versions follow them, to their new IDs where
            // these changed.
            std::vector<std::pair<qint64, QString>> versions; // rowid, item
            {
                Query query = database.query(
                    "SELECT rowid, item FROM lanjian_versions WHERE deletion = ?", {deletionTime});
                while (query.next())
                    versions.emplace_back(query.integer(0), query.text(1));
            }
            for (const auto& [rowid, item] : versions) {
                const std::optional<qint64> newItem = idValue(restoredIds.value(item));
                if (newItem)
                    database.run(
                        "UPDATE lanjian_versions SET deletion = NULL, item = ? WHERE rowid = ?",
                        {*newItem, rowid});
            }
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (newIds[i])
                    database.run("DELETE FROM lanjian_trash WHERE rowid = ?", {rows[i].trashRow});
            }
        });
    });
    return done ? topId : std::nullopt;
}

bool KeptChanges::purge(qint64 deletionTime) {
    return m_connection.d->attempt([&] {
        sql::Engine& engine = m_connection.d->connectedEngine();
        if (!canRead(engine))
            return;
        engine.write([&](SqliteDatabase& database) {
            database.run("DELETE FROM lanjian_trash WHERE deletion = ?", {deletionTime});
            database.run("DELETE FROM lanjian_versions WHERE deletion = ?", {deletionTime});
        });
    });
}

bool KeptChanges::purgeBefore(qint64 time) {
    return m_connection.d->attempt([&] {
        sql::Engine& engine = m_connection.d->connectedEngine();
        if (!canRead(engine) ||
            !exists(engine.database(), "SELECT 1 FROM lanjian_trash WHERE deletion < ? LIMIT 1",
                    {time}))
            return;
        engine.write([&](SqliteDatabase& database) {
            database.run("DELETE FROM lanjian_trash WHERE deletion < ?", {time});
            database.run("DELETE FROM lanjian_versions WHERE deletion < ?", {time});
        });
    });
}

QList<Version> KeptChanges::versions(const QString& id) {
    QList<Version> result;
    readItemVersions(*m_connection.d, id, [&](SqliteDatabase& database, qint64 item) {
        Query query = database.query("SELECT time, NTitle, size FROM lanjian_versions WHERE item = "
                                     "? AND deletion IS NULL ORDER BY time DESC",
                                     {item});
        while (query.next())
            result.append({query.integer(0), query.text(1), query.integer(2)});
    });
    return result;
}

std::optional<VersionTexts> KeptChanges::versionTexts(const QString& id, qint64 versionTime) {
    std::optional<VersionTexts> result;
    readItemVersions(*m_connection.d, id, [&](SqliteDatabase& database, qint64 item) {
        Query query = database.query("SELECT NTitle, NKey, NText FROM lanjian_versions WHERE item "
                                     "= ? AND time = ? AND deletion IS NULL",
                                     {item, versionTime});
        if (query.next())
            result = VersionTexts{query.text(0), query.text(1), query.text(2)};
    });
    return result;
}
