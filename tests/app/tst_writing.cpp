/*
 * Drives the real main window, through the WindowTest fixture, to check adding and modifying items
 * on the edit page. init stores a small fixed catalogue in a fresh knowledge base file and keeps
 * the ids of the rows that tests check against, then shows the window. Each test opens that file,
 * enters edit mode from the 编辑 menu or the tree's context menu, types into the real boxes through
 * WindowDriver and QTest, and then saves, leaves or is refused. It then checks three things: the
 * status message, the rows read back from the file, and the texts the tree and view pages show.
 */
#include "resources/WelcomePage.h"
#include "tests/app/support/WindowTest.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

// Adding and modifying items on the edit page of the real main window, with
// its markup toolbar and preview.
class WritingTest : public WindowTest {
    Q_OBJECT

    int m_directoryA = 0;
    // Filled in by init before each test; tests compare stored parent ids and the id in the
    // edit-mode message against these.
    int m_documentB = 0;
    int m_directoryC = 0;

    MainWindow& window() { return m_shell->window(); }
    const MainWindowControls& controls() { return m_window->controls(); }
    bool editing() { return window().isEditing(); }

    // Replaces the whole text of a box as a user does: select all, type.
    static void retype(QWidget* box, const QString& text) {
        // Clicking first puts the focus in the box, so the key clicks and typing after it land
        // there.
        WindowDriver::click(box);
        // Ctrl+A selects the whole text, so the typed text replaces it instead of being inserted
        // at the click point.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        WindowDriver::typeText(box, text);
    }

private slots:
    // 笔记.db:
    //   目录甲 (a body of its own)
    //     文档乙 (summary and body)
    //     子目录丙
    //   文档戊
    void init() {
        startRun(u"笔记.db"_s);
        // Only 目录甲 gets a body here; the other rows are found by their text, and the ids kept are
        // the ones tests check parents and messages against.
        m_directoryA = m_file->addDirectory(0, u"目录甲"_s, u"<p>目录甲的说明</p>"_s);
        m_documentB =
            m_file->addDocument(m_directoryA, u"文档乙"_s, u"乙的摘要"_s, u"<p>乙的正文</p>"_s);
        m_directoryC = m_file->addDirectory(m_directoryA, u"子目录丙"_s);
        // Not kept as an id: tests reach it only through its tree text.
        m_file->addDocument(0, u"文档戊"_s, QString(), u"<p>戊的正文</p>"_s);
        showWindow();
    }

    // No knowledge base is opened here, so both edit actions must refuse with the same message and
    // edit mode must stay off.
    void editMenuNeedsAKnowledgeBase() {
        for (QAction* item : {m_window->menus().addDocument, m_window->menus().addDirectory}) {
            item->trigger();
            QCOMPARE(m_window->message(), u"尚未连接资料库！请点击[文件]-[打开资料库]"_s);
            QVERIFY(!editing());
        }
    }

    // 编辑(&E) → 添加文档 adds at the top level; typing in the real boxes,
    // with Enter adding its line-break tag, reaches the stored row.
    void addDocumentFromTheEditMenu() {
        m_window->openKnowledgeBase(m_file->path());
        // Kept to prove that the refused save below stores no row, and to derive the id the real
        // save must get.
        const QList<int> idsBefore = m_file->ids();
        m_window->menus().addDocument->trigger();
        QVERIFY(editing());
        // An add from the 编辑 menu has no parent directory, so the message shows ID 0 and the
        // parent box stays empty.
        QCOMPARE(m_window->message(), u"已进入编辑模式。当前文档ID:0"_s);
        QCOMPARE(controls().parentBox->text(), QString());
        QCOMPARE(controls().addButton->text(), u"添加文档"_s);
        QCOMPARE(controls().middleTabs->currentIndex(), 0);
        QCOMPARE(QApplication::focusWidget(), controls().nameBox);

        // An empty name is refused: the page stays in edit mode and the file's ids are unchanged.
        WindowDriver::click(controls().addButton);
        QCOMPARE(m_window->message(), u"至少要把文档名称写上吧？"_s);
        QVERIFY(editing());
        QCOMPARE(m_file->ids(), idsBefore);

        WindowDriver::click(controls().nameBox);
        WindowDriver::typeText(controls().nameBox, u"新文档"_s);
        WindowDriver::click(controls().keyBox);
        WindowDriver::typeText(controls().keyBox, u"新的摘要"_s);
        WindowDriver::click(controls().codeBox);
        WindowDriver::typeText(controls().codeBox, u"第一行"_s);
        QTest::keyClick(controls().codeBox, Qt::Key_Return);
        WindowDriver::typeText(controls().codeBox, u"第二行"_s);
        WindowDriver::click(controls().addButton);

        QVERIFY(!editing());
        QCOMPARE(m_window->message(), u"文档已成功添加"_s);
        // The new row is read from the front of ids(): if the front id was 4 before, the new one
        // must be 5.
        const int id = m_file->ids().first();
        QCOMPARE(id, idsBefore.first() + 1);
        const auto row = m_file->row(id);
        QVERIFY(row);
        QCOMPARE(row->parentId, u"0"_s);
        QCOMPARE(row->title, u"新文档"_s);
        QCOMPARE(row->summary, u"新的摘要"_s);
        // Enter in the code box stores "<br/>" before the newline, so two typed lines become
        // "第一行<br/>\n第二行".
        QCOMPARE(row->body, u"第一行<br/>\n第二行"_s);
        // A document added from the 编辑 menu is stored with type 1.
        QCOMPARE(row->type, 1);
        // The new document is listed after the top-level items that were already there.
        QCOMPARE(m_window->childTexts(), QStringList({u"目录甲"_s, u"文档戊"_s, u"新文档"_s}));
    }

    // Shift+Enter breaks the line like Enter, "<br/>" included: the preview
    // and the stored body get the same line break, never the box's own line
    // separator character.
    void shiftEnterBreaksTheLineLikeEnter() {
        m_window->openKnowledgeBase(m_file->path());
        m_window->menus().addDocument->trigger();
        WindowDriver::click(controls().nameBox);
        WindowDriver::typeText(controls().nameBox, u"换行"_s);
        QPlainTextEdit* code = controls().codeBox;
        WindowDriver::click(code);
        WindowDriver::typeText(code, u"一"_s);
        QTest::keyClick(code, Qt::Key_Return);
        WindowDriver::typeText(code, u"二"_s);
        // The second break uses Shift+Enter; the expected body below has the same "<br/>\n" after
        // 二 as after 一.
        QTest::keyClick(code, Qt::Key_Return, Qt::ShiftModifier);
        WindowDriver::typeText(code, u"三"_s);
        const QString body = u"一<br/>\n二<br/>\n三"_s;

        // Tab 1 of the middle tabs is the preview; turning to it puts the unsaved body in
        // TempPage, unchanged.
        WindowDriver::clickTab(controls().middleTabs, 1);
        QCOMPARE(m_window->tempPageText(), body);
        WindowDriver::clickTab(controls().middleTabs, 0);
        WindowDriver::click(controls().addButton);
        QCOMPARE(m_window->message(), u"文档已成功添加"_s);
        const auto row = m_file->row(m_file->ids().first());
        QVERIFY(row);
        QCOMPARE(row->body, body);
    }

    // The context menu's 添加文档 adds below the current directory; after the
    // save the directory, opened again, shows the new document.
    void addDocumentBelowADirectory_data() {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<bool>("nested");
        QTest::newRow("top level") << u"目录甲"_s << false;
        QTest::newRow("below the top level") << u"子目录丙"_s << true;
    }
    void addDocumentBelowADirectory() {
        QFETCH(QString, directory);
        QFETCH(bool, nested);
        // Each row runs the same steps on a different parent: 目录甲 at the top level or 子目录丙 below
        // it.
        const int directoryId = nested ? m_directoryC : m_directoryA;
        m_window->openKnowledgeBase(m_file->path());
        // 子目录丙 has a tree item only once 目录甲 is expanded, so the nested row opens it first.
        if (nested)
            m_window->toggleItem(u"目录甲"_s);
        m_window->clickItem(directory, Qt::RightButton);
        m_window->chooseFromContextMenu(m_window->menus().contextMenu.addDocument);
        QVERIFY(editing());
        // For an add from the context menu the message carries the chosen directory's id, not the
        // 0 of the menu add.
        QCOMPARE(m_window->message(),
                 u"已进入编辑模式。当前文档ID:"_s + QString::number(directoryId));
        QCOMPARE(controls().parentBox->text(), directory);

        WindowDriver::click(controls().nameBox);
        WindowDriver::typeText(controls().nameBox, u"新加的文档"_s);
        WindowDriver::click(controls().addButton);
        QCOMPARE(m_window->message(), u"文档已成功添加"_s);
        const auto row = m_file->row(m_file->ids().first());
        QVERIFY(row);
        QCOMPARE(row->title, u"新加的文档"_s);
        QCOMPARE(row->parentId, QString::number(directoryId));

        QTreeWidgetItem* item = m_window->treeItem(directory);
        QVERIFY(item);
        // Expands each collapsed item from the directory up to the top level, whatever state the
        // save left them in, so the directory's children can be listed.
        for (QTreeWidgetItem* opening = item; opening; opening = opening->parent())
            if (!opening->isExpanded())
                m_window->toggleItem(opening->text(0));
        QVERIFY(m_window->childTexts(m_window->treeItem(directory)).contains(u"新加的文档"_s));
    }

    // A directory deleted while a new item for it is written: the item goes
    // to the top level, where it can be reached, and the message says so.
    void addToADirectoryDeletedMeanwhile() {
        m_window->openKnowledgeBase(m_file->path());
        m_window->toggleItem(u"目录甲"_s);
        m_window->clickItem(u"子目录丙"_s, Qt::RightButton);
        m_window->chooseFromContextMenu(m_window->menus().contextMenu.addDocument);
        QVERIFY(editing());
        WindowDriver::typeText(controls().nameBox, u"写给子目录的文档"_s);

        // Queues the Yes that answers the delete confirmation asked below.
        m_shell->prompts().answerYesNo(true);
        m_window->clickItem(u"子目录丙"_s, Qt::RightButton);
        m_window->chooseFromContextMenu(m_window->menus().contextMenu.deleteItem);
        QVERIFY(!m_file->row(m_directoryC));
        // Deleting an item from the context menu does not end the edit that is running.
        QVERIFY(editing());

        WindowDriver::click(controls().addButton);
        // The parent no longer exists, so the save falls back to parent 0 and the message says so.
        QCOMPARE(m_window->message(), u"文档已成功添加（上级目录已不存在，已添加到顶层）"_s);
        const auto row = m_file->row(m_file->ids().first());
        QVERIFY(row);
        QCOMPARE(row->title, u"写给子目录的文档"_s);
        QCOMPARE(row->parentId, u"0"_s);
        // At the top level the new document is visible without expanding anything.
        QVERIFY(m_window->childTexts().contains(u"写给子目录的文档"_s));
    }

    // 编辑 on a document loads its texts; the save writes the changed ones,
    // reloads its directory and shows the new body.
    void modifyFromTheContextMenu() {
        m_window->openKnowledgeBase(m_file->path());
        // Read before the edit so the test can prove that a modification keeps the stored time.
        const QString createdAt = m_file->row(m_documentB)->time;
        m_window->toggleItem(u"目录甲"_s);
        m_window->clickItem(u"文档乙"_s, Qt::RightButton);
        m_window->chooseFromContextMenu(m_window->menus().contextMenu.edit);
        QVERIFY(editing());
        QCOMPARE(m_window->message(),
                 u"已进入编辑模式。当前文档ID:"_s + QString::number(m_documentB));
        QCOMPARE(controls().nameBox->text(), u"文档乙"_s);
        QCOMPARE(controls().keyBox->text(), u"乙的摘要"_s);
        // The code box shows the stored body as raw markup, not rendered text.
        QCOMPARE(controls().codeBox->toPlainText(), u"<p>乙的正文</p>"_s);
        QCOMPARE(controls().parentBox->text(), u"目录甲"_s);
        QCOMPARE(controls().addButton->text(), u"完成修改"_s);
        QCOMPARE(QApplication::focusWidget(), controls().nameBox);

        retype(controls().nameBox, u"文档乙（改）"_s);
        WindowDriver::click(controls().codeBox);
        // Ctrl+End moves the cursor to the end of the whole body, so the new paragraph follows the
        // old one.
        QTest::keyClick(controls().codeBox, Qt::Key_End, Qt::ControlModifier);
        WindowDriver::typeText(controls().codeBox, u"<p>补充</p>"_s);
        WindowDriver::click(controls().addButton);

        QVERIFY(!editing());
        QCOMPARE(m_window->message(), u"修改成功"_s);
        const auto row = m_file->row(m_documentB);
        QVERIFY(row);
        QCOMPARE(row->title, u"文档乙（改）"_s);
        // The summary box was not touched, so the stored summary must stay as it was.
        QCOMPARE(row->summary, u"乙的摘要"_s);
        QCOMPARE(row->body, u"<p>乙的正文</p><p>补充</p>"_s);
        QCOMPARE(row->time, createdAt);
        // The renamed document appears under its directory with the new title, which shows its
        // directory was reloaded.
        QCOMPARE(m_window->childTexts(m_window->treeItem(u"目录甲"_s)),
                 QStringList({u"文档乙（改）"_s, u"子目录丙"_s}));
        QCOMPARE(m_window->tempPageText(), u"<p>乙的正文</p><p>补充</p>"_s);
        // The view shows the rendered text, each paragraph on its own line.
        QCOMPARE(m_window->viewText(), u"乙的正文\n补充"_s);
    }

    // While editing, the other starts, a new knowledge base and closing the
    // window refuse, and the edit goes on untouched.
    void editingRefusesWhatWouldLoseTheEdit() {
        m_window->openKnowledgeBase(m_file->path());
        // Compared at the end to prove none of the refusals below asked the user anything.
        const qsizetype asked = m_shell->prompts().questions().size();
        m_window->menus().addDocument->trigger();
        WindowDriver::click(controls().nameBox);
        WindowDriver::typeText(controls().nameBox, u"写了一半"_s);

        // Edit-mode refusals use one wording; the new knowledge base action and the window's close
        // use the 【保护】 wording.
        m_window->menus().addDirectory->trigger();
        QCOMPARE(m_window->message(), u"你目前正处于编辑模式，请先保存或退出"_s);
        m_window->menus().newKnowledgeBase->trigger();
        QCOMPARE(m_window->message(), u"【保护】你目前正处于编辑模式，请先保存或返回"_s);
        m_window->clickItem(u"目录甲"_s, Qt::RightButton);
        m_window->chooseFromContextMenu(m_window->menus().contextMenu.addDirectory);
        QCOMPARE(m_window->message(), u"你目前正处于编辑模式，请先保存或退出"_s);
        m_window->clickItem(u"目录甲"_s, Qt::RightButton);
        m_window->chooseFromContextMenu(m_window->menus().contextMenu.edit);
        QCOMPARE(m_window->message(), u"你目前正处于编辑模式，请先保存或退出"_s);

        // close() returns false when the close is refused, and the window stays visible.
        QVERIFY(!window().close());
        QVERIFY(window().isVisible());
        QCOMPARE(m_window->message(), u"【保护】你目前正处于编辑模式，请先保存或返回"_s);

        QVERIFY(editing());
        QCOMPARE(controls().nameBox->text(), u"写了一半"_s);
        QCOMPARE(controls().addButton->text(), u"添加文档"_s);
        // The name box text and the 添加文档 button label show that the refusals did not reset the
        // page.
        QCOMPARE(m_shell->prompts().questions().size(), asked);
    }

    // 按钮_返回 asks first; only Yes leaves the edit page, storing nothing.
    void backAsksBeforeLeaving() {
        m_window->openKnowledgeBase(m_file->path());
        const QList<int> ids = m_file->ids();
        const qsizetype askedBefore = m_shell->prompts().questions().size();
        m_window->menus().addDocument->trigger();
        WindowDriver::click(controls().nameBox);
        WindowDriver::typeText(controls().nameBox, u"不要了"_s);

        // A No to the back question keeps the page in edit mode with the typed name.
        m_shell->prompts().answerYesNo(false);
        WindowDriver::click(controls().backButton);
        QVERIFY(editing());
        QCOMPARE(controls().nameBox->text(), u"不要了"_s);

        m_shell->prompts().answerYesNo(true);
        WindowDriver::click(controls().backButton);
        QVERIFY(!editing());
        QCOMPARE(m_file->ids(), ids);
        const auto& asked = m_shell->prompts().questions();
        // Each of the two clicks on the back button asks once, so the count grows by 2.
        QCOMPARE(asked.size(), askedBefore + 2);
        QCOMPARE(asked.last().shown,
                 QStringList({u"是否真的要放弃当前编辑？"_s, u"确认"_s, u"question"_s}));
        // Once the page has left edit mode, closing the window is no longer refused.
        QVERIFY(window().close());
    }

    // Leaving the edit page, saved or abandoned, makes no tree item current
    // as the focus passes the tree box. Abandoned, the view page keeps the
    // page it showed; saved, the rebuilt catalogue has no current item, which
    // shows the welcome page.
    void leavingTheEditPageKeepsTheView_data() {
        QTest::addColumn<bool>("viewFirst");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("page");
        // Saved after viewing 文档戊, the rebuilt catalogue has no current item, so the welcome page
        // shows.
        QTest::newRow("saved") << true << true << welcomePage();
        // Abandoned without viewing anything first, the view page keeps the welcome page it
        // started with.
        QTest::newRow("abandoned") << false << false << welcomePage();
    }
    void leavingTheEditPageKeepsTheView() {
        QFETCH(bool, viewFirst);
        QFETCH(bool, save);
        QFETCH(QString, page);
        m_window->openKnowledgeBase(m_file->path());
        if (viewFirst)
            m_window->clickItem(u"文档戊"_s);
        m_window->menus().addDocument->trigger();
        WindowDriver::click(controls().nameBox);
        WindowDriver::typeText(controls().nameBox, u"新文档"_s);
        if (save) {
            WindowDriver::click(controls().addButton);
        } else {
            m_shell->prompts().answerYesNo(true);
            WindowDriver::click(controls().backButton);
        }
        QVERIFY(!editing());
        QCOMPARE(m_window->tempPageText(), page);
        // No tree item is current after either way of leaving the page.
        QCOMPARE(m_window->currentItemText(), QString());
    }

    // With nothing selected, the bold button leaves the text as it is; with a selection, it wraps
    // the selection in <B> tags.
    void boldWrapsTheSelectionOfTheCodeBox() {
        m_window->openKnowledgeBase(m_file->path());
        m_window->menus().addDocument->trigger();
        QPlainTextEdit* code = controls().codeBox;
        WindowDriver::click(code);
        WindowDriver::typeText(code, u"普通加粗"_s);
        WindowDriver::click(controls().boldButton);
        QCOMPARE(code->toPlainText(), u"普通加粗"_s);

        code->setFocus();
        // Two Shift+Left presses select the last two characters, 加粗, and only those get wrapped.
        QTest::keyClick(code, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(code, Qt::Key_Left, Qt::ShiftModifier);
        WindowDriver::click(controls().boldButton);
        QCOMPARE(code->toPlainText(), u"普通<B>加粗</B>"_s);
    }

    // The preview shows the unsaved text through TempPage while the view page
    // keeps the page it loaded.
    void previewShowsTheUnsavedText() {
        m_window->openKnowledgeBase(m_file->path());
        m_window->clickItem(u"文档戊"_s);
        QCOMPARE(m_window->viewText(), u"戊的正文"_s);
        // Kept to prove that showing the preview stores nothing.
        const QList<int> ids = m_file->ids();

        m_window->menus().addDocument->trigger();
        WindowDriver::click(controls().codeBox);
        WindowDriver::typeText(controls().codeBox, u"<b>尚未保存的正文</b>"_s);
        WindowDriver::clickTab(controls().middleTabs, 1);
        QCOMPARE(controls().middleTabs->currentIndex(), 1);
        // The preview renders the markup while TempPage keeps it raw, and the view page still
        // shows the page it had loaded.
        QCOMPARE(m_window->previewText(), u"尚未保存的正文"_s);
        QCOMPARE(m_window->tempPageText(), u"<b>尚未保存的正文</b>"_s);
        QCOMPARE(m_window->viewText(), u"戊的正文"_s);

        // Each turn to the preview shows the text as it is then.
        WindowDriver::clickTab(controls().middleTabs, 0);
        // Ctrl+End puts the cursor after the earlier text, so the new tag is appended to it.
        QTest::keyClick(controls().codeBox, Qt::Key_End, Qt::ControlModifier);
        WindowDriver::typeText(controls().codeBox, u"<i>又添一句</i>"_s);
        WindowDriver::clickTab(controls().middleTabs, 1);
        // The preview takes the text as it is at each turn to tab 1, so both pieces now show.
        QCOMPARE(m_window->previewText(), u"尚未保存的正文又添一句"_s);
        QCOMPARE(m_window->viewText(), u"戊的正文"_s);
        QVERIFY(editing());
        QCOMPARE(m_file->ids(), ids);
    }
};

// QTEST_MAIN builds the application and runs every private slot as a test, calling init before
// each one.
QTEST_MAIN(WritingTest)
#include "tst_writing.moc"
