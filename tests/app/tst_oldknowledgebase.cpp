/*
 * Checks that a knowledge base in the old format, from the jet4/sample.db fixture, is converted in
 * place whether it is named in the settings at start-up or chosen through the open command. Each
 * test builds a fresh ShellFixture, writes the sample bytes to a path and then drives the window.
 * It checks the connection, the status bar parts, the top-level tree titles, the files left on
 * disk and the saved setting. The failure case writes a cut-short copy and expects no connection,
 * a failure message and no new files.
 */
#include "tests/app/support/ShellFixture.h"
#include "tests/support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

// A knowledge base of the old program, met at start-up or through 打开知识库,
// is converted in place and its catalogue shown.
class OldKnowledgeBaseTest : public QObject {
    Q_OBJECT

    static QByteArray sampleBytes() {
        QFile file(fixturePath(QStringLiteral("jet4/sample.db")));
        // An unreadable fixture gives an empty array, which writeSample's size check then reports.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void writeSample(const QString& path) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(sampleBytes()) > 0);
    }
    // Reads column 0 of the top-level items in display order, so comparisons check the stored
    // order as well as the names.
    static QStringList topLevelTitles(MainWindow& window) {
        QStringList titles;
        QTreeWidget* tree = window.controls().treeBox;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            titles << tree->topLevelItem(i)->text(0);
        return titles;
    }
    // The top level of sample.db in its stored order.
    static QStringList sampleTopLevel() {
        return {"数据结构", "英语语法", "中国历史", "学习计划", "待整理", "杂项", "English Notes"};
    }

private slots:
    // Checked once before any test, because every test here reads this fixture.
    void initTestCase() { requireFixtures({QStringLiteral("jet4/sample.db")}); }

    void convertedAtStartUp() {
        ShellFixture shell;
        writeSample(shell.runDirectory() + QStringLiteral("/旧笔记.db"));
        // The setting holds only the file name, and the file sits in the run directory.
        shell.writeSettings("[岚笺学习机]\n知识库=旧笔记.db\n");
        MainWindow& window = shell.showWindow();

        QVERIFY(shell.context().database().connection.isConnected());
        // Status part 1 shows the open knowledge base's name, and part 3 shows the last message.
        QCOMPARE(window.controls().statusParts[1]->text(), QStringLiteral("旧笔记.db"));
        QCOMPARE(topLevelTitles(window), sampleTopLevel());
        QCOMPARE(window.controls().statusParts[3]->text(),
                 QStringLiteral(
                     "已将旧版知识库【旧笔记.db】转换为新格式，原文件保存为【旧笔记.db.jet.bak】"));
        QVERIFY(QFile::exists(shell.runDirectory() + QStringLiteral("/旧笔记.db.jet.bak")));
        // The setting keeps the original name, which now refers to the converted file rather than
        // the backup.
        QCOMPARE(shell.settings().readText(knowledgeBaseKey, QString()),
                 QStringLiteral("旧笔记.db"));
    }

    void convertedThroughTheOpenCommand() {
        ShellFixture shell;
        MainWindow& window = shell.showWindow();
        QTemporaryDir elsewhere;
        const QString path = elsewhere.filePath(QStringLiteral("别处.db"));
        writeSample(path);
        // Queues the path the file prompt will return, so it must be set before the command is
        // triggered.
        shell.prompts().answerFile(path);
        window.menus().openKnowledgeBase->trigger();

        QCOMPARE(topLevelTitles(window), sampleTopLevel());
        QVERIFY(QFile::exists(path + QStringLiteral(".jet.bak")));
        // Only the file name is stored, not the full path of the temporary directory.
        QCOMPARE(shell.settings().readText(knowledgeBaseKey, QString()), QStringLiteral("别处.db"));
    }

    // A damaged old file stays as it was and nothing opens.
    void aFailedConversionOpensNothing() {
        ShellFixture shell;
        MainWindow& window = shell.showWindow();
        QTemporaryDir elsewhere;
        const QString path = elsewhere.filePath(QStringLiteral("坏.db"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Keeps the first 12288 bytes (three blocks of 4096), so the file begins like the sample
        // but ends early.
        file.write(sampleBytes().left(3 * 4096));
        file.close();
        shell.prompts().answerFile(path);
        window.menus().openKnowledgeBase->trigger();

        QVERIFY(!shell.context().database().connection.isConnected());
        QVERIFY(window.controls().statusParts[3]->text().startsWith(
            QStringLiteral("旧版知识库【坏.db】转换失败：")));
        // Only the damaged file remains: no .jet.bak backup and no converted file were left beside
        // it.
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files), QStringList({"坏.db"}));
    }
};

QTEST_MAIN(OldKnowledgeBaseTest)
#include "tst_oldknowledgebase.moc"
