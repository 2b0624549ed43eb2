/*
 * Exercises the two export commands on the real main window over a three-item knowledge base plus
 * one picture under Data/img, exporting into a fresh temporary folder in each test. The chosen
 * folder is queued with answerFolder before each trigger. The results are read from the status
 * message, the recorded prompts and progress, and the files left in the folder. The current tree
 * item decides which branch is exported. A taken folder name gets a numbered one, and cancelling
 * the progress leaves nothing. Editing, a closed connection or an empty folder answer stops the
 * command before it writes.
 */
#include "app/EditingRefusal.h"
#include "interfaces/Refusals.h"
#include "tests/app/support/WindowTest.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// 文件(&F) → 导出为网页... and 导出为 Markdown... on the real window: which
// branch, into which folder, the progress dialog with 取消, and the refusals.
class ExportingTest : public WindowTest {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_target;

    ScriptedPrompts& prompts() { return m_shell->prompts(); }
    const MainWindowMenus& menus() { return m_window->menus(); }
    // Hidden entries are included, so any leftover file of an export would show.
    QStringList entriesOf(const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private slots:
    // 笔记.db:
    //   目录甲
    //     文档乙 (shows Data/img/a.png)
    //   文档丙
    void init() {
        startRun(u"笔记.db"_s);
        const int directory = m_file->addDirectory(0, u"目录甲"_s, u"<p>甲</p>"_s);
        m_file->addDocument(directory, u"文档乙"_s, u"乙摘要"_s,
                            u"<p>乙</p><img src=\"img\\a.png\">"_s);
        m_file->addDocument(0, u"文档丙"_s, QString(), u"<p>丙</p>"_s);
        const QString pictures = m_shell->runDirectory() + u"/Data/img"_s;
        QVERIFY(QDir().mkpath(pictures));
        QImage picture(1, 1, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QVERIFY(picture.save(pictures + u"/a.png"_s));
        // A new temporary folder for each test, so entriesOf sees only this test's export.
        m_target = std::make_unique<QTemporaryDir>();
        showWindow();
        m_window->openKnowledgeBase(m_file->path());
    }

    void exportsTheCurrentBranch_data() {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<bool>("markdown");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("counts");
        QTest::addColumn<QString>("exported");
        // Expected counts for the whole knowledge base and for the 目录甲 branch; the folder name
        // comes from the knowledge-base file without its .db.
        const QString whole = u"2 篇文档、1 个目录"_s;
        const QString branch = u"1 篇文档、1 个目录"_s;
        QTest::newRow("no item: the whole knowledge base")
            << QStringList() << false << u"笔记"_s << whole << u"目录甲/文档乙.html"_s;
        QTest::newRow("a directory: its branch")
            << QStringList{u"目录甲"_s} << true << u"目录甲"_s << branch << u"文档乙.md"_s;
        QTest::newRow("a document: its directory's branch")
            << QStringList{u"目录甲"_s, u"文档乙"_s} << false << u"目录甲"_s << branch
            << u"文档乙.html"_s;
        QTest::newRow("a top-level document: the whole knowledge base")
            << QStringList{u"文档丙"_s} << true << u"笔记"_s << whole << u"文档丙.md"_s;
    }
    // The export goes into a new folder in the chosen one, named after the
    // branch, and the status line counts what was written.
    void exportsTheCurrentBranch() {
        QFETCH(QStringList, path);
        QFETCH(bool, markdown);
        QFETCH(QString, folder);
        QFETCH(QString, counts);
        QFETCH(QString, exported);
        // Toggles every step but the last to expand its parents, then clicks the last to make it
        // the current item.
        for (qsizetype step = 0; step < path.size(); ++step) {
            if (step + 1 < path.size())
                m_window->toggleItem(path[step]);
            else
                m_window->clickItem(path[step]);
        }
        prompts().answerFolder(m_target->path());
        (markdown ? menus().exportMarkdown : menus().exportWebsite)->trigger();
        const QString written = m_target->filePath(folder);
        // Every row expects one picture, since 文档乙, which shows it, is in every exported branch.
        QCOMPARE(m_window->message(),
                 u"已导出 "_s + counts + u"到 "_s + written + u"（含 1 个图片和附件）"_s);
        QCOMPARE(prompts().questions().last().kind, u"folder"_s);
        QCOMPARE(prompts().progressTitles(),
                 QStringList{markdown ? u"导出为 Markdown"_s : u"导出为网页"_s});
        QVERIFY(!prompts().progressSteps().isEmpty());
        // Exactly one new entry appears in the chosen folder.
        QCOMPARE(entriesOf(m_target->path()), QStringList{folder});
        QVERIFY(QFileInfo(written + u'/' + exported).isFile());
        QVERIFY(QFileInfo(written + u"/Data/img/a.png"_s).isFile());
    }

    // What is in the chosen folder already is left alone: the export takes
    // a new name beside it.
    void takenNameGetsANumber() {
        // Creates in advance the folder the export would take, with a file of the user's in it.
        QVERIFY(QDir(m_target->path()).mkpath(u"笔记"_s));
        QFile mine(m_target->filePath(u"笔记/我的.txt"_s));
        QVERIFY(mine.open(QIODevice::WriteOnly) && mine.write("mine") == 4);
        mine.close();
        prompts().answerFolder(m_target->path());
        menus().exportWebsite->trigger();
        QVERIFY(m_window->message().startsWith(u"已导出 2 篇文档、1 个目录到 "_s +
                                               m_target->filePath(u"笔记 (2)"_s)));
        QCOMPARE(entriesOf(m_target->filePath(u"笔记"_s)), QStringList{u"我的.txt"_s});
        QVERIFY(QFileInfo(m_target->filePath(u"笔记 (2)/index.html"_s)).isFile());
    }

    // 取消 in the progress dialog: nothing is left in the chosen folder.
    void cancelLeavesNothing() {
        for (QAction* command : {menus().exportWebsite, menus().exportMarkdown}) {
            prompts().answerFolder(m_target->path());
            // Cancels two steps past those already recorded, including any from the previous
            // command, so each export is cut off after it has started.
            prompts().cancelProgressAfter(prompts().progressSteps().size() + 2);
            command->trigger();
            QCOMPARE(m_window->message(), u"导出已取消，没有留下任何文件"_s);
            QCOMPARE(entriesOf(m_target->path()), QStringList());
        }
    }

    void refused_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        QTest::newRow("editing") << "editing" << QString::fromUtf8(editingRefusalMessage);
        QTest::newRow("no knowledge base") << "closed" << notConnectedRefusal;
        // A cancelled folder dialog writes no message, so the status line keeps the text the test
        // set.
        QTest::newRow("no folder chosen") << "cancelled" << u"保持"_s;
    }
    // Refused or cancelled, nothing is written.
    void refused() {
        QFETCH(QString, state);
        QFETCH(QString, message);
        // Showing page 1 of rightPages puts the window in editing as the command sees it; page 0
        // is restored at the end.
        if (state == "editing")
            m_window->controls().rightPages->setCurrentIndex(1);
        if (state == "closed")
            m_shell->context().database().connection.close();
        for (QAction* command : {menus().exportWebsite, menus().exportMarkdown}) {
            // Set before each trigger so that a command which writes no message leaves this text
            // to compare.
            m_window->controls().statusParts[3]->setText(u"保持"_s);
            if (state == "cancelled")
                prompts().answerFolder(QString());
            command->trigger();
            QCOMPARE(m_window->message(), message);
        }
        // No progress dialog was opened, so no export began.
        QCOMPARE(prompts().progressTitles(), QStringList());
        QCOMPARE(entriesOf(m_target->path()), QStringList());
        if (state == "editing")
            m_window->controls().rightPages->setCurrentIndex(0);
    }
};

QTEST_MAIN(ExportingTest)
#include "tst_exporting.moc"
