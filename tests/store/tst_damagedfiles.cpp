// Damaged knowledge base files are refused without being written to, and no
// damage, however made, crashes or hangs the store.

#include "store/DatabaseObjects.h"
#include "store/ItemRecords.h"
#include "store/KnowledgeBase.h"
#include "store/Statements.h"
#include "store/sql/SqlFailure.h"
#include "support/RawConnection.h"
#include "support/StoreFiles.h"
#include "tests/support/RecordingViews.h"
#include "tests/support/TestKnowledgeBases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int pageSize = 4096;

// Runs the program's statements of every kind; each may fail, none may crash.
void exerciseStatements(DatabaseObjects& database) {
    RecordSet& rows = database.primaryRecordSet;
    for (const QString& statement :
         {selectTopLevel(), selectChildren("1"), selectChildDirectories("11"),
          selectSubdirectoriesForDelete("21"), selectItemById("37"),
          searchItems("NTitle+NKey+NText", "正文 1"), selectLastId()}) {
        rows.open(statement);
        for (int n = std::min(rows.recordCount(), 500), i = 0; i < n; ++i, rows.moveNext())
            for (const char* column : {"ID", "NFID", "NTitle", "NKey", "NText", "NTime", "NType"})
                rows.readText(column);
    }
    addDocument(database, "1", "新文档", "摘要", "<p>正文</p>");
    addDirectory(database, "0", "新目录", "", "");
    modifyItem(database, "12", "改名", "改摘要", "改正文");
    database.connection.execute(moveItem("13", "21"));
    database.connection.execute(deleteChildren("31"));
    database.connection.execute(deleteItem("31"));
}

// What an open of a knowledge base at start-up came to.
struct StartupOpen {
    bool returned = false; // false: it blocked until the watchdog fed it
    bool opened = false;
    bool connected = false;
    QStringList messages;
};

// Opens runDirectory/name as at start-up, on its own thread and objects. An
// open that blocks on a FIFO is fed an end of file over and over until it
// returns, so that a hang fails the test instead of stopping it.
StartupOpen openAtStartup(const QString& runDirectory, const QString& name) {
    auto open = std::async(std::launch::async, [=] {
        DatabaseObjects database;
        RecordingStatus progress;
        StartupOpen result;
        result.opened =
            openKnowledgeBase(database, runDirectory + QLatin1Char('/') + name, progress).isOpen();
        result.connected = database.connection.isConnected();
        result.messages = progress.messages;
        return result;
    });
    const bool returned = open.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    const QByteArray path = QFile::encodeName(runDirectory + QLatin1Char('/') + name);
    while (open.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int writer = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    StartupOpen result = open.get();
    result.returned = returned;
    return result;
}

// Puts a Unix domain socket at path; the descriptor, or -1.
int bindSocketAt(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= qsizetype(sizeof(address.sun_path)))
        return -1;
    std::copy(name.begin(), name.end(), address.sun_path);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (socket >= 0 &&
        ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

} // namespace

class DamagedFilesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void damagedFileIsRefusedUntouched_data();
    void damagedFileIsRefusedUntouched();
    void otherFilesFailSilently();
    void oddFilesFailAtOnceAsAMissingOne_data();
    void oddFilesFailAtOnceAsAMissingOne();
    void seededMutationsNeverCrash();

private:
    QTemporaryDir m_dir;
    QByteArray m_sound; // a knowledge base of a few hundred rows with bodies
    // Pages of its item table: the root, which points to further pages, and
    // a leaf holding rows.
    qint64 m_itemRootPage = 0;
    qint64 m_itemLeafPage = 0;
};

void DamagedFilesTest::initTestCase() {
    const QString path = m_dir.filePath("样本.db");
    QVERIFY(createKnowledgeBaseFile(path));
    {
        DatabaseObjects database;
        QVERIFY(database.connection.open(path, QString()));
        QVERIFY(fillKnowledgeBase(database, 300));
    }
    m_sound = fileBytes(path);
    QVERIFY(m_sound.size() > 20 * pageSize);
    RawConnection raw(path);
    m_itemRootPage =
        raw.column("SELECT rootpage FROM sqlite_master WHERE name = 'NKTB'").value(0).toLongLong();
    m_itemLeafPage = raw.column("SELECT pageno FROM dbstat WHERE name = 'NKTB' AND pagetype = "
                                "'leaf' LIMIT 1 OFFSET 3")
                         .value(0)
                         .toLongLong();
    QVERIFY(m_itemRootPage > 0 && m_itemLeafPage > 0);
}

// A file that is no SQLite database at all is no knowledge base, not a
// damaged one: its open fails without a word, as every other failed open.
void DamagedFilesTest::otherFilesFailSilently() {
    const QString path = m_dir.filePath("文本.db");
    QVERIFY(writeBytes(path, QByteArray("这不是知识库，只是一段文字。").repeated(500)));
    DatabaseObjects database;
    RecordingStatus progress;
    QCOMPARE(openKnowledgeBase(database, path, progress).kind, OpenOutcome::Kind::Failed);
    QVERIFY(progress.messages.isEmpty());
}

void DamagedFilesTest::oddFilesFailAtOnceAsAMissingOne_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("socket") << "socket";
    QTest::newRow("directory") << "directory";
    QTest::newRow("link to /dev/null") << "/dev/null";
    QTest::newRow("link to /dev/zero") << "/dev/zero";
    QTest::newRow("link to a knowledge base") << "link";
}

// Whatever sits at the knowledge base's path, start-up returns at once: a
// FIFO, a socket, a directory or a device fails silently as a missing file
// does, without anything written beside it; a link to a knowledge base opens.
void DamagedFilesTest::oddFilesFailAtOnceAsAMissingOne() {
    QFETCH(QString, kind);
    QTemporaryDir runDirectory;
    const QString name = "怪.db";
    const QString path = runDirectory.filePath(name);
    int socket = -1;
    if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "socket")
        QVERIFY((socket = bindSocketAt(path)) >= 0);
    else if (kind == "directory")
        QVERIFY(QDir().mkdir(path));
    else if (kind.startsWith("/dev/"))
        QVERIFY(QFile::link(kind, path));
    else if (kind == "link")
        QVERIFY(writeBytes(runDirectory.filePath("真.db"), m_sound) && QFile::link("真.db", path));

    const StartupOpen open = openAtStartup(runDirectory.path(), name);
    if (socket >= 0)
        ::close(socket);
    QVERIFY2(open.returned, "the open blocked");
    QVERIFY(open.messages.isEmpty());
    if (kind == "link") {
        QVERIFY(open.opened && open.connected);
        QVERIFY(QFileInfo(path).isSymLink());
        return;
    }
    QVERIFY(!open.opened);
    QVERIFY(!open.connected);
    // Nothing was made beside it: no journal, no backup, no conversion.
    QStringList expected;
    if (kind != "missing")
        expected << name;
    QCOMPARE(
        QDir(runDirectory.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
        expected);
}

void DamagedFilesTest::damagedFileIsRefusedUntouched_data() {
    QTest::addColumn<QByteArray>("bytes");
    QByteArray page = m_sound;
    page.replace((m_itemLeafPage - 1) * pageSize + 100, 1500, QByteArray(1500, '\x5a'));
    QTest::newRow("garbage in a table page") << page;
    QTest::newRow("cut short") << m_sound.left(m_sound.size() - 3 * pageSize);
    QByteArray header = m_sound;
    header[16] = '\x03'; // no page size
    QTest::newRow("header page size") << header;
    QByteArray pointer = m_sound;
    // A child page far away.
    pointer.replace((m_itemRootPage - 1) * pageSize + 8, 4, QByteArray("\x7f\xff\xff\xff", 4));
    QTest::newRow("page number out of range") << pointer;
}

// Damage is found either at the open, which then fails, or by the check of
// the whole file, after which every write fails; the file is never written.
void DamagedFilesTest::damagedFileIsRefusedUntouched() {
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath("损坏.db");
    QVERIFY(writeBytes(path, bytes));

    DatabaseObjects database;
    RecordingStatus progress;
    const std::atomic<bool> stop = false;
    const FileCheck check = checkKnowledgeBase(path, stop);
    QCOMPARE(check.verdict, FileCheck::Verdict::Damaged);
    QVERIFY(!check.detail.isEmpty());
    const OpenOutcome outcome = openKnowledgeBase(database, path, progress);
    if (outcome.isOpen()) {
        database.connection.refuseWritesToDamagedFile(check.detail);
        QVERIFY(!addDocument(database, "0", "新文档", "", ""));
        QVERIFY(sql::isDamagedFileReport(database.connection.errorText()));
        QVERIFY(!database.connection.execute(deleteItem("1")));
        QVERIFY(!database.connection.runInTransaction(
            [&] { return database.connection.execute(moveItem("2", "0")); }));
        database.connection.close();
    } else {
        QCOMPARE(outcome.kind, OpenOutcome::Kind::Damaged);
        QVERIFY(!database.connection.isConnected());
    }
    QVERIFY(progress.messages.isEmpty());
    QVERIFY(fileBytes(path) == bytes);
    QVERIFY(!QFileInfo::exists(path + "-journal"));

    // A sound file opens on the same objects afterwards, silently.
    const QString sound = m_dir.filePath("完好.db");
    QVERIFY(writeBytes(sound, m_sound));
    QCOMPARE(openKnowledgeBase(database, sound, progress).kind, OpenOutcome::Kind::Opened);
    QVERIFY(progress.messages.isEmpty());
}

void DamagedFilesTest::seededMutationsNeverCrash() {
    QRandomGenerator random(4242);
    const QString path = m_dir.filePath("变异.db");
    int opened = 0;
    const int mutations = 400;
    for (int mutation = 0; mutation < mutations; ++mutation) {
        QByteArray bytes = m_sound;
        switch (random.bounded(4)) {
        case 0: // scattered flipped bytes
            for (int n = 1 + random.bounded(8); n > 0; --n)
                bytes[random.bounded(int(bytes.size()))] ^= char(1 + random.bounded(255));
            break;
        case 1: { // a run of random bytes
            const int at = random.bounded(int(bytes.size()));
            for (int i = at; i < std::min<int>(at + random.bounded(600), bytes.size()); ++i)
                bytes[i] = char(random.bounded(256));
            break;
        }
        case 2: // a page zeroed
            bytes.replace(random.bounded(int(bytes.size() / pageSize)) * pageSize, pageSize,
                          QByteArray(pageSize, '\0'));
            break;
        default: // header fields of the first page
            bytes[16 + random.bounded(84)] = char(random.bounded(256));
            break;
        }
        QVERIFY(writeBytes(path, bytes));
        QFile::remove(path + "-journal");
        DatabaseObjects database;
        if (!database.connection.open(path, QString()))
            continue;
        ++opened;
        exerciseStatements(database);
    }
    qInfo("%d of %d damaged files opened; the statements ran on each without a crash", opened,
          mutations);
}

QTEST_GUILESS_MAIN(DamagedFilesTest)
#include "tst_damagedfiles.moc"
