/*
 * Exercises the folder-import command on the real main window. The knowledge base holds one
 * directory with a document and one top-level document. A temporary folder holds a markdown file
 * that shows a picture, a text file in a subfolder, and the picture itself. The folder answer is
 * queued on the scripted prompts before each trigger. The tests then read the status message, the
 * tree's child texts, the view and the data directory's 导入 folder. They cover where the import
 * lands for each current item, that a cancel or a failed write adds nothing, refusals before any
 * question, DialogInputOnly's filtering of input, and a folder with nothing to import.
 */
#include "app/DialogInputOnly.h"
#include "app/EditingRefusal.h"
#include "documents/HtmlView.h"
#include "interfaces/Refusals.h"
#include "tests/app/support/WindowTest.h"

#include <QAction>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>

using namespace Qt::StringLiterals;

// 文件 → 导入文件夹... on the real window: where the items go, what the
// catalogue and the view show afterwards, and the messages.
class ImportingTest : public WindowTest {
    Q_OBJECT

    QTemporaryDir m_folders;
    QString m_folder;

    ScriptedPrompts& prompts() { return m_shell->prompts(); }
    DatabaseObjects& database() { return m_shell->context().database(); }
    // The folder answer must be queued before the trigger, because the command asks for it at
    // once.
    void importFolder() {
        prompts().answerFolder(m_folder);
        m_window->menus().importFolder->trigger();
    }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    // 笔记.db: 目录甲 holding 文档乙, and 文档丙 at the top level.
    // The folder 课堂/: 一.md with a picture, 子/二.txt.
    void init() {
        startRun(u"笔记.db"_s);
        const int directory = m_file->addDirectory(0, u"目录甲"_s);
        m_file->addDocument(directory, u"文档乙"_s);
        m_file->addDocument(0, u"文档丙"_s);
        m_folder = m_folders.path() + u"/课堂"_s;
        // m_folders lives as long as the test object, so a folder left by an earlier test function
        // is cleared first.
        QDir(m_folder).removeRecursively();
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        picture.save(&png, "PNG");
        writeFile(m_folder + u"/图/点.png"_s, png.data());
        // A heading and a relative picture reference to 图/点.png.
        writeFile(m_folder + u"/一.md"_s, "# 第一课\n\n![点](图/点.png)\n");
        writeFile(m_folder + u"/子/二.txt"_s, "第二课\n");
        showWindow();
        m_window->openKnowledgeBase(m_file->path());
    }

    void importsIntoTheCurrentDirectory_data() {
        QTest::addColumn<QString>("current");   // empty: no current item
        QTest::addColumn<QString>("directory"); // empty: the top level
        QTest::newRow("a directory") << u"目录甲"_s << u"目录甲"_s;
        QTest::newRow("a document in it") << u"文档乙"_s << u"目录甲"_s;
        QTest::newRow("a document at the top level") << u"文档丙"_s << QString();
        QTest::newRow("no item") << QString() << QString();
    }
    void importsIntoTheCurrentDirectory() {
        QFETCH(QString, current);
        QFETCH(QString, directory);
        // 文档乙 can only be clicked after 目录甲 is expanded.
        if (current == u"文档乙")
            m_window->toggleItem(u"目录甲"_s);
        if (!current.isEmpty())
            m_window->clickItem(current);
        // Top-level texts before the import, to check that importing into a directory leaves the
        // top level as it was.
        const QStringList before = m_window->childTexts();

        importFolder();
        // The counts are the files 一.md and 二.txt, the subfolder 子 and the copied 点.png.
        QCOMPARE(m_window->message(), u"已导入 2 篇文档、1 个目录，复制图片和附件 1 个"_s);
        // The folder dialog is shown with its title and the home directory as the place to start.
        QCOMPARE(prompts().questions().last().shown,
                 QStringList({u"请选择要导入的文件夹"_s, QDir::homePath()}));
        QCOMPARE(prompts().progressTitles(), QStringList{u"导入文件夹"_s});
        const QTreeWidgetItem* target =
            directory.isEmpty() ? nullptr : m_window->treeItem(directory);
        const QStringList shown = m_window->childTexts(target);
        // The imported file and subfolder appear as 一 and 子 under the target, without file
        // extensions.
        QVERIFY2(shown.contains(u"子"_s) && shown.contains(u"一"_s), qPrintable(shown.join(u',')));
        if (target)
            QCOMPARE(m_window->childTexts(), before);

        // The imported document shows its picture, copied into the data
        // directory and named relative to it.
        m_window->toggleItem(directory.isEmpty() ? u"子"_s : directory);
        m_window->clickItem(u"一"_s);
        HtmlView* view = m_window->controls().viewBrowser;
        QVERIFY(m_window->viewText().contains(u"第一课"_s));
        QVERIFY(QFileInfo(m_shell->context().dataDirectory() + u"/导入/课堂/图/点.png"_s).isFile());
        // Resolves the relative src against the view's source, the way the page's own picture
        // reference is loaded.
        const QUrl address = view->source().resolved(QUrl(u"导入/课堂/图/点.png"_s));
        const QVariant picture = view->loadResource(QTextDocument::ImageResource, address);
        QVERIFY(picture.canConvert<QPixmap>() && !picture.value<QPixmap>().isNull());
        // The temporary page keeps the src relative to the data directory.
        QVERIFY(m_window->tempPageText().contains(u"src=\"导入/课堂/图/点.png\""_s));
    }

    // Cancelled or refused by the knowledge base: nothing is added, and the
    // message says so.
    void cancelledOrFailedImportChangesNothing_data() {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("message");
        QTest::newRow("cancelled") << true << u"导入已取消，知识库未改变"_s;
        QTest::newRow("damaged file") << false << u"导入失败，知识库未改变！请检查数据库连接"_s;
    }
    void cancelledOrFailedImportChangesNothing() {
        QFETCH(bool, cancel);
        QFETCH(QString, message);
        const QList<int> ids = m_file->ids();
        // Cancels after two progress steps.
        if (cancel)
            prompts().cancelProgressAfter(2);
        else
            database().connection.refuseWritesToDamagedFile(u"test"_s);
        importFolder();
        QCOMPARE(m_window->message(), message);
        QCOMPARE(m_file->ids(), ids);
        QCOMPARE(m_window->childTexts(), QStringList({u"目录甲"_s, u"文档丙"_s}));
        // No 导入 folder remains in the data directory, so the copied pictures are gone as well.
        QVERIFY(!QFileInfo::exists(m_shell->context().dataDirectory() + u"/导入"_s));
    }

    void refused_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        QTest::newRow("editing") << "editing" << QString::fromUtf8(editingRefusalMessage);
        QTest::newRow("no knowledge base") << "closed" << notConnectedRefusal;
    }
    // Nothing is asked when refused.
    void refused() {
        QFETCH(QString, state);
        QFETCH(QString, message);
        if (state == "editing")
            m_window->controls().rightPages->setCurrentIndex(1);
        else
            database().connection.close();
        m_window->menus().importFolder->trigger();
        QCOMPARE(m_window->message(), message);
        QCOMPARE(prompts().questions().size(), qsizetype(1)); // the open's file dialog
        if (state == "editing")
            m_window->controls().rightPages->setCurrentIndex(0);
    }

    // While the import lets events through for its progress dialog, the
    // user's clicks on the window go nowhere (a command started then would
    // run inside the import's transaction); a dialog still takes them.
    void inputReachesDialogsOnlyDuringTheImport() {
        // The dialog is parented to the main window, like a progress dialog during the import.
        QDialog dialog(&m_shell->window());
        auto* button = new QPushButton(u"取消"_s, &dialog);
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&] { ++clicks; });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        {
            // While paused is in scope, clicks and keys aimed at the main window's tree go
            // nowhere, yet the dialog's button still gets its click.
            const DialogInputOnly paused;
            m_window->clickItem(u"文档丙"_s);
            // No current item, because the click on 文档丙 never reached the tree.
            QCOMPARE(m_window->currentItemText(), QString());
            QTest::keyClick(m_window->controls().treeBox, Qt::Key_Down);
            QCOMPARE(m_window->currentItemText(), QString());
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(clicks, 1);
        }
        // Once paused is out of scope, input reaches the tree again.
        m_window->clickItem(u"文档丙"_s);
        QCOMPARE(m_window->currentItemText(), u"文档丙"_s);
    }

    // A folder that holds nothing to import says so, and a cancelled folder
    // dialog does nothing.
    void nothingToImport() {
        const QString empty = m_folders.path() + u"/空文件夹"_s;
        QDir().mkpath(empty);
        prompts().answerFolder(empty);
        m_window->menus().importFolder->trigger();
        QCOMPARE(m_window->message(),
                 u"文件夹【空文件夹】中没有可导入的文件（.md、.html、.htm、.txt）"_s);
        // Cleared so that the cancelled dialog's empty message can be told apart from the earlier
        // one.
        m_window->controls().statusParts[3]->clear();
        prompts().answerFolder(QString());
        m_window->menus().importFolder->trigger();
        QCOMPARE(m_window->message(), QString());
        QCOMPARE(prompts().progressTitles().size(), 1);
    }
};

QTEST_MAIN(ImportingTest)
#include "tst_importing.moc"
