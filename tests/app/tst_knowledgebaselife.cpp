/*
 * Tests KnowledgeBaseLife without a window: creating a knowledge base in the run directory,
 * opening a file, and reopening the last recorded one at start-up. Each test gets a fresh
 * temporary directory whose 岚笺 运行目录 subfolder serves as the run directory, plus a Life bundle that
 * wires the context, scripted prompts and a recording view to one KnowledgeBaseLife. The view
 * keeps the status messages, and for each knowledgeBaseChanged that reports an open outcome it
 * keeps the file name and counts one index. Tests compare the view's record with the file system,
 * including the directories around the run directory. They damage files with byte edits or direct
 * sqlite3 calls.
 */
#include "app/ApplicationContext.h"
#include "app/KnowledgeBaseLife.h"
#include "store/Backup.h"
#include "store/ItemRecords.h"
#include "store/Statements.h"
#include "tests/support/RecordingViews.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestKnowledgeBases.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

namespace {

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    // A sentinel is returned on failure so a compare against real contents fails visibly instead
    // of matching an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // NewOnly fails if the path already exists, so the helper never overwrites; true only when
    // every byte was written.
    return file.open(QIODevice::NewOnly) && file.write(bytes) == bytes.size();
}

// What the window shows of the knowledge base's life: the messages, and the
// file name shown and the catalogue indexed after each open.
class RecordingKnowledgeBaseView : public RecordingStatus {
public:
    void follow(KnowledgeBaseLife& life) {
        // The connection has life as its context object, so it ends with life.
        QObject::connect(&life, &KnowledgeBaseLife::knowledgeBaseChanged, &life,
                         [this](const OpenOutcome& outcome) {
                             // Failed opens and closes are ignored, so after a refused open names
                             // stays empty and indexCount stays 0.
                             if (!outcome.isOpen())
                                 return;
                             names << fileNameOf(outcome.path);
                             ++indexCount;
                         });
    }
    // True only when nothing at all was shown: no message, no name and no index.
    bool untouched() const { return messages.isEmpty() && names.isEmpty() && indexCount == 0; }

    QStringList names;
    int indexCount = 0;
};

// The life of the knowledge base in a run directory of its own, as the
// window follows it.
struct Life {
    // The view is connected in the body, after every member is built.
    explicit Life(const QString& runDirectory) : context(runDirectory) { view.follow(life); }

    ApplicationContext context;
    ScriptedPrompts prompts;
    RecordingKnowledgeBaseView view;
    // Declared last because its initializer takes the three members above, and members are built
    // in declaration order.
    KnowledgeBaseLife life{context, prompts, view};
};

} // namespace

class KnowledgeBaseTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fileNameOfPath_data();
    void fileNameOfPath();
    void createsWithNameAsGiven_data();
    void createsWithNameAsGiven();
    void blankNameDoesNothing_data();
    void blankNameDoesNothing();
    void existingPathIsLeftAlone_data();
    void existingPathIsLeftAlone();
    void illegalNameCreatesNothing_data();
    void illegalNameCreatesNothing();
    void failedWriteLeavesNoFile();
    void freshKnowledgeBaseIsEmptyAndStartsAtOne();
    void openShowsNameAndIndexesOnce();
    void unopenableFileClosesAndShowsNothing_data();
    void unopenableFileClosesAndShowsNothing();
    void openTellsWhatBecameOfTheFile_data();
    void openTellsWhatBecameOfTheFile();

private:
    // A knowledge base with one item, opened; its path.
    QString openSampleKnowledgeBase();

    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_runDirectory;
    RecordingKnowledgeBaseView& view() { return m_life->view; }
    DatabaseObjects& database() { return m_life->context.database(); }

    // Reset before m_temp in cleanup so the knowledge base closes before its temporary directory
    // is removed.
    std::unique_ptr<Life> m_life;
};

void KnowledgeBaseTest::init() {
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    // The run directory name holds a space and Chinese characters so every path built from it
    // exercises both.
    m_runDirectory = m_temp->filePath(QStringLiteral("岚笺 运行目录"));
    QVERIFY(QDir().mkpath(m_runDirectory));
    m_life = std::make_unique<Life>(m_runDirectory);
}

void KnowledgeBaseTest::cleanup() {
    m_life.reset();
    m_temp.reset();
}

QString KnowledgeBaseTest::openSampleKnowledgeBase() {
    // The sample lives outside the run directory, in the temporary directory itself.
    const QString path = m_temp->filePath(QStringLiteral("已开.db"));
    RecordingStatus progress;
    // Opened through the free function rather than through life, so the followed view records
    // nothing of it. Returns an empty path if any step fails, and its one document becomes ID 1.
    if (!createKnowledgeBaseFile(path) || !openKnowledgeBase(database(), path, progress).isOpen() ||
        !addDocument(database(), "0", "已开的文档", "", ""))
        return QString();
    return path;
}

void KnowledgeBaseTest::fileNameOfPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fileName");
    // Only '/' separates parts: a trailing separator leaves an empty name, and a path written with
    // backslashes comes back whole.
    QTest::newRow("full path") << "/home/用户/知识库/笔记.db"
                               << "笔记.db";
    QTest::newRow("name only") << "笔记.db"
                               << "笔记.db";
    QTest::newRow("trailing separator") << "/home/知识库/"
                                        << "";
    QTest::newRow("backslashes are no separators") << "C:\\岚笺\\a.db"
                                                   << "C:\\岚笺\\a.db";
    QTest::newRow("empty") << ""
                           << "";
}

void KnowledgeBaseTest::fileNameOfPath() {
    QFETCH(QString, path);
    QFETCH(QString, fileName);
    QCOMPARE(fileNameOf(path), fileName);
}

void KnowledgeBaseTest::createsWithNameAsGiven_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("pre-filled name") << "新建 知识库";
    QTest::newRow("outer blanks kept") << "　 读书 笔记 ";
    // If * were expanded as a pattern it would match 其它.db; it must make a file literally named
    // *.db.
    QTest::newRow("wildcards are plain characters") << "*";
    QTest::newRow("dots inside") << "a..b";
}

void KnowledgeBaseTest::createsWithNameAsGiven() {
    QFETCH(QString, name);
    // An existing file that a wildcard would match must not count as the name.
    QVERIFY(writeFile(m_runDirectory + "/其它.db", "x"));

    QVERIFY(m_life->life.create(name));
    const QString fileName = name + ".db";
    QVERIFY(QFileInfo(m_runDirectory + '/' + fileName).isFile());
    QVERIFY(database().connection.isConnected());
    QCOMPARE(view().names, QStringList{fileName});
    QCOMPARE(view().indexCount, 1);
    QCOMPARE(view().messages, QStringList{});
    // Exactly two files, 其它.db and the new one; create leaves nothing else behind.
    QCOMPARE(QDir(m_runDirectory).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 2);
}

void KnowledgeBaseTest::blankNameDoesNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("empty (cancelled)") << "";
    QTest::newRow("half-width blanks") << "   ";
    QTest::newRow("full-width blanks") << "　　";
    QTest::newRow("mixed blanks") << " 　 ";
}

void KnowledgeBaseTest::blankNameDoesNothing() {
    QFETCH(QString, name);
    QVERIFY(!m_life->life.create(name));
    QVERIFY(view().untouched());
    // Nothing is created, not even a temporary file.
    QVERIFY(QDir(m_runDirectory).isEmpty());
}

void KnowledgeBaseTest::existingPathIsLeftAlone_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("file") << "file";
    QTest::newRow("directory") << "directory";
    QTest::newRow("dangling link") << "link";
}

void KnowledgeBaseTest::existingPathIsLeftAlone() {
    QFETCH(QString, kind);
    const QString openPath = openSampleKnowledgeBase();
    QVERIFY(!openPath.isEmpty());
    const QByteArray openBytes = contentsOf(openPath);

    const QString path = m_runDirectory + "/旧 知识库.db";
    if (kind == "file")
        QVERIFY(writeFile(path, "用户的文件，不能动"));
    else if (kind == "directory")
        QVERIFY(QDir().mkdir(path));
    else
        QVERIFY(QFile::link(m_runDirectory + "/不存在", path));

    QVERIFY(!m_life->life.create("旧 知识库"));
    QCOMPARE(view().messages, QStringList{"知识库【旧 知识库.db】已存在，创建失败！"});
    QVERIFY(view().names.isEmpty());
    QCOMPARE(view().indexCount, 0);
    if (kind == "file")
        QCOMPARE(contentsOf(path), QByteArray("用户的文件，不能动"));
    // Create did not write through the dangling link to make its target.
    QVERIFY(!QFileInfo::exists(m_runDirectory + "/不存在"));

    // The open knowledge base stays open and unchanged.
    QVERIFY(database().connection.isConnected());
    QCOMPARE(contentsOf(openPath), openBytes);
    // Item 1 is the sample's document, so reading it shows the same base is still the one in use.
    database().primaryRecordSet.open(selectItemById("1"));
    QCOMPARE(database().primaryRecordSet.readText("NTitle"), QStringLiteral("已开的文档"));
}

void KnowledgeBaseTest::illegalNameCreatesNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("slash") << "子目录/笔记";
    QTest::newRow("leading slash") << "/tmp/笔记";
    QTest::newRow("parent") << "../笔记";
    QTest::newRow("backslash") << "a\\b";
    QTest::newRow("dot") << ".";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("NUL") << QString("a") + QChar(0) + "b";
}

void KnowledgeBaseTest::illegalNameCreatesNothing() {
    QFETCH(QString, name);
    // 子目录 exists, so 子目录/笔记 would have a real place to land; the refusal must come from the name.
    QVERIFY(QDir().mkdir(m_runDirectory + "/子目录"));
    // The parent of the run directory is listed so that ../笔记 escaping into it would be caught.
    const QStringList outsideBefore = QDir(m_temp->path()).entryList(QDir::AllEntries);

    QVERIFY(!m_life->life.create(name));
    QCOMPARE(view().messages,
             QStringList{"知识库【" + name + ".db】创建失败！请检查文件名是否非法"});
    QVERIFY(view().names.isEmpty());
    QCOMPARE(QDir(m_runDirectory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"子目录"});
    QVERIFY(QDir(m_runDirectory + "/子目录").isEmpty());
    QCOMPARE(QDir(m_temp->path()).entryList(QDir::AllEntries), outsideBefore);
    QVERIFY(!QFileInfo::exists("/tmp/笔记.db"));
}

void KnowledgeBaseTest::failedWriteLeavesNoFile() {
    // A run directory that is gone, and a name longer than a file name may be.
    const QString missing = m_temp->filePath("不在了");
    // A Life whose run directory does not exist; create must fail rather than make the directory.
    Life elsewhere(missing);
    QVERIFY(!elsewhere.life.create("笔记"));
    QCOMPARE(elsewhere.view.messages,
             QStringList{"知识库【笔记.db】创建失败！请检查文件名是否非法"});
    QVERIFY(!QFileInfo::exists(missing));

    // 300 characters, longer than a file name may be; the failure gives the same message as an
    // illegal name.
    const QString tooLong(300, QChar(u'长'));
    QVERIFY(!m_life->life.create(tooLong));
    QCOMPARE(view().messages,
             QStringList{"知识库【" + tooLong + ".db】创建失败！请检查文件名是否非法"});
    QVERIFY(view().names.isEmpty());
    QVERIFY(QDir(m_runDirectory).isEmpty());
}

void KnowledgeBaseTest::freshKnowledgeBaseIsEmptyAndStartsAtOne() {
    QVERIFY(m_life->life.create("新建 知识库"));
    RecordSet& rows = database().primaryRecordSet;
    rows.open(QStringLiteral("Select * From NKTB"));
    // A fresh file has the item table but no rows, at any level.
    QCOMPARE(rows.recordCount(), 0);
    rows.open(selectTopLevel());
    QCOMPARE(rows.recordCount(), 0);

    QVERIFY(addDocument(database(), "0", "第一篇", "", ""));
    rows.open(selectTopLevel());
    QCOMPARE(rows.recordCount(), 1);
    // The first item added to the fresh base gets ID 1.
    QCOMPARE(rows.readInteger("ID"), 1);

    // The new file is a knowledge base of this program, found again at start-up.
    m_life->context.settings().writeText(knowledgeBaseKey, "新建 知识库.db");
    // Replacing Life destroys the old bundle, closing the base, and the new one reads the setting
    // written just before.
    m_life = std::make_unique<Life>(m_runDirectory);
    m_life->life.openLastKnowledgeBase();
    QVERIFY(database().connection.isConnected());
    QCOMPARE(view().names, QStringList{"新建 知识库.db"});
    database().primaryRecordSet.open(selectItemById("1"));
    QCOMPARE(database().primaryRecordSet.readText("NTitle"), QStringLiteral("第一篇"));
}

void KnowledgeBaseTest::openShowsNameAndIndexesOnce() {
    const QString path = m_runDirectory + "/笔记 本.db";
    QVERIFY(writeEmptyKnowledgeBaseFile(path));

    QVERIFY(m_life->life.open(path).isOpen());
    QVERIFY(database().connection.isConnected());
    QCOMPARE(view().names, QStringList{"笔记 本.db"});
    QCOMPARE(view().indexCount, 1);
    QVERIFY(view().messages.isEmpty());
    // Both record sets run on the connection.
    QVERIFY(database().connection.execute(createItemTable()));
    database().primaryRecordSet.open(selectTopLevel());
    QCOMPARE(database().primaryRecordSet.recordCount(), 0);
    // On an empty table the next item ID is "1".
    QCOMPARE(nextItemId(database().secondaryRecordSet), QStringLiteral("1"));
    database().secondaryRecordSet.open(selectLastId());
    QCOMPARE(database().secondaryRecordSet.recordCount(), 0);
}

void KnowledgeBaseTest::unopenableFileClosesAndShowsNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("text file") << "text";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("directory") << "directory";
    QTest::newRow("broken old file") << "jet";
    // openLastKnowledgeBase is called with no knowledge base recorded in the settings.
    QTest::newRow("start-up without a setting") << "no setting";
}

void KnowledgeBaseTest::unopenableFileClosesAndShowsNothing() {
    QFETCH(QString, kind);
    // A base is opened first, so each case checks that a failed open also closes what was open.
    QVERIFY(!openSampleKnowledgeBase().isEmpty());

    const QString path = m_runDirectory + "/坏.db";
    if (kind == "text")
        QVERIFY(writeFile(path, "这不是数据库"));
    else if (kind == "empty")
        QVERIFY(writeFile(path, ""));
    else if (kind == "directory")
        QVERIFY(QDir().mkdir(path));
    else if (kind == "jet")
        QVERIFY(writeFile(path, QByteArray(4, '\0') + "Standard Jet DB" + QByteArray(100, '\x7f')));

    if (kind == "no setting")
        m_life->life.openLastKnowledgeBase();
    else
        QVERIFY(!m_life->life.open(path).isOpen());
    QVERIFY(!database().connection.isConnected());
    QVERIFY(view().names.isEmpty());
    QCOMPARE(view().indexCount, 0);
    if (kind != "jet") // the importer may say why it could not read the old file
        QVERIFY(view().messages.isEmpty());
    if (kind == "missing")
        QVERIFY(!QFileInfo::exists(path));
}

void KnowledgeBaseTest::openTellsWhatBecameOfTheFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("message"); // the last one; %1 is the backup folder
    QTest::newRow("damaged header")
        << "damaged header" << false << "知识库【笔记.db】已损坏，无法打开";
    QTest::newRow("damaged rows") << "damaged rows" << true
                                  << "知识库【笔记.db】已损坏，为免损失已停止写入";
    QTest::newRow("another program's triggers")
        << "triggers" << true << "此知识库带有外来的触发器，已以只读方式打开";
    QTest::newRow("backup fails") << "backup" << true << "备份知识库失败：无法创建备份文件夹【%1】";
}

// A file whose damage shows at once is refused with a message; damage found
// by the background check of the whole file stops every write, with a
// message; a file with another program's triggers opens for reading only
// and says so; a failed backup is reported and the open stands.
void KnowledgeBaseTest::openTellsWhatBecameOfTheFile() {
    QFETCH(QString, kind);
    QFETCH(bool, opened);
    QFETCH(QString, message);
    const QString path = m_runDirectory + "/笔记.db";
    QVERIFY(createKnowledgeBaseFile(path));
    {
        // A separate connection, scoped so it closes before life opens the file.
        DatabaseObjects filling;
        QVERIFY(filling.connection.open(path, QString()));
        // 100 documents of 500 characters make the file span many pages, so the byte edits below
        // hit row pages and not only the header.
        for (int i = 0; i < 100; ++i)
            QVERIFY(addDocument(filling, "0", "文档", "", QString(500, u'文')));
    }
    if (kind == "damaged header") {
        QFile file(path);
        // Bytes 16 and 17 of an SQLite header hold the page size, high byte first. With 4096-byte
        // pages (0x1000) the field becomes 0x0300 = 768, not a power of two, so the header is
        // rejected at open.
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(16) && file.write("\x03", 1) == 1);
    } else if (kind == "damaged rows") {
        // Garbage in a page of rows near the end of the file.
        QFile file(path);
        // With 4096-byte pages this lands 100 bytes into the third page from the end, and the 1500
        // bytes written stay within that page (100 + 1500 < 4096).
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(file.size() - 3 * 4096 + 100));
        QVERIFY(file.write(QByteArray(1500, '\x5a')) == 1500);
    } else if (kind == "triggers") {
        sqlite3* handle = nullptr;
        // The trigger is added through sqlite3 directly, not through the program, as another
        // program would add it.
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &handle), SQLITE_OK);
        QCOMPARE(sqlite3_exec(handle,
                              "CREATE TRIGGER theirs AFTER INSERT ON NKTB BEGIN "
                              "SELECT 1; END;",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(handle);
    } else {
        // A file in the place of the backup folder.
        QVERIFY(QDir().mkpath(m_runDirectory + "/Data"));
        QVERIFY(writeFile(backupFolder(m_runDirectory), "占位"));
    }

    QCOMPARE(m_life->life.open(path).isOpen(), opened);
    // Waits up to 60 seconds for the background work after open, so the last message and busyDepth
    // are final.
    QTRY_VERIFY_WITH_TIMEOUT(!m_life->life.isBusyInBackground(), 60000);
    QCOMPARE(database().connection.isConnected(), opened);
    QCOMPARE(view().names, opened ? QStringList{"笔记.db"} : QStringList());
    // %1 is replaced with the real backup folder path before comparing; only the backup row uses
    // it.
    QCOMPARE(view().last(), message.replace("%1", backupFolder(m_runDirectory)));
    // Every busy indication was ended, including those from background work.
    QCOMPARE(view().busyDepth, 0);
    if (opened)
        QCOMPARE(addDocument(database(), "0", "又一篇", "", ""), kind == "backup");
}

QTEST_GUILESS_MAIN(KnowledgeBaseTest)
#include "tst_knowledgebaselife.moc"
