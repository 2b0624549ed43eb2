#include "store/Backup.h"
#include "store/DatabaseObjects.h"
#include "store/ItemRecords.h"
#include "store/KnowledgeBase.h"
#include "store/Statements.h"
#include "support/StoreFiles.h"
#include "tests/support/RecordingViews.h"
#include "tests/support/TestKnowledgeBases.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <latch>
#include <sys/stat.h>
#include <thread>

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
    void newBackupOnlyWhenChanged_data();
    void newBackupOnlyWhenChanged();
    void rotationStaysUnderTwiceTheSize();
    void stopLeavesNothingBehind();
    void restoreWritesNewFileBesideTheKnowledgeBase();

private:
    // Opens the knowledge base and makes the day's backup of it, as every
    // open by the program does; why the backup failed, empty when it did not.
    QString openAndBackUp(DatabaseObjects& database) const {
        RecordingStatus progress;
        if (!openKnowledgeBase(database, m_path, progress).isOpen())
            return QStringLiteral("not opened");
        return backUpKnowledgeBase(m_path, m_runDirectory, QDate::currentDate());
    }
    QString todaysBackup() const {
        return backupFilePath(m_path, m_runDirectory, QDate::currentDate());
    }
    // The backup at path decompressed into a file of its own; its path.
    QString decompressed(const QString& backup) const {
        static int copies = 0;
        const QString folder = m_dir->filePath(QStringLiteral("解压%1").arg(++copies));
        QDir().mkpath(folder);
        const Restoration restored =
            restoreBackup({backup, QDate(2000, 1, 1), QDateTime(), 0, true}, folder + "/副本.db");
        return restored.failure.isEmpty() ? restored.path : restored.failure;
    }
    // Changes one document's summary: the knowledge base differs from its
    // backups, with as many rows as before.
    void changeKnowledgeBase(const QString& path) const {
        static int changes = 0;
        DatabaseObjects database;
        QVERIFY(database.connection.open(path, QString()));
        QVERIFY(
            database.connection.execute(updateKey("1", QStringLiteral("改动%1").arg(++changes))));
    }
    // Adds documents of about megabytes MB in all, so that the copy takes
    // several steps.
    void enlargeKnowledgeBase(int megabytes) const {
        DatabaseObjects database;
        QVERIFY(database.connection.open(m_path, QString()));
        for (int i = 0; i < 10 * megabytes; ++i)
            QVERIFY(addDocument(database, "0", "大文档", "",
                                QString(35000, QChar(char16_t(u'文' + i)))));
    }
    QStringList backupFiles() const {
        QStringList files =
            QDir(backupFolder(m_runDirectory)).entryList(QDir::Files | QDir::Hidden);
        files.sort();
        return files;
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
    QVERIFY(database.connection.open(m_path, QString()));
    QVERIFY(fillKnowledgeBase(database, 60));
}

void BackupTest::openMakesConsistentCopy() {
    DatabaseObjects database;
    QCOMPARE(openAndBackUp(database), QString());
    QCOMPARE(QDir(backupFolder(m_runDirectory)).entryList(QDir::Files),
             QStringList{QFileInfo(todaysBackup()).fileName()});

    const QString copyPath = decompressed(todaysBackup());
    QCOMPARE(integrityOf(copyPath), "ok");
    DatabaseObjects copy;
    QVERIFY(copy.connection.open(copyPath, QString()));
    QCOMPARE(rowsOf(copy), rowsOf(database));
    QCOMPARE(rowsOf(copy).size(), 60);
}

void BackupTest::secondOpenOfTheDayMakesNone() {
    DatabaseObjects database;
    QCOMPARE(openAndBackUp(database), QString());
    const QByteArray first = fileBytes(todaysBackup());
    QVERIFY(addDocument(database, "0", "后来的文档", "", "<p>新</p>"));
    QCOMPARE(openAndBackUp(database), QString());
    QVERIFY(fileBytes(todaysBackup()) == first);
    QCOMPARE(QDir(backupFolder(m_runDirectory)).entryList(QDir::Files).size(), 1);
}

void BackupTest::newestSevenOfEachKnowledgeBaseKept() {
    const QDir folder(backupFolder(m_runDirectory));
    QVERIFY(folder.mkpath("."));
    // Backups of other knowledge bases whose names begin alike, a file that
    // is no backup, the backups named as earlier versions named them (an
    // uncompressed one under this knowledge base's key too) and another
    // writer's copy in progress are not this rotation's to remove.
    const QDate first(2026, 12, 25);
    const QString inProgress =
        QFileInfo(backupFilePath(m_path, m_runDirectory, first.addDays(20))).fileName() +
        ".a1b2c3.part";
    const QStringList others{
        "读书 笔记本-2020-01-01.db",
        "读书-2020-01-01.db",
        "读书 笔记-旧的.db",
        "读书 笔记-2020-01-01-副本.db",
        "读书 笔记-2020-01-01.db",
        "读书 笔记-2026-12-24.db",
        QFileInfo(backupFilePath(m_path, m_runDirectory, first.addDays(-1))).completeBaseName(),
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

    for (int day = 0; day < 10; ++day) {
        changeKnowledgeBase(m_path);
        QCOMPARE(backUpKnowledgeBase(m_path, m_runDirectory, first.addDays(day)), QString());
    }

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
    const QString reason = openAndBackUp(database);
    QVERIFY(database.connection.isConnected());
    if (folderIsAFile) {
        QCOMPARE(reason, "无法创建备份文件夹【" + folder + "】");
        QCOMPARE(fileBytes(blocker), QByteArray("一个文件占着文件夹的位置"));
    } else {
        QVERIFY2(reason.startsWith("无法写入备份文件【" + todaysBackup() + "】"),
                 qPrintable(reason));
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
    const QString reason = openAndBackUp(database);
    ::umask(umask);
    QCOMPARE(reason, QString());
    QCOMPARE(modeOf(todaysBackup()), mode_t(mode));
    QCOMPARE(QDir(backupFolder(m_runDirectory)).entryList(QDir::Files),
             QStringList{QFileInfo(todaysBackup()).fileName()});
    database.connection.close();
    QCOMPARE(::chmod(QFile::encodeName(todaysBackup()).constData(), 0600), 0);
    QCOMPARE(integrityOf(decompressed(todaysBackup())), "ok");
}

// Two knowledge bases of one name in two folders each get a backup of their
// own on the same day, and each keeps its own seven.
void BackupTest::likeNamedKnowledgeBasesEachGetTheirOwn() {
    const QString otherPath = m_dir->filePath("别处/读书 笔记.db");
    QVERIFY(QDir().mkpath(m_dir->filePath("别处")));
    QVERIFY(createKnowledgeBaseFile(otherPath));
    {
        DatabaseObjects other;
        QVERIFY(other.connection.open(otherPath, QString()));
        QVERIFY(fillKnowledgeBase(other, 5));
    }
    const QDate first(2027, 3, 1);
    for (int day = 0; day < 9; ++day) {
        changeKnowledgeBase(m_path);
        changeKnowledgeBase(otherPath);
        QCOMPARE(backUpKnowledgeBase(m_path, m_runDirectory, first.addDays(day)), QString());
        QCOMPARE(backUpKnowledgeBase(otherPath, m_runDirectory, first.addDays(day)), QString());
    }
    QCOMPARE(QDir(backupFolder(m_runDirectory)).entryList(QDir::Files).size(), 14);
    for (const auto& [path, rows] : {std::pair{m_path, 60}, std::pair{otherPath, 5}}) {
        for (int day = 2; day < 9; ++day) {
            DatabaseObjects database;
            QVERIFY(database.connection.open(
                decompressed(backupFilePath(path, m_runDirectory, first.addDays(day))), QString()));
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
        changeKnowledgeBase(m_path);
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
        const QString copy = decompressed(backupFilePath(m_path, m_runDirectory, day));
        QCOMPARE(integrityOf(copy), "ok");
        DatabaseObjects database;
        QVERIFY(database.connection.open(copy, QString()));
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
        changeKnowledgeBase(m_path);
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
        const QString copy = decompressed(backupFilePath(m_path, m_runDirectory, day));
        QCOMPARE(integrityOf(copy), "ok");
        DatabaseObjects database;
        QVERIFY(database.connection.open(copy, QString()));
        QCOMPARE(rowsOf(database).size(), 60);
    }
    QCOMPARE(QDir(backupFolder(m_runDirectory)).entryList(QDir::Files | QDir::Hidden).size(), 7);
}

void BackupTest::newBackupOnlyWhenChanged_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("settled"); // the file unchanged a while before the first backup
    QTest::addColumn<bool>("backedUp");
    QTest::newRow("nothing") << "nothing" << false << false;
    QTest::newRow("nothing, settled") << "nothing" << true << false;
    QTest::newRow("an equal copy in its place") << "equal copy" << false << false;
    QTest::newRow("a document added") << "document" << false << true;
    QTest::newRow("an edit of the same size") << "same size" << false << true;
    QTest::newRow("an edit of the same size, settled") << "same size" << true << true;
}

// A backup is made only when the knowledge base differs from its newest
// backup, however little and however soon after that backup it changed.
void BackupTest::newBackupOnlyWhenChanged() {
    QFETCH(QString, change);
    QFETCH(bool, settled);
    QFETCH(bool, backedUp);
    const QDate first(2027, 1, 1);
    changeKnowledgeBase(m_path);
    if (settled) // past the time in which a file's state may hide a change
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    QCOMPARE(backUpKnowledgeBase(m_path, m_runDirectory, first), QString());
    const QByteArray firstBackup = fileBytes(backupFilePath(m_path, m_runDirectory, first));

    if (change == "equal copy") {
        const QByteArray bytes = fileBytes(m_path);
        QVERIFY(QFile::remove(m_path));
        QVERIFY(writeBytes(m_path, bytes));
    } else if (change == "document") {
        DatabaseObjects database;
        QVERIFY(database.connection.open(m_path, QString()));
        QVERIFY(addDocument(database, "0", "新的文档", "", "<p>新</p>"));
    } else if (change == "same size") {
        const qint64 size = QFileInfo(m_path).size();
        DatabaseObjects database;
        QVERIFY(database.connection.open(m_path, QString()));
        QVERIFY(database.connection.execute(updateKey("1", "同样长的改动")));
        QCOMPARE(QFileInfo(m_path).size(), size);
    }
    QCOMPARE(backUpKnowledgeBase(m_path, m_runDirectory, first.addDays(1)), QString());

    const QString second = backupFilePath(m_path, m_runDirectory, first.addDays(1));
    QCOMPARE(QFileInfo::exists(second), backedUp);
    QCOMPARE(backupFiles().size(), backedUp ? 2 : 1);
    QVERIFY(fileBytes(backupFilePath(m_path, m_runDirectory, first)) == firstBackup);
    if (backedUp) {
        DatabaseObjects original;
        DatabaseObjects copy;
        QVERIFY(original.connection.open(m_path, QString()));
        QVERIFY(copy.connection.open(decompressed(second), QString()));
        QCOMPARE(rowsOf(copy), rowsOf(original));
    }
}

// Backups of content that compresses badly: the oldest go while the
// rotation takes more than twice the knowledge base's size, and the newest
// always stays.
void BackupTest::rotationStaysUnderTwiceTheSize() {
    QRandomGenerator random(7);
    const QDate first(2027, 5, 1);
    for (int day = 0; day < 7; ++day) {
        QString text;
        for (int i = 0; i < 200000; ++i)
            text += QChar(char16_t(0x4E00 + random.bounded(0x5000)));
        DatabaseObjects database;
        QVERIFY(database.connection.open(m_path, QString()));
        QVERIFY(database.connection.execute(updateText("1", text)));
        database.connection.close();
        QCOMPARE(backUpKnowledgeBase(m_path, m_runDirectory, first.addDays(day)), QString());

        qint64 total = 0;
        for (const BackupCopy& backup : backupsOfKnowledgeBase(m_path, m_runDirectory))
            total += backup.size;
        QVERIFY2(
            total <= 2 * QFileInfo(m_path).size(),
            qPrintable(QStringLiteral("%1 > 2 × %2").arg(total).arg(QFileInfo(m_path).size())));
        QVERIFY(QFileInfo::exists(backupFilePath(m_path, m_runDirectory, first.addDays(day))));
    }
    // Each backup takes more than half of the knowledge base's size: fewer
    // than seven stay, the newest.
    const QList<BackupCopy> kept = backupsOfKnowledgeBase(m_path, m_runDirectory);
    QVERIFY(kept.size() >= 1 && kept.size() < 7);
    for (int i = 0; i < kept.size(); ++i)
        QCOMPARE(kept[i].day, first.addDays(6 - i));
}

// A backup stopped at any of its steps (copying, hashing or compressing)
// says so and leaves nothing in the backup folder; the one not stopped makes
// the backup.
void BackupTest::stopLeavesNothingBehind() {
    enlargeKnowledgeBase(4);
    const QDate day(2027, 9, 1);
    int steps = 0;
    QCOMPARE(backUpKnowledgeBase(m_path, m_runDirectory, day, [&] { return ++steps < 0; }),
             QString());
    QVERIFY2(steps > 6, qPrintable(QString::number(steps)));
    QVERIFY(QFile::remove(backupFilePath(m_path, m_runDirectory, day)));

    for (int stopAt = 1; stopAt <= steps; ++stopAt) {
        int asked = 0;
        const QString reason =
            backUpKnowledgeBase(m_path, m_runDirectory, day, [&] { return ++asked >= stopAt; });
        QCOMPARE(reason, backupStoppedReason);
        QCOMPARE(asked, stopAt);
        QCOMPARE(backupFiles(), QStringList());
    }
    QCOMPARE(backUpKnowledgeBase(m_path, m_runDirectory, day, [] { return false; }), QString());
    QCOMPARE(backupFiles(),
             QStringList{QFileInfo(backupFilePath(m_path, m_runDirectory, day)).fileName()});
}

// The backups of a knowledge base are listed newest first, those of earlier
// versions under its key included; restoring one writes a new file beside
// the knowledge base, never over an existing one, and a damaged backup
// writes nothing.
void BackupTest::restoreWritesNewFileBesideTheKnowledgeBase() {
    const QDate first(2026, 12, 10);
    for (int day = 0; day < 2; ++day) {
        changeKnowledgeBase(m_path);
        QCOMPARE(backUpKnowledgeBase(m_path, m_runDirectory, first.addDays(day)), QString());
    }
    DatabaseObjects original;
    QVERIFY(original.connection.open(m_path, QString()));
    const QStringList rows = rowsOf(original);
    // An earlier version's uncompressed backup, and another knowledge base's.
    const QString earlier =
        QFileInfo(backupFilePath(m_path, m_runDirectory, first.addDays(-1))).completeBaseName();
    QVERIFY(QFile::copy(decompressed(backupFilePath(m_path, m_runDirectory, first)),
                        backupFolder(m_runDirectory) + "/" + earlier));
    QVERIFY(writeBytes(backupFolder(m_runDirectory) + "/读书-1a2b3c4d-2026-12-20.db.zst", "别的"));

    const QList<BackupCopy> backups = backupsOfKnowledgeBase(m_path, m_runDirectory);
    QCOMPARE(backups.size(), 3);
    QCOMPARE(backups[0].day, first.addDays(1));
    QCOMPARE(backups[1].day, first);
    QCOMPARE(backups[2].day, first.addDays(-1));
    QCOMPARE(backups[2].compressed, false);
    QCOMPARE(backups[0].size, QFileInfo(backups[0].path).size());

    // The file of the backup's name is there already, and a dangling link
    // at the next.
    const QString taken = m_runDirectory + "/读书 笔记-2026-12-11.db";
    QVERIFY(writeBytes(taken, "用户的文件"));
    QVERIFY(
        QFile::link(m_runDirectory + "/不存在", m_runDirectory + "/读书 笔记-2026-12-11 (2).db"));
    const QStringList expected{m_runDirectory + "/读书 笔记-2026-12-11 (3).db",
                               m_runDirectory + "/读书 笔记-2026-12-11 (4).db",
                               m_runDirectory + "/读书 笔记-2026-12-09.db"};
    for (const QString& path : expected) {
        const BackupCopy& backup = path.contains("12-09") ? backups[2] : backups[0];
        const Restoration restored = restoreBackup(backup, m_path);
        QCOMPARE(restored.failure, QString());
        QCOMPARE(restored.path, path);
        QCOMPARE(integrityOf(path), "ok");
        DatabaseObjects copy;
        QVERIFY(copy.connection.open(path, QString()));
        QCOMPARE(rowsOf(copy).size(), rows.size());
    }
    QCOMPARE(fileBytes(taken), QByteArray("用户的文件"));
    QVERIFY(!QFileInfo::exists(m_runDirectory + "/不存在"));

    // A cut-off backup, and a damaged one.
    const QStringList before =
        QDir(m_runDirectory).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);
    const QByteArray whole = fileBytes(backups[1].path);
    for (const QByteArray& broken :
         {whole.left(whole.size() / 2), whole.left(200) + QByteArray(whole.size() - 200, 'x')}) {
        QVERIFY(QFile::remove(backups[1].path));
        QVERIFY(writeBytes(backups[1].path, broken));
        const Restoration restored = restoreBackup(backups[1], m_path);
        QVERIFY2(!restored.failure.isEmpty(), qPrintable(restored.path));
        QCOMPARE(restored.path, QString());
        QCOMPARE(QDir(m_runDirectory).entryList(QDir::AllEntries | QDir::System | QDir::Hidden),
                 before);
    }
}

QTEST_GUILESS_MAIN(BackupTest)
#include "tst_backup.moc"
