/*
 * Test helpers that work on knowledge base files, either through the engine's DatabaseObjects or
 * through short-lived raw SQLite connections that each helper opens and closes within the call.
 * They set up an older file layout, fill a base with rows, read those rows back as comparable
 * strings, ask SQLite for an integrity verdict, and read or write whole files.
 */
#include "StoreFiles.h"

#include "store/DatabaseObjects.h"
#include "store/ItemRecords.h"
#include "store/Statements.h"

#include <QFile>
#include <sqlite3.h>

bool giveOldRowCounter(const QString& path, qint64 rowCount) {
    QString definition = createItemTable();
    // Doubling single quotes lets the definition sit inside the SQL string literal below.
    definition.replace(u'\'', QStringLiteral("''"));
    // The script drops everything before recreating it, so it can be run again; the triggers then
    // move row_count by one per insert or delete on NKTB, starting from rowCount.
    const QByteArray script =
        "DROP TABLE IF EXISTS lanjian_tables;"
        "CREATE TABLE lanjian_tables (name TEXT PRIMARY KEY, definition TEXT, "
        "row_count INTEGER NOT NULL);"
        "INSERT INTO lanjian_tables VALUES ('NKTB', '" +
        definition.toUtf8() + "', " + QByteArray::number(rowCount) +
        ");"
        "DROP TRIGGER IF EXISTS \"lanjian_count_insert:NKTB\";"
        "DROP TRIGGER IF EXISTS \"lanjian_count_delete:NKTB\";"
        "CREATE TRIGGER \"lanjian_count_insert:NKTB\" AFTER INSERT ON \"NKTB\" BEGIN UPDATE "
        "lanjian_tables SET row_count = row_count + 1 WHERE name = 'NKTB'; END;"
        "CREATE TRIGGER \"lanjian_count_delete:NKTB\" AFTER DELETE ON \"NKTB\" BEGIN UPDATE "
        "lanjian_tables SET row_count = row_count - 1 WHERE name = 'NKTB'; END;";
    sqlite3* handle = nullptr;
    bool done = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READWRITE,
                                nullptr) == SQLITE_OK;
    // This is skipped if the open failed, and sqlite3_exec stops at the first failing statement.
    done = done && sqlite3_exec(handle, script.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(handle);
    return done;
}

bool fillKnowledgeBase(DatabaseObjects& database, int rows) {
    QString parent = QStringLiteral("0");
    for (int row = 1; row <= rows; ++row) {
        const QString body =
            QStringLiteral("<p>正文 %1 &amp; 'text'</p>").arg(row).repeated(row % 40);
        // Rows 1, 11, 21 and so on become directories under "0". Every other row is a document
        // under the most recent directory, whose number is taken as its ID.
        const bool added =
            row % 10 == 1
                ? addDirectory(database, "0", QStringLiteral("目录 %1").arg(row), QString(), body)
                : addDocument(database, parent, QStringLiteral("文档 %1").arg(row),
                              QStringLiteral("摘要 %1").arg(row), body);
        // Returns at the first failure, and rows already added stay.
        if (!added)
            return false;
        if (row % 10 == 1)
            parent = QString::number(row);
    }
    return true;
}

QStringList rowsOf(DatabaseObjects& database) {
    QStringList rows;
    RecordSet& records = database.primaryRecordSet;
    records.open(QStringLiteral("Select * From NKTB Order By ID"));
    // The count is read once, and moveNext advances in step with i.
    for (int n = records.recordCount(), i = 0; i < n; ++i, records.moveNext()) {
        QStringList fields;
        for (const char* column : {"ID", "NFID", "NTitle", "NKey", "NText", "NTime", "NType"})
            fields << records.readText(column);
        rows << fields.join(u'|');
    }
    return rows;
}

QString integrityOf(const QString& path) {
    sqlite3* handle = nullptr;
    // This value is kept only when the open fails.
    QString verdict = QStringLiteral("cannot open");
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READWRITE,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle, "PRAGMA integrity_check", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            verdict =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        else
            verdict = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_finalize(statement);
    }
    // Close runs even after a failed open, which can still leave a handle set.
    sqlite3_close(handle);
    return verdict;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    // An unreadable file gives the same empty result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write counts as a failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}
