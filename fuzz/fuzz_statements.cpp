// Statement texts in the old dialect, parsed and run on a knowledge base
// with a few rows: every text must end in success or a failure report. Each
// text also runs on a knowledge base into which another program put triggers
// (one that wipes rows, ones that never end) and views: that one is only
// read, so no text may change a byte of it.

#include "resources/EmptyDatabaseImage.h"
#include "store/DatabaseObjects.h"
#include "store/ItemRecords.h"
#include "store/Statements.h"
#include "store/sql/Parser.h"
#include "store/sql/SqlFailure.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <unistd.h>

namespace {

// A folder on a memory file system where there is one, since every save syncs.
QString scratchFolder() {
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                     : QDir::tempPath();
}

// A new knowledge base at path with a directory and a document in it.
std::unique_ptr<DatabaseObjects> makeKnowledgeBase(const QString& path) {
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(emptyDatabaseImage()) < 0)
        abort();
    file.close();
    auto objects = std::make_unique<DatabaseObjects>();
    if (!objects->connection.open(path, QString()) ||
        !objects->connection.execute(createItemTable()))
        abort();
    objects->primaryRecordSet.setConnection(&objects->connection);
    objects->secondaryRecordSet.setConnection(&objects->connection);
    addDirectory(*objects, "0", "目录", "", "");
    addDocument(*objects, "1", "文档", "摘要", "<p>正文</p>");
    return objects;
}

DatabaseObjects& knowledgeBase() {
    static const std::unique_ptr<DatabaseObjects> database =
        makeKnowledgeBase(scratchFolder() + QStringLiteral("/lanjian-fuzz-%1.db").arg(getpid()));
    return *database;
}

// What another program put into the trapped knowledge base.
const char* const traps =
    "CREATE VIEW forever AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
    "SELECT x FROM c;"
    "CREATE VIEW titles AS SELECT NTitle FROM NKTB;"
    "CREATE TRIGGER wipe AFTER INSERT ON NKTB BEGIN DELETE FROM NKTB WHERE ID <> new.ID; END;"
    "CREATE TRIGGER endless BEFORE UPDATE ON NKTB BEGIN SELECT count(*) FROM forever; END;"
    "CREATE TRIGGER recursive BEFORE DELETE ON NKTB BEGIN SELECT (WITH RECURSIVE c(x) AS "
    "(SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c); END;"
    "CREATE TRIGGER \"lanjian_count_insert:T\" AFTER INSERT ON lanjian_tables BEGIN "
    "DELETE FROM NKTB; END;"
    "CREATE TRIGGER instead INSTEAD OF INSERT ON titles BEGIN DELETE FROM NKTB; END;";

struct TrappedKnowledgeBase {
    QString path;
    QByteArray bytes; // as it was opened
    std::unique_ptr<DatabaseObjects> database;
};

TrappedKnowledgeBase& trappedKnowledgeBase() {
    static TrappedKnowledgeBase trapped = [] {
        TrappedKnowledgeBase made;
        made.path = scratchFolder() + QStringLiteral("/lanjian-fuzz-trapped-%1.db").arg(getpid());
        makeKnowledgeBase(made.path).reset();
        sqlite3* handle = nullptr;
        if (sqlite3_open(QFile::encodeName(made.path).constData(), &handle) != SQLITE_OK ||
            sqlite3_exec(handle, traps, nullptr, nullptr, nullptr) != SQLITE_OK)
            abort();
        sqlite3_close(handle);
        QFile file(made.path);
        if (!file.open(QIODevice::ReadOnly))
            abort();
        made.bytes = file.readAll();
        made.database = std::make_unique<DatabaseObjects>();
        DatabaseObjects& objects = *made.database;
        if (!objects.connection.open(made.path, QString()) ||
            !objects.connection.hasForeignTriggers())
            abort();
        objects.primaryRecordSet.setConnection(&objects.connection);
        objects.secondaryRecordSet.setConnection(&objects.connection);
        return made;
    }();
    return trapped;
}

// Runs text as a Select on a record set, reading a few rows, and else as a
// statement without rows; a failure must say why.
void run(DatabaseObjects& database, const QString& text) {
    RecordSet& rows = database.primaryRecordSet;
    rows.open(text);
    const int count = rows.recordCount();
    for (int i = 0; i < count && i < 50; ++i, rows.moveNext())
        for (const char* column : {"ID", "NTitle", "NText", "NType"})
            rows.readText(column);
    if (count < 0 && !database.connection.execute(text) &&
        database.connection.errorText().isEmpty())
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        sql::parseStatement(text);
    } catch (const sql::SqlFailure&) {
        return 0; // refused before it reaches the file
    }
    run(knowledgeBase(), text);
    TrappedKnowledgeBase& trapped = trappedKnowledgeBase();
    run(*trapped.database, text);
    QFile file(trapped.path);
    if (!file.open(QIODevice::ReadOnly) || file.readAll() != trapped.bytes)
        abort(); // the trapped knowledge base was written to
    return 0;
}
