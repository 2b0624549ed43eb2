#include "documents/HtmlView.h"
#include "resources/WelcomePage.h"
#include "tests/app/support/WindowTest.h"
#include "tests/store/support/RawConnection.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

using namespace Qt::StringLiterals;

// The search page of the real main window: the search box, the result list
// and the roads from a result to the view and to the edit page.
class SearchingTest : public WindowTest {
    Q_OBJECT

    int m_determinant = 0;

    MainWindow& window() { return m_shell->window(); }
    const MainWindowControls& controls() { return m_window->controls(); }

    // Opens the knowledge base and searches it from page 搜索.
    void searchFor(const QString& keyword) {
        m_window->openKnowledgeBase(m_file->path());
        WindowDriver::clickTab(controls().leftTabs, 1);
        m_window->search(keyword);
    }

private slots:
    // 数学.db: below 线性代数, documents that hold 矩阵 in their name, their
    // summary, their body, only inside a tag of their body, and not at all.
    void init() {
        startRun(u"数学.db"_s);
        const int algebra = m_file->addDirectory(0, u"线性代数"_s);
        m_file->addDocument(algebra, u"矩阵乘法"_s, QString(), u"<p>行乘以列</p>"_s);
        m_determinant = m_file->addDocument(algebra, u"行列式"_s, u"矩阵的行列式"_s);
        m_file->addDocument(algebra, u"特征值"_s, QString(), u"<p>对称矩阵的特征值</p>"_s);
        m_file->addDocument(algebra, u"图示"_s, QString(), u"<img src=\"矩阵.png\"/>"_s);
        m_file->addDocument(algebra, u"向量"_s, QString(), u"<p>向量空间</p>"_s);
        showWindow();
    }

    // The focus clears the placeholder, Enter searches: a keyword found only
    // inside a tag does not count.
    void enterListsTheMatchingTitles() {
        m_window->openKnowledgeBase(m_file->path());
        QLineEdit* box = controls().searchBox;
        QCOMPARE(box->text(), u" 搜索..."_s);
        WindowDriver::clickTab(controls().leftTabs, 1);
        WindowDriver::click(box);
        QVERIFY(box->hasFocus());
        QCOMPARE(box->text(), QString());
        WindowDriver::typeText(box, u"矩阵"_s);
        QTest::keyClick(box, Qt::Key_Return);

        QCOMPARE(m_window->resultTexts(), QStringList({u"矩阵乘法"_s, u"行列式"_s, u"特征值"_s}));
        QCOMPARE(m_window->message(), u"搜索完毕，共找到 3 条记录"_s);
        QVERIFY(!window().isEditing());
    }

    // A click on an entry shows its item; the search box, left, shows its
    // placeholder again.
    void clickingAnEntryShowsItsItem() {
        searchFor(u"矩阵"_s);
        m_window->clickResult(u"特征值"_s);
        QCOMPARE(m_window->tempPageText(), u"<p>对称矩阵的特征值</p>"_s);
        QCOMPARE(m_window->viewText(), u"对称矩阵的特征值"_s);
        QCOMPARE(controls().searchBox->text(), u" 搜索..."_s);
    }

    // A click on the entry already selected shows its item again, here after
    // the tree has shown another one.
    void clickingTheSelectedEntryAgainShowsIt() {
        searchFor(u"矩阵"_s);
        m_window->clickResult(u"特征值"_s);
        QCOMPARE(m_window->tempPageText(), u"<p>对称矩阵的特征值</p>"_s);

        WindowDriver::clickTab(controls().leftTabs, 0);
        m_window->toggleItem(u"线性代数"_s);
        m_window->clickItem(u"向量"_s);
        QCOMPARE(m_window->tempPageText(), u"<p>向量空间</p>"_s);

        WindowDriver::clickTab(controls().leftTabs, 1);
        m_window->clickResult(u"特征值"_s);
        QCOMPARE(m_window->tempPageText(), u"<p>对称矩阵的特征值</p>"_s);
        QCOMPARE(m_window->viewText(), u"对称矩阵的特征值"_s);
    }

    // Turning to page 搜索 moves the focus into the search box, but only the
    // user's own click clears the placeholder.
    void turningToTheSearchPageKeepsThePlaceholder() {
        m_window->openKnowledgeBase(m_file->path());
        m_window->clickItem(u"线性代数"_s);
        QLineEdit* box = controls().searchBox;
        WindowDriver::clickTab(controls().leftTabs, 1);
        QVERIFY(box->hasFocus());
        QCOMPARE(box->text(), u" 搜索..."_s);
        QCOMPARE(box->palette().color(QPalette::Text), QColor(0xC0, 0xC0, 0xC0));

        WindowDriver::click(box);
        QCOMPARE(box->text(), QString());
        QCOMPARE(box->palette().color(QPalette::Text), QColor(0, 0, 0));
    }

    // Typing into the box that the page change focused replaces the
    // placeholder: the keyword is what the user typed.
    void typingReplacesThePlaceholder() {
        m_window->openKnowledgeBase(m_file->path());
        m_window->clickItem(u"线性代数"_s);
        QLineEdit* box = controls().searchBox;
        WindowDriver::clickTab(controls().leftTabs, 1);
        WindowDriver::typeText(box, u"特征"_s);
        QCOMPARE(box->text(), u"特征"_s);
        QCOMPARE(box->palette().color(QPalette::Text), QColor(0, 0, 0));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(m_window->resultTexts(), QStringList({u"特征值"_s}));
    }

    // An item shown from the list has the keyword marked in the view, every
    // occurrence in the shown text, while TempPage holds the body as stored;
    // an item shown otherwise has no marks.
    void shownResultMarksTheKeyword() {
        m_file->addDocument(0, u"笔记"_s, QString(),
                            u"<p>矩阵与<b>矩阵</b>的乘积</p><img alt=\"矩阵\"/><p>又是矩阵</p>"_s);
        searchFor(u"矩阵"_s);
        m_window->clickResult(u"笔记"_s);
        QCOMPARE(m_window->tempPageText(),
                 u"<p>矩阵与<b>矩阵</b>的乘积</p><img alt=\"矩阵\"/><p>又是矩阵</p>"_s);
        const QList<QTextEdit::ExtraSelection> marks = controls().viewBrowser->extraSelections();
        QCOMPARE(marks.size(), 3);
        for (const QTextEdit::ExtraSelection& mark : marks)
            QCOMPARE(mark.cursor.selectedText(), u"矩阵"_s);
        QCOMPARE(controls().viewBrowser->textCursor().position(), marks.first().cursor.position());

        WindowDriver::clickTab(controls().leftTabs, 0);
        m_window->clickItem(u"笔记"_s);
        QVERIFY(controls().viewBrowser->extraSelections().isEmpty());
    }

    // The right button acts on the entry last selected, wherever it is
    // released, and opens that item for modification.
    void rightButtonOpensTheSelectedEntryForModification() {
        searchFor(u"矩阵"_s);
        m_window->clickResult(u"矩阵乘法"_s, Qt::RightButton);
        QVERIFY(!window().isEditing());
        QCOMPARE(m_window->message(), u"搜索完毕，共找到 3 条记录"_s);

        m_window->clickResult(u"行列式"_s);
        m_window->clickResult(u"矩阵乘法"_s, Qt::RightButton);
        QVERIFY(window().isEditing());
        QCOMPARE(controls().nameBox->text(), u"行列式"_s);
        QCOMPARE(controls().keyBox->text(), u"矩阵的行列式"_s);
        QCOMPARE(controls().codeBox->toPlainText(), QString());
        QCOMPARE(controls().parentBox->text(), u"线性代数"_s);
        QCOMPARE(controls().addButton->text(), u"完成修改"_s);

        WindowDriver::click(controls().keyBox);
        QTest::keyClick(controls().keyBox, Qt::Key_End);
        WindowDriver::typeText(controls().keyBox, u"与展开"_s);
        WindowDriver::click(controls().addButton);
        QVERIFY(!window().isEditing());
        QCOMPARE(m_window->message(), u"修改成功"_s);
        const auto row = m_file->row(m_determinant);
        QVERIFY(row);
        QCOMPARE(row->title, u"行列式"_s);
        QCOMPARE(row->summary, u"矩阵的行列式与展开"_s);
        QCOMPARE(m_window->childTexts(), QStringList({u"线性代数"_s}));
    }

    // The Menu key and Shift+F10 on the list act as its right button does.
    void contextMenuKeysModifyTheSelectedEntry_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void contextMenuKeysModifyTheSelectedEntry() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        searchFor(u"矩阵"_s);
        m_window->clickResult(u"行列式"_s);
        QTest::keyClick(controls().resultList, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(window().isEditing());
        QCOMPARE(controls().nameBox->text(), u"行列式"_s);
        QCOMPARE(controls().addButton->text(), u"完成修改"_s);
    }

    // While an edit runs, a selected result is shown on the hidden view page
    // and the right button refuses: the unsaved texts stay.
    void whileEditingTheRightButtonRefuses() {
        m_window->openKnowledgeBase(m_file->path());
        m_window->menus().addDocument->trigger();
        WindowDriver::click(controls().nameBox);
        WindowDriver::typeText(controls().nameBox, u"写了一半"_s);

        WindowDriver::clickTab(controls().leftTabs, 1);
        m_window->search(u"矩阵"_s);
        m_window->clickResult(u"特征值"_s);
        QVERIFY(window().isEditing());
        QCOMPARE(m_window->viewText(), u"对称矩阵的特征值"_s);

        m_window->clickResult(u"特征值"_s, Qt::RightButton);
        QCOMPARE(m_window->message(), u"你目前正处于编辑模式，请先保存或退出"_s);
        QVERIFY(window().isEditing());
        QCOMPARE(controls().nameBox->text(), u"写了一半"_s);
        QCOMPARE(controls().addButton->text(), u"添加文档"_s);
    }

    // Without a knowledge base the search finds nothing, and its entry
    // shows nothing when selected.
    void searchingWithoutAKnowledgeBase() {
        WindowDriver::clickTab(controls().leftTabs, 1);
        m_window->search(u"矩阵"_s);
        QCOMPARE(m_window->resultTexts(), QStringList({u"未搜索到相关资料"_s}));
        QCOMPARE(m_window->message(), u"搜索完毕，未搜索到相关资料"_s);
        m_window->clickResult(u"未搜索到相关资料"_s);
        QCOMPARE(m_window->tempPageText(), welcomePage());
        QCOMPARE(m_window->message(), u"搜索完毕，未搜索到相关资料"_s);
    }

    // An open knowledge base is indexed in the background; a search for three
    // characters then takes the index's candidates and lists what reading
    // every item lists.
    void theOpenKnowledgeBaseIsIndexedInTheBackground() {
        m_window->openKnowledgeBase(m_file->path());
        const auto indexedUpTo = [this] {
            return RawConnection(m_file->path())
                .column("SELECT indexed_up_to FROM lanjian_search_state");
        };
        QTRY_COMPARE_WITH_TIMEOUT(indexedUpTo(), QStringList{u"9223372036854775807"_s}, 60000);
        WindowDriver::clickTab(controls().leftTabs, 1);
        m_window->search(u"矩阵乘"_s);
        QCOMPARE(m_window->resultTexts(), QStringList({u"矩阵乘法"_s}));
        QCOMPARE(m_window->message(), u"搜索完毕，共找到 1 条记录"_s);
    }
};

QTEST_MAIN(SearchingTest)
#include "tst_searching.moc"
