#include "store/Backup.h"
#include "store/DatabaseObjects.h"
#include "store/ItemRecords.h"
#include "store/KnowledgeBase.h"
#include "support/StoreFiles.h"
#include "tests/support/RecordingViews.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <latch>
#include <sys/stat.h>

class BackupTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void openMakesConsistentCopy();
    void secondOpenOfTheDayMakesNone();
    void newestSevenOfEachKnowledgeBaseKept();
    void failedBackupIsReportedAndOpenStands_data();
    void failedBackupIsReportedAndOpenStands();
    void copiesArePrivateAsTheKnowledgeBase_data();
    void copiesArePrivateAsTheKnowledgeBase();
    void likeNamedKnowledgeBasesEachGetTheirOwn();
    void racingWritersAllSucceedWithOneSoundCopy();
    void racingInstancesAllSucceedWithOneSoundCopy();

private:
    QString todaysBackup() const {
        return backupFilePath(m_path, m_runDirectory, QDate::currentDate());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_runDirectory;
    QString m_path;
};

void BackupTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_runDirectory = m_dir->filePath("运行目录");
    QVERIFY(QDir().mkpath(m_runDirectory));
    m_path = m_runDirectory + "/读书 笔记.db";
    QVERIFY(createKnowledgeBaseFile(m_path));
    DatabaseObjects database;
    QVERIFY(openDatabase(database, m_path));
    QVERIFY(fillKnowledgeBase(database, 60));
}

void BackupTest::openMakesConsistentCopy() {
    DatabaseObjects database;
    RecordingKnowledgeBaseView view;
    QVERIFY(openKnowledgeBase(database, m_path, view, m_runDirectory));
    QVERIFY(view.messages.isEmpty());
    QCOMPARE(QDir(backupFolder(m_runDirectory)).entryList(QDir::Files),
             QStringList{QFileInfo(todaysBackup()).fileName()});

    QCOMPARE(integrityOf(todaysBackup()), "ok");
    DatabaseObjects copy;
    QVERIFY(openDatabase(copy, todaysBackup()));
    QCOMPARE(rowsOf(copy), rowsOf(database));
    QCOMPARE(rowsOf(copy).size(), 60);
}

void BackupTest::secondOpenOfTheDayMakesNone() {
    DatabaseObjects database;
    RecordingKnowledgeBaseView view;
    QVERIFY(openKnowledgeBase(database, m_path, view, m_runDirectory));
    const QByteArray first = fileBytes(todaysBackup());
    QVERIFY(addDocument(database, "0", "后来的文档", "", "<p>新</p>"));
    QVERIFY(openKnowledgeBase(database, m_path, view, m_runDirectory));
    QVERIFY(fileBytes(todaysBackup()) == first);
    QCOMPARE(QDir(backupFolder(m_runDirectory)).entryList(QDir::Files).size(), 1);
}

void BackupTest::newestSevenOfEachKnowledgeBaseKept() {
    const QDir folder(backupFolder(m_runDirectory));
    QVERIFY(folder.mkpath("."));
    // Backups of other knowledge bases whose names begin alike, a file that
    // is no backup, the backups named as earlier versions named them and
    // another writer's copy in progress are not this rotation's to remove.
    const QDate first(2026, 12, 25);
    const QString inProgress =
        QFileInfo(backupFilePath(m_path, m_runDirectory, first.addDays(20))).fileName() +
        ".a1b2c3.part";
    const QStringList others{"读书 笔记本-2020-01-01.db",
                             "读书-2020-01-01.db",
                             "读书 笔记-旧的.db",
                             "读书 笔记-2020-01-01-副本.db",
                             "读书 笔记-2020-01-01.db",
                             "读书 笔记-2026-12-24.db",
                             inProgress};
    for (const QString& other : others)
        QVERIFY(writeBytes(folder.filePath(other), "别人的"));
    // What a writer that died left behind goes once it is a day old.
    const QString abandoned =
        QFileInfo(backupFilePath(m_path, m_runDirectory, first)).fileName() + ".d4e5f6.part";
    for (const QString& name : {abandoned, abandoned + "-journal"}) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-2),
                                 QFileDevice::FileModificationTime));
    }

    for (int day = 0; day < 10; ++day)
        QCOMPARE(backUpKnowledgeBase(m_path, m_runDirectory, first.addDays(day)), QString());

    QStringList expected = others;
    for (int day = 3; day < 10; ++day)
        expected
            << QFileInfo(backupFilePath(m_path, m_runDirectory, first.addDays(day))).fileName();
    QStringList kept = folder.entryList(QDir::Files);
    kept.sort();
    expected.sort();
    QCOMPARE(kept, expected);
}

void BackupTest::failedBackupIsReportedAndOpenStands_data() {
    QTest::addColumn<bool>("folderIsAFile");
    QTest::newRow("a file where the folder must be") << true;
    QTest::newRow("the copy cannot be written") << false;
}

void BackupTest::failedBackupIsReportedAndOpenStands() {
    QFETCH(bool, folderIsAFile);
    const QString folder = backupFolder(m_runDirectory);
    // A folder in the place of the day's backup stops the copy.
    const QString blocker = folderIsAFile ? folder : todaysBackup();
    if (folderIsAFile) {
        QVERIFY(QDir().mkpath(m_runDirectory + "/Data"));
        QVERIFY(writeBytes(blocker, "一个文件占着文件夹的位置"));
    } else {
        QVERIFY(QDir().mkpath(blocker + "/里面"));
    }

    DatabaseObjects database;
    RecordingKnowledgeBaseView view;
    QVERIFY(openKnowledgeBase(database, m_path, view, m_runDirectory));
    QVERIFY(database.connection.isConnected());
    QCOMPARE(view.messages.size(), 1);
    if (folderIsAFile) {
        QCOMPARE(view.messages.first(), "备份知识库失败：无法创建备份文件夹【" + folder + "】");
        QCOMPARE(fileBytes(blocker), QByteArray("一个文件占着文件夹的位置"));
    } else {
        QVERIFY2(view.messages.first().startsWith("备份知识库失败：无法写入备份文件【" +
                                                  todaysBackup() + "】"),
                 qPrintable(view.messages.first()));
        QVERIFY(QFileInfo(blocker + "/里面").isDir());
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
    QCOMPARE(rowsOf(database).size(), 60);
}

namespace {

// The permission bits of the file at path, links followed.
mode_t modeOf(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777
                                                                     : mode_t(-1);
}

} // namespace

void BackupTest::copiesArePrivateAsTheKnowledgeBase_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("owner only") << 0600;
    QTest::newRow("group may read") << 0640;
    QTest::newRow("read-only") << 0400;
}

// The copy is as private as its knowledge base whatever the umask is, and
// the copy of an earlier day keeps the mode it was given.
void BackupTest::copiesArePrivateAsTheKnowledgeBase() {
    QFETCH(int, mode);
    QCOMPARE(::chmod(QFile::encodeName(m_path).constData(), mode_t(mode)), 0);
    const mode_t umask = ::umask(0);
    DatabaseObjects database;
    RecordingKnowledgeBaseView view;
    const bool opened = openKnowledgeBase(database, m_path, view, m_runDirectory);
    ::umask(umask);
    QVERIFY(opened);
    QVERIFY(view.messages.isEmpty());
    QCOMPARE(modeOf(todaysBackup()), mode_t(mode));
    QCOMPARE(QDir(backupFolder(m_runDirectory)).entryList(QDir::Files),
             QStringList{QFileInfo(todaysBackup()).fileName()});
    database.connection.close();
    QCOMPARE(::chmod(QFile::encodeName(todaysBackup()).constData(), 0600), 0);
    QCOMPARE(integrityOf(todaysBackup()), "ok");
}

// Two knowledge bases of one name in two folders each get a backup of their
// own on the same day, and each keeps its own seven.
void BackupTest::likeNamedKnowledgeBasesEachGetTheirOwn() {
    const QString otherPath = m_dir->filePath("别处/读书 笔记.db");
    QVERIFY(QDir().mkpath(m_dir->filePath("别处")));
    QVERIFY(createKnowledgeBaseFile(otherPath));
    {
        DatabaseObjects other;
        QVERIFY(openDatabase(other, otherPath));
        QVERIFY(fillKnowledgeBase(other, 5));
    }
    const QDate first(2027, 3, 1);
    for (int day = 0; day < 9; ++day) {
        QCOMPARE(backUpKnowledgeBase(m_path, m_runDirectory, first.addDays(day)), QString());
        QCOMPARE(backUpKnowledgeBase(otherPath, m_runDirectory, first.addDays(day)), QString());
    }
    QCOMPARE(QDir(backupFolder(m_runDirectory)).entryList(QDir::Files).size(), 14);
    for (const auto& [path, rows] : {std::pair{m_path, 60}, std::pair{otherPath, 5}}) {
        for (int day = 2; day < 9; ++day) {
            DatabaseObjects database;
            QVERIFY(
                openDatabase(database, backupFilePath(path, m_runDirectory, first.addDays(day))));
            QCOMPARE(rowsOf(database).size(), rows);
        }
    }
}

// Two writers backing up at once (two instances starting together) both
// succeed and leave one sound copy and nothing else.
void BackupTest::racingWritersAllSucceedWithOneSoundCopy() {
    const QDate first(2028, 6, 1);
    constexpr int writers = 3;
    for (int round = 0; round < 20; ++round) {
        const QDate day = first.addDays(round);
        std::latch start(writers);
        std::vector<std::future<QString>> results;
        results.reserve(writers);
        for (int writer = 0; writer < writers; ++writer)
            results.push_back(std::async(std::launch::async, [&] {
                start.arrive_and_wait();
                return backUpKnowledgeBase(m_path, m_runDirectory, day);
            }));
        for (auto& result : results)
            QCOMPARE(result.get(), QString());
        const QString copy = backupFilePath(m_path, m_runDirectory, day);
        QCOMPARE(integrityOf(copy), "ok");
        DatabaseObjects database;
        QVERIFY(openDatabase(database, copy));
        QCOMPARE(rowsOf(database).size(), 60);
    }
    QStringList expected;
    for (int round = 13; round < 20; ++round)
        expected
            << QFileInfo(backupFilePath(m_path, m_runDirectory, first.addDays(round))).fileName();
    QStringList kept = QDir(backupFolder(m_runDirectory)).entryList(QDir::Files | QDir::Hidden);
    kept.sort();
    QCOMPARE(kept, expected);
}

// The same with two processes, as two instances starting together.
void BackupTest::racingInstancesAllSucceedWithOneSoundCopy() {
    const QString worker = QStringLiteral(LANJIAN_STORE_WORKER);
    QVERIFY2(QFileInfo(worker).isExecutable(), qPrintable(worker));
    const QDate first(2029, 9, 1);
    for (int round = 0; round < 20; ++round) {
        const QDate day = first.addDays(round);
        std::vector<std::unique_ptr<QProcess>> instances;
        for (int instance = 0; instance < 2; ++instance) {
            instances.push_back(std::make_unique<QProcess>());
            instances.back()->start(worker,
                                    {"backup", m_path, m_runDirectory, day.toString(Qt::ISODate)});
        }
        for (const auto& instance : instances)
            instance->waitForFinished(120000);
        for (const auto& instance : instances) {
            QCOMPARE(instance->state(), QProcess::NotRunning);
            QVERIFY2(instance->exitStatus() == QProcess::NormalExit && instance->exitCode() == 0,
                     instance->readAllStandardError().constData());
        }
        const QString copy = backupFilePath(m_path, m_runDirectory, day);
        QCOMPARE(integrityOf(copy), "ok");
        DatabaseObjects database;
        QVERIFY(openDatabase(database, copy));
        QCOMPARE(rowsOf(database).size(), 60);
    }
    QCOMPARE(QDir(backupFolder(m_runDirectory)).entryList(QDir::Files | QDir::Hidden).size(), 7);
}

QTEST_GUILESS_MAIN(BackupTest)
#include "tst_backup.moc"
