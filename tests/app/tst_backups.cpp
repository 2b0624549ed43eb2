#include "app/EditingRefusal.h"
#include "app/Settings.h"
#include "interfaces/Refusals.h"
#include "search/SearchIndexBuilder.h"
#include "store/Backup.h"
#include "tests/app/support/WindowTest.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

// The backups as the window makes them, and 文件 → 从备份恢复....
class BackupsTest : public WindowTest {
    Q_OBJECT

    MainWindow& window() { return m_shell->window(); }
    QString today() const { return QDate::currentDate().toString(Qt::ISODate); }
    QString todaysBackup() const {
        return backupFilePath(m_file->path(), m_shell->runDirectory(), QDate::currentDate());
    }
    QStringList backupFolderFiles() const {
        return QDir(backupFolder(m_shell->runDirectory())).entryList(QDir::Files | QDir::Hidden);
    }
    QStringList runDirectoryFiles() const {
        return QDir(m_shell->runDirectory()).entryList(QDir::Files);
    }
    // 文件 → 从备份恢复..., the dialog answered with index (none: closed).
    void restoreBackup(std::optional<qsizetype> index) {
        m_shell->prompts().answerBackup(index);
        window().menus().restoreBackup->trigger();
    }
    // Opens the knowledge base through 打开 and waits for its backup.
    void openAndBackUp() {
        m_window->openKnowledgeBase(m_file->path());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(todaysBackup()), 60000);
    }
    // Makes the knowledge base some tens of MB of text that compresses
    // about as well as writing does, so that its backup takes a while.
    void fillLargely() {
        QRandomGenerator random(3);
        for (int document = 0; document < 40; ++document) {
            QString body;
            for (int i = 0; i < 300000; ++i)
                body += QChar(char16_t(0x4E00 + random.bounded(0x600)));
            m_file->addDocument(0, u"大文档%1"_s.arg(document), QString(), body);
        }
    }

private slots:
    void init() {
        startRun(u"读书 笔记.db"_s);
        m_file->addDocument(0, u"备份前的文档"_s);
        showWindow();
    }

    // The chosen backup becomes a new file beside the open one, under the
    // first free name, and is opened and recorded; nothing is overwritten.
    void restoreOpensANewFileBesideTheOpenOne() {
        openAndBackUp();
        m_file->addDocument(0, u"备份后的文档"_s);
        const QString taken = m_shell->runDirectory() + u"/读书 笔记-"_s + today() + u".db"_s;
        QVERIFY(QFile(taken).open(QIODevice::NewOnly));

        restoreBackup(0);
        const QString restoredName = u"读书 笔记-"_s + today() + u" (2).db"_s;
        const auto& asked = m_shell->prompts().questions();
        QCOMPARE(asked.size(), 2); // the file dialog of 打开, then the backups
        QCOMPARE(asked[1].kind, u"backup"_s);
        QCOMPARE(asked[1].shown.size(), 1);
        QVERIFY2(asked[1].shown[0].startsWith(today() + u' '), qPrintable(asked[1].shown[0]));
        QCOMPARE(m_window->knowledgeBaseName(), restoredName);
        QCOMPARE(m_shell->settings().readText(knowledgeBaseKey, QString()), restoredName);
        QCOMPARE(m_window->childTexts(), QStringList{u"备份前的文档"_s});
        QCOMPARE(QFileInfo(taken).size(), 0);
        QCOMPARE(m_file->ids().size(), 2);
        QCOMPARE(runDirectoryFiles(),
                 QStringList({u"Setting.ini"_s, u"读书 笔记-"_s + today() + u" (2).db"_s,
                              u"读书 笔记-"_s + today() + u".db"_s, u"读书 笔记.db"_s}));
    }

    void refusedOrCancelled_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        QTest::newRow("no knowledge base open") << "closed" << notConnectedRefusal;
        QTest::newRow("editing") << "editing" << QString::fromUtf8(editingRefusalMessage);
        QTest::newRow("no backup yet") << "no backup" << u"知识库【读书 笔记.db】还没有备份"_s;
        QTest::newRow("dialog closed") << "cancelled" << QString();
    }

    // Without an open knowledge base, while editing and when the dialog is
    // closed nothing is written or opened.
    void refusedOrCancelled() {
        QFETCH(QString, state);
        QFETCH(QString, message);
        if (state == "no backup") {
            // A file in the place of the backup folder: the backup fails.
            QVERIFY(QDir().mkpath(m_shell->runDirectory() + u"/Data"_s));
            QVERIFY(QFile(backupFolder(m_shell->runDirectory())).open(QIODevice::NewOnly));
            m_window->openKnowledgeBase(m_file->path());
            QTRY_VERIFY_WITH_TIMEOUT(m_window->message().startsWith(u"备份知识库失败："_s), 60000);
        } else if (state != "closed") {
            openAndBackUp();
        }
        if (state == "editing")
            window().controls().rightPages->setCurrentIndex(1);
        window().controls().statusParts[3]->clear();
        const QStringList before = runDirectoryFiles();
        const qsizetype asked = m_shell->prompts().questions().size();

        if (state == "cancelled") {
            restoreBackup(std::nullopt);
        } else {
            window().menus().restoreBackup->trigger();
            QCOMPARE(m_shell->prompts().questions().size(), asked);
        }
        QCOMPARE(m_window->message(), message);
        QCOMPARE(runDirectoryFiles(), before);
        QCOMPARE(m_window->knowledgeBaseName(), state == "closed" ? QString() : u"读书 笔记.db"_s);
    }

    // The open returns before the backup is made, with the window not busy,
    // and the backup appears while the window's event loop turns.
    void backupIsMadeWhileTheWindowWorks() {
        fillLargely();
        m_window->openKnowledgeBase(m_file->path());
        QVERIFY(!QFileInfo::exists(todaysBackup()));
        QVERIFY(!QApplication::overrideCursor());
        int turns = 0;
        QTimer ticking;
        connect(&ticking, &QTimer::timeout, [&turns] { ++turns; });
        ticking.start(1);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(todaysBackup()), 60000);
        QVERIFY2(turns > 5, qPrintable(QString::number(turns)));
        // The backup says nothing; the search index, built once it is done,
        // may already tell its progress.
        const QString message = m_window->message();
        QVERIFY2(message == u"目录索引完毕"_s ||
                     message.startsWith(SearchIndexBuilder::progressText.left(8)) ||
                     message == SearchIndexBuilder::doneText,
                 qPrintable(message));
    }

    // Closing the window stops a backup in progress at once and leaves
    // nothing behind.
    void closingStopsTheBackup() {
        fillLargely();
        m_window->openKnowledgeBase(m_file->path());
        QElapsedTimer closing;
        closing.start();
        QVERIFY(window().close());
        QVERIFY2(closing.elapsed() < 2000, qPrintable(QString::number(closing.elapsed())));
        QCOMPARE(backupFolderFiles(), QStringList());
    }
};

QTEST_MAIN(BackupsTest)
#include "tst_backups.moc"
