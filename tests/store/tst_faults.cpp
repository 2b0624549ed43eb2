// A full disk, a write-protected file and a file deleted, moved or replaced
// while open: saves fail as usual, nothing saved before is lost, and the
// connection works again once the fault is gone.

#include "store/DatabaseObjects.h"
#include "store/ItemRecords.h"
#include "store/Statements.h"
#include "support/StoreFiles.h"
#include "tests/support/TestKnowledgeBases.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

namespace {

// A file system that fills up or is mounted read only on command: wraps the
// default VFS, which it replaces while it lives.
class FaultyFileSystem {
public:
    // Copies the default VFS so every method except xOpen stays the real one, and enlarges
    // szOsFile so each file handle holds this wrapper followed directly by the real file's handle.
    // Registering with makeDflt 1 makes connections opened afterwards go through it.
    FaultyFileSystem() : m_real(sqlite3_vfs_find(nullptr)) {
        m_vfs = *m_real;
        m_vfs.zName = "lanjian_faulty";
        m_vfs.szOsFile = int(sizeof(File)) + m_real->szOsFile;
        m_vfs.pAppData = this;
        m_vfs.xOpen = &FaultyFileSystem::open;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    // Restores the original default VFS. cleanup() destroys the database before this object, so no
    // open connection still points at the unregistered wrapper.
    ~FaultyFileSystem() {
        sqlite3_vfs_unregister(&m_vfs);
        sqlite3_vfs_register(m_real, 1);
    }
    FaultyFileSystem(const FaultyFileSystem&) = delete;
    FaultyFileSystem& operator=(const FaultyFileSystem&) = delete;

    // Bytes that may still be written before the disk is full; -1 for no limit.
    qint64 writeBudget = -1;
    // Database files open read only, as on a write-protected file.
    bool writeProtected = false;

private:
    // base must stay the first member so that SQLite's sqlite3_file pointer can be cast to File.
    // real() relies on the real handle sitting right after the struct, in the space that szOsFile
    // reserved.
    struct File {
        sqlite3_file base;
        FaultyFileSystem* system;
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };

    static File& fileOf(sqlite3_file* file) { return *reinterpret_cast<File*>(file); }
    static sqlite3_file* real(sqlite3_file* file) { return fileOf(file).real(); }

    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags,
                    int* outFlags) {
        auto* system = static_cast<FaultyFileSystem*>(vfs->pAppData);
        // Only the main database file is forced read only; journals and temporary files open with
        // the flags SQLite asked for. READWRITE and CREATE are cleared so the real VFS does not
        // open for writing or create a missing file.
        if (system->writeProtected && (flags & SQLITE_OPEN_MAIN_DB))
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        File& wrapper = fileOf(file);
        wrapper.system = system;
        // The real VFS opens into the trailing space, so its handle lives inside SQLite's
        // allocation and no separate ownership is needed.
        const int rc = system->m_real->xOpen(system->m_real, name, wrapper.real(), flags, outFlags);
        // The wrapper's method table is installed only if the real open installed one. SQLite then
        // calls the wrapper's methods, including close, exactly when it would have called the real
        // file's.
        wrapper.base.pMethods = wrapper.real()->pMethods ? &methods : nullptr;
        return rc;
    }

    // One budget is shared by every file this system opened, so journal and database writes draw
    // from the same count. A write larger than what remains is refused whole and empties the
    // budget. For example, a budget of 300 against a 512-byte write gives SQLITE_FULL with nothing
    // written, and the budget becomes 0 so later writes fail too.
    static int write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
        qint64& budget = fileOf(file).system->writeBudget;
        if (budget >= 0) {
            if (budget < amount) {
                budget = 0;
                return SQLITE_FULL;
            }
            // An exact fit passes: a budget of 4096 allows one 4096-byte write and leaves 0.
            budget -= amount;
        }
        return real(file)->pMethods->xWrite(real(file), data, amount, offset);
    }

    static int close(sqlite3_file* file) { return real(file)->pMethods->xClose(real(file)); }
    static int read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
        return real(f)->pMethods->xRead(real(f), data, amount, offset);
    }
    static int truncate(sqlite3_file* f, sqlite3_int64 size) {
        return real(f)->pMethods->xTruncate(real(f), size);
    }
    static int sync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
    static int fileSize(sqlite3_file* f, sqlite3_int64* size) {
        return real(f)->pMethods->xFileSize(real(f), size);
    }
    static int lock(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
    static int unlock(sqlite3_file* f, int level) {
        return real(f)->pMethods->xUnlock(real(f), level);
    }
    static int checkReservedLock(sqlite3_file* f, int* out) {
        return real(f)->pMethods->xCheckReservedLock(real(f), out);
    }
    static int fileControl(sqlite3_file* f, int op, void* arg) {
        return real(f)->pMethods->xFileControl(real(f), op, arg);
    }
    static int sectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
    static int deviceCharacteristics(sqlite3_file* f) {
        return real(f)->pMethods->xDeviceCharacteristics(real(f));
    }

    // Version 1: no shared memory and no memory mapping, which a rollback
    // journal does not need.
    static constexpr sqlite3_io_methods methods = {1,
                                                   &close,
                                                   &read,
                                                   &write,
                                                   &truncate,
                                                   &sync,
                                                   &fileSize,
                                                   &lock,
                                                   &unlock,
                                                   &checkReservedLock,
                                                   &fileControl,
                                                   &sectorSize,
                                                   &deviceCharacteristics,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr};

    // m_real is the default VFS that was in place before construction and is restored by the
    // destructor.
    sqlite3_vfs* m_real;
    // m_vfs.pAppData points back at this object so the static callbacks can reach writeBudget. The
    // copy operations are deleted so that this address stays valid.
    sqlite3_vfs m_vfs;
};

// A body many pages long, so that adding or modifying with it needs far more writes than the
// smaller budgets allow.
const QString bigBody = QStringLiteral("<p>很长的正文，跨越许多页。</p>").repeated(4000);

} // namespace

class FaultsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fullDiskFailsSaveAndKeepsData_data();
    void fullDiskFailsSaveAndKeepsData();
    void writeProtectedFileReadsButRefusesSaves();
    void fileMovedAwayWhileOpen();
    void fileDeletedWhileOpen();
    void fileReplacedWhileOpen();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    std::unique_ptr<FaultyFileSystem> m_files;
    std::unique_ptr<DatabaseObjects> m_database;
    QStringList m_saved; // the rows before the fault
};

// The faulty VFS is created before the knowledge base file and the connection, so every file open,
// including the file's creation, goes through it. The 40 rows read back become the baseline that
// each test compares against.
void FaultsTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("故障 知识库.db"));
    m_files = std::make_unique<FaultyFileSystem>();
    QVERIFY(createKnowledgeBaseFile(m_path));
    m_database = std::make_unique<DatabaseObjects>();
    QVERIFY(m_database->connection.open(m_path, QString()));
    QVERIFY(fillKnowledgeBase(*m_database, 40));
    m_saved = rowsOf(*m_database);
    QCOMPARE(m_saved.size(), 40);
}

// Teardown runs in reverse order: the connection closes, then the default VFS is restored, then
// the temporary directory is removed.
void FaultsTest::cleanup() {
    m_database.reset();
    m_files.reset();
    m_dir.reset();
}

// Each row pairs an operation with the bytes that may be written before the disk is full. A budget
// of 0 makes the very first write fail.
void FaultsTest::fullDiskFailsSaveAndKeepsData_data() {
    QTest::addColumn<QString>("save");
    QTest::addColumn<qint64>("budget");
    // Budgets that run out in the journal, in its header, and in the
    // database file itself after the journal is complete.
    for (const qint64 budget : {0, 300, 4096, 30000, 120000, 200000})
        QTest::addRow("add, %lld bytes left", budget) << "add" << budget;
    for (const qint64 budget : {0, 5000, 60000})
        QTest::addRow("modify, %lld bytes left", budget) << "modify" << budget;
    QTest::addRow("delete, no bytes left") << "delete" << qint64(0);
}

void FaultsTest::fullDiskFailsSaveAndKeepsData() {
    QFETCH(QString, save);
    QFETCH(qint64, budget);
    DatabaseObjects& database = *m_database;

    // The budget is set only now, so the 40 rows written in init() were never limited.
    m_files->writeBudget = budget;
    bool saved = false;
    if (save == "add")
        saved = addDocument(database, "1", "放不下的文档", "", bigBody);
    else if (save == "modify")
        saved = modifyItem(database, "5", "改名", "改摘要", bigBody);
    else
        saved = database.connection.execute(deleteChildren("1"));
    // Every row expects the save to fail, and the connection to report an error text.
    QVERIFY(!saved);
    QVERIFY(!database.connection.errorText().isEmpty());

    // The limit is lifted before any check, because rolling back a leftover journal and the add
    // that follows both need to write.
    m_files->writeBudget = -1;
    if (save != "modify") // a modification is three statements; the first may stand
        QCOMPARE(rowsOf(database), m_saved);
    // integrityOf opens the file by path separately from the test's connection, so a torn write
    // would show up here.
    QCOMPARE(integrityOf(m_path), "ok");
    // The same connection must save again once space returns, with no reopen in between.
    QVERIFY2(addDocument(database, "1", "空间够了", "", bigBody),
             qPrintable(database.connection.errorText()));

    // A second connection confirms that the 41 rows reached the file: the 40 before the fault plus
    // the new row, which comes last.
    DatabaseObjects reopened;
    QVERIFY(reopened.connection.open(m_path, QString()));
    const QStringList rows = rowsOf(reopened);
    QCOMPARE(rows.size(), 41);
    QVERIFY(rows.last().contains("空间够了"));
    // For a modification, only the rows from index 5 onward must survive unchanged, since the
    // first of its statements may have been applied.
    for (const QString& row : m_saved.mid(save == "modify" ? 5 : 0))
        QVERIFY(rows.contains(row));
}

void FaultsTest::writeProtectedFileReadsButRefusesSaves() {
    // The connection is closed first so that the next open goes through the write-protected path.
    // The bytes taken now are compared after the refused saves.
    m_database->connection.close();
    const QByteArray before = fileBytes(m_path);
    m_files->writeProtected = true;
    DatabaseObjects& database = *m_database;
    QVERIFY(database.connection.open(m_path, QString()));
    QCOMPARE(rowsOf(database), m_saved);
    QVERIFY(!addDocument(database, "0", "写不进", "", ""));
    QVERIFY(!database.connection.errorText().isEmpty());
    QVERIFY(!modifyItem(database, "2", "写不进", "", ""));
    QVERIFY(!database.connection.execute(deleteItem("3")));
    // A refused save must leave the file byte for byte as it was.
    QVERIFY(fileBytes(m_path) == before);

    m_files->writeProtected = false;
    // Reopening with the flag cleared brings the main file back as read-write, so saving works
    // again.
    QVERIFY(database.connection.open(m_path, QString()));
    QVERIFY(addDocument(database, "0", "可以写了", "", ""));
    QCOMPARE(rowsOf(database).size(), 41);
}

void FaultsTest::fileMovedAwayWhileOpen() {
    DatabaseObjects& database = *m_database;
    const QString elsewhere = m_dir->filePath("挪走.db");
    QVERIFY(QFile::rename(m_path, elsewhere));
    // Saving into a file that is no longer where it was opened would leave
    // its journal where a crash could not find it.
    QVERIFY(!addDocument(database, "0", "挪走后", "", ""));
    QVERIFY(!database.connection.errorText().isEmpty());
    QVERIFY(!modifyItem(database, "2", "挪走后", "", ""));

    // Once the file is back at its path, saves through the still-open connection succeed, and the
    // first 40 rows are unchanged.
    QVERIFY(QFile::rename(elsewhere, m_path));
    QVERIFY2(addDocument(database, "0", "放回后", "", ""),
             qPrintable(database.connection.errorText()));
    QCOMPARE(integrityOf(m_path), "ok");
    QCOMPARE(rowsOf(database).mid(0, 40), m_saved);
}

void FaultsTest::fileDeletedWhileOpen() {
    DatabaseObjects& database = *m_database;
    QVERIFY(QFile::remove(m_path));
    QVERIFY(!addDocument(database, "0", "删除后", "", ""));
    QVERIFY(!database.connection.execute(deleteItem("2")));
    // Nothing appears where the file was: no new file, no stray journal.
    QVERIFY(!QFileInfo::exists(m_path));
    QVERIFY(!QFileInfo::exists(m_path + "-journal"));

    // The open is expected to fail because the file is gone; the file has to be created before the
    // path can be opened again.
    QVERIFY(!database.connection.open(m_path, QString()));
    QVERIFY(createKnowledgeBaseFile(m_path));
    QVERIFY(database.connection.open(m_path, QString()));
    QVERIFY(addDocument(database, "0", "重新建立", "", ""));
}

void FaultsTest::fileReplacedWhileOpen() {
    DatabaseObjects& database = *m_database;
    const QString other = m_dir->filePath("另一个.db");
    QVERIFY(createKnowledgeBaseFile(other));
    const QByteArray replacement = fileBytes(other);
    // POSIX rename is used because QFile::rename does not overwrite an existing target. It swaps
    // the file at the path while the connection keeps the old one open.
    QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(m_path).constData()) ==
            0);

    QVERIFY(!addDocument(database, "0", "替换后", "", ""));
    QVERIFY(!database.connection.execute(deleteItem("2")));
    // The failed saves must not have touched the file that now sits at the path.
    QVERIFY(fileBytes(m_path) == replacement);
    QCOMPARE(integrityOf(m_path), "ok");

    // Opening again reaches the file that is there now, and saves into it.
    QVERIFY(database.connection.open(m_path, QString()));
    QVERIFY(addDocument(database, "0", "新文件里", "", ""));
    // The replacement starts with no rows, so the single row is the one just added.
    QCOMPARE(rowsOf(database).size(), 1);
}

// Runs the test slots without a GUI application.
QTEST_GUILESS_MAIN(FaultsTest)
#include "tst_faults.moc"
