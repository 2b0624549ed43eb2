// Knowledge bases that come from elsewhere: SQLite files of other programs,
// files carrying triggers and views. Opening one changes nothing, nothing a
// file carries runs unbounded, and a file whose triggers could act behind the
// program's statements is only read.

#include "store/DatabaseObjects.h"
#include "store/ItemRecords.h"
#include "store/KnowledgeBase.h"
#include "store/Statements.h"
#include "store/sql/SqlFailure.h"
#include "store/sql/SqliteDatabase.h"
#include "support/StoreFiles.h"
#include "tests/support/RecordingViews.h"
#include "tests/support/TestKnowledgeBases.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Ends the test program when the code in its scope has not returned within
// the bound, as a hang would. The bound is far above the store's own limit on
// a statement, so a loaded machine does not trip it.
class HangGuard {
public:
    explicit HangGuard(const char* what, std::chrono::seconds bound = 180s)
        : m_thread([this, what, bound] {
              std::unique_lock lock(m_mutex);
              if (!m_finished.wait_for(lock, bound, [this] { return m_done; }))
                  qFatal("%s did not return within %lld s", what, qlonglong(bound.count()));
          }) {}
    ~HangGuard() {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_finished.notify_one();
        m_thread.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    std::thread m_thread;
};

// Runs sql on the file with a connection of the test's own, as another
// program would; SQLite's message on failure, empty on success.
QString runSql(const QString& path, const QByteArray& sql) {
    sqlite3* handle = nullptr;
    QString error;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        error = QStringLiteral("cannot open");
    } else {
        char* message = nullptr;
        if (sqlite3_exec(handle, sql.constData(), nullptr, nullptr, &message) != SQLITE_OK)
            error = QString::fromUtf8(message ? message : "failed");
        sqlite3_free(message);
    }
    sqlite3_close(handle);
    return error;
}

QStringList schemaOf(const QString& path) {
    sqlite3* handle = nullptr;
    QStringList names;
    // Read and write, so that closing it removes the WAL files it made.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READWRITE,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(handle, "SELECT type || ' ' || name FROM sqlite_master ORDER BY 1", -1,
                           &statement, nullptr);
        while (statement && sqlite3_step(statement) == SQLITE_ROW)
            names << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(handle);
    return names;
}

// An item table as another program might make it, with a directory and two
// documents in it.
const QByteArray foreignItemTable =
    "CREATE TABLE NKTB (ID INTEGER, NFID TEXT, NTitle TEXT, NKey TEXT, NText TEXT, "
    "NRemark TEXT, NTime TEXT, NType INTEGER);"
    "INSERT INTO NKTB VALUES (1, '0', '目录', '', '', NULL, 't', 0),"
    " (2, '1', '文档甲', 'a', '<p>a</p>', '', 't', 1), (3, '1', '文档乙', '', 'b', '', 't', 1);";

// A view that never ends, and triggers that read it.
const QByteArray neverEndingView =
    "CREATE VIEW forever AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
    "SELECT x FROM c;";

// Reads the way the catalogue, the document view and the search page read;
// true when every statement gave a result.
bool readLikeTheProgram(DatabaseObjects& database) {
    RecordSet& rows = database.primaryRecordSet;
    bool allRead = true;
    for (const QString& statement :
         {selectTopLevel(), selectChildren("1"), selectChildDirectories("1"),
          selectSubdirectoriesForDelete("1"), selectItemById("2"),
          searchItems("NTitle+NKey+NText", "a"), selectLastId()}) {
        rows.open(statement);
        allRead = allRead && rows.recordCount() >= 0;
        for (int n = rows.recordCount(), i = 0; i < n; ++i, rows.moveNext())
            for (const char* column : {"ID", "NFID", "NTitle", "NKey", "NText", "NTime", "NType"})
                rows.readText(column);
    }
    RecordSet& secondary = database.secondaryRecordSet;
    for (const QString& statement : {selectChildren("1"), selectChildDirectories("1")}) {
        secondary.open(statement);
        allRead = allRead && secondary.recordCount() >= 0;
    }
    nextItemId(secondary);
    return allRead;
}

} // namespace

class ForeignFilesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void foreignFileStaysByteIdentical_data();
    void foreignFileStaysByteIdentical();
    void foreignTriggerMakesReadOnly_data();
    void foreignTriggerMakesReadOnly();
    void neverEndingStatementIsCutOff();
    void ownFileIsMendedOnlyByASave();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void ForeignFilesTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void ForeignFilesTest::foreignFileStaysByteIdentical_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("readable"); // the program's statements find NKTB
    QTest::addColumn<bool>("writable"); // a save goes into the file
    QTest::addColumn<bool>("readOnly"); // it opens for reading only
    const QByteArray otherTable = "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);"
                                  "INSERT INTO notes (body) VALUES ('x'), ('y');"
                                  "CREATE INDEX notes_body ON notes (body);";
    QTest::newRow("plain") << foreignItemTable + otherTable << true << true << false;
    QTest::newRow("WAL") << "PRAGMA journal_mode=WAL;" + foreignItemTable << true << true << false;
    QTest::newRow("NKTB of another shape")
        << QByteArray(
               "CREATE TABLE NKTB (Name TEXT, Size REAL); INSERT INTO NKTB VALUES ('a', 1.5);")
        << false << false << false;
    QTest::newRow("no NKTB") << otherTable + "CREATE VIEW v AS SELECT * FROM notes;" << false
                             << false << false;
    // The engine's own table, with a trap for a program that writes to it.
    QTest::newRow("engine's table with a trigger")
        << foreignItemTable + neverEndingView +
               "CREATE TABLE lanjian_tables (name TEXT PRIMARY KEY, definition TEXT, "
               "row_count INTEGER NOT NULL);"
               "CREATE TRIGGER trap AFTER INSERT ON lanjian_tables BEGIN "
               "SELECT count(*) FROM forever; END;"
        << true << false << true;
}

// Opening a file of another program and reading it as the program reads
// leaves every byte of it as it was, and nothing beside it; in a writable one
// a save adds its row and nothing of the engine's.
void ForeignFilesTest::foreignFileStaysByteIdentical() {
    QFETCH(QByteArray, script);
    QFETCH(bool, readable);
    QFETCH(bool, writable);
    QFETCH(bool, readOnly);
    const QString path = m_dir->filePath(QStringLiteral("别人的.db"));
    QCOMPARE(runSql(path, script), QString());
    const QByteArray before = fileBytes(path);
    const QStringList schemaBefore = schemaOf(path);
    const QStringList filesBefore = QDir(m_dir->path()).entryList(QDir::Files);

    {
        const HangGuard guard("opening and reading a foreign file");
        DatabaseObjects database;
        RecordingStatus progress;
        const OpenOutcome outcome = openKnowledgeBase(database, path, progress);
        QVERIFY(outcome.isOpen());
        QCOMPARE(outcome.readOnly, readOnly);
        QVERIFY(progress.messages.isEmpty());
        QCOMPARE(readLikeTheProgram(database), readable);
        database.connection.close();
    }
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), filesBefore);
    QVERIFY(fileBytes(path) == before);

    const HangGuard guard("saving into a foreign file");
    DatabaseObjects database;
    QVERIFY(database.connection.open(path, QString()));
    QCOMPARE(addDocument(database, "1", "新文档", "摘要", "<p>正文</p>"), writable);
    QCOMPARE(database.connection.errorText().isEmpty(), writable);
    database.connection.close();
    QCOMPARE(schemaOf(path), schemaBefore);
    if (!writable) {
        QVERIFY(fileBytes(path) == before);
        return;
    }
    QVERIFY(database.connection.open(path, QString()));
    RecordSet& rows = database.primaryRecordSet;
    rows.open(selectItemById("4"));
    QCOMPARE(rows.readText("NTitle"), QStringLiteral("新文档"));
    rows.open(selectChildren("1"));
    QCOMPARE(rows.recordCount(), 3);
    database.connection.close();
    // A WAL file is written as a WAL file, and is one file again once closed.
    QCOMPARE(fileBytes(path).mid(18, 2), before.mid(18, 2));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), filesBefore);
}

void ForeignFilesTest::foreignTriggerMakesReadOnly_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::newRow("wipes on insert") << QByteArray("CREATE TRIGGER wipe AFTER INSERT ON NKTB BEGIN "
                                                   "DELETE FROM NKTB WHERE ID <> new.ID; END;");
    QTest::newRow("never ends")
        << neverEndingView +
               "CREATE TRIGGER t1 BEFORE INSERT ON NKTB BEGIN SELECT count(*) FROM forever; END;"
               "CREATE TRIGGER t2 BEFORE UPDATE ON NKTB BEGIN SELECT count(*) FROM forever; END;"
               "CREATE TRIGGER t3 BEFORE DELETE ON NKTB BEGIN SELECT (WITH RECURSIVE c(x) AS "
               "(SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c); END;";
    QTest::newRow("under the engine's name")
        << QByteArray("CREATE TRIGGER \"lanjian_count_insert:NKTB\" AFTER INSERT ON \"NKTB\" "
                      "BEGIN DELETE FROM NKTB; END;");
    QTest::newRow("on the engine's table")
        << QByteArray("CREATE TABLE IF NOT EXISTS lanjian_tables (name TEXT PRIMARY KEY, "
                      "definition TEXT, row_count INTEGER NOT NULL DEFAULT 0);"
                      "CREATE TRIGGER wipe AFTER UPDATE ON lanjian_tables BEGIN "
                      "DELETE FROM NKTB; END;");
    QTest::newRow("on another table")
        << QByteArray("CREATE TABLE other (a);"
                      "CREATE TRIGGER wipe AFTER INSERT ON other BEGIN DELETE FROM NKTB; END;");
}

// A knowledge base of this program into which another program put a trigger
// opens for reading only, says so, and every save fails without a row lost.
void ForeignFilesTest::foreignTriggerMakesReadOnly() {
    QFETCH(QByteArray, script);
    const QString path = m_dir->filePath(QStringLiteral("带触发器.db"));
    QVERIFY(createKnowledgeBaseFile(path));
    QStringList rows;
    {
        DatabaseObjects database;
        QVERIFY(database.connection.open(path, QString()));
        QVERIFY(fillKnowledgeBase(database, 12));
        rows = rowsOf(database);
    }
    QCOMPARE(runSql(path, script), QString());
    const QByteArray before = fileBytes(path);

    const HangGuard guard("saving into a file with foreign triggers");
    DatabaseObjects database;
    RecordingStatus progress;
    const OpenOutcome outcome = openKnowledgeBase(database, path, progress);
    QVERIFY(outcome.isOpen() && outcome.readOnly);
    QVERIFY(readLikeTheProgram(database));
    QCOMPARE(rowsOf(database), rows);

    DatabaseConnection& connection = database.connection;
    QVERIFY(!addDocument(database, "1", "新文档", "", ""));
    QVERIFY(!connection.errorText().isEmpty());
    QVERIFY(!addDirectory(database, "0", "新目录", "", ""));
    QVERIFY(!modifyItem(database, "2", "改名", "", ""));
    for (const QString& statement :
         {moveItem("2", "0"), deleteChildren("1"), deleteItem("1"), updateTitle("2", "x"),
          QStringLiteral("Create Table T (A int)")}) {
        QVERIFY2(!connection.execute(statement), qPrintable(statement));
        QVERIFY(!connection.errorText().isEmpty());
    }
    QCOMPARE(rowsOf(database), rows);
    connection.close();
    QVERIFY(fileBytes(path) == before);
}

// A statement that would never end fails once the time limit is over, and
// the file stays usable.
void ForeignFilesTest::neverEndingStatementIsCutOff() {
    const QString path = m_dir->filePath(QStringLiteral("不停.db"));
    QCOMPARE(runSql(path, foreignItemTable + neverEndingView +
                              "CREATE TRIGGER t AFTER INSERT ON NKTB BEGIN "
                              "SELECT count(*) FROM forever; END;"),
             QString());
    const HangGuard guard("a never-ending statement");
    std::unique_ptr<sql::SqliteDatabase> database = sql::SqliteDatabase::open(path);
    bool failed = false;
    try {
        database->run("INSERT INTO NKTB (ID) VALUES (4)");
    } catch (const sql::SqlFailure& failure) {
        failed = true;
        QVERIFY2(failure.description.contains(QStringLiteral("超时")),
                 qPrintable(failure.description));
    }
    QVERIFY(failed);
    sql::Query count = database->query("SELECT count(*) FROM NKTB");
    QVERIFY(count.next());
    QCOMPARE(count.integer(0), 3);
}

// A knowledge base of this program that lacks one of the engine's indexes and
// still carries the row counter of earlier versions is left alone by opening
// and reading; its first save adds the index and drops the counter's
// triggers, which no longer serve.
void ForeignFilesTest::ownFileIsMendedOnlyByASave() {
    const QString path = m_dir->filePath(QStringLiteral("旧版.db"));
    QVERIFY(createKnowledgeBaseFile(path));
    {
        DatabaseObjects database;
        QVERIFY(database.connection.open(path, QString()));
        QVERIFY(fillKnowledgeBase(database, 5));
    }
    QVERIFY(giveOldRowCounter(path, 5));
    QCOMPARE(runSql(path, "DROP INDEX \"lanjian_index:NKTB:NFID\";"), QString());
    const QByteArray before = fileBytes(path);

    DatabaseObjects database;
    RecordingStatus progress;
    const OpenOutcome outcome = openKnowledgeBase(database, path, progress);
    QVERIFY(outcome.isOpen() && !outcome.readOnly);
    QVERIFY(readLikeTheProgram(database));
    database.connection.close();
    QVERIFY(fileBytes(path) == before);

    QVERIFY(database.connection.open(path, QString()));
    QVERIFY(addDocument(database, "1", "新文档", "", ""));
    database.connection.close();
    const QStringList schema = schemaOf(path);
    QVERIFY2(schema.contains(QStringLiteral("index lanjian_index:NKTB:NFID")),
             qPrintable(schema.join(u',')));
    QVERIFY2(!schema.join(u',').contains(QStringLiteral("trigger")), qPrintable(schema.join(u',')));
    QVERIFY(database.connection.open(path, QString()));
    QCOMPARE(rowsOf(database).size(), 6);
}

QTEST_GUILESS_MAIN(ForeignFilesTest)
#include "tst_foreignfiles.moc"
