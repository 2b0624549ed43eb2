/*
 * Checks the catalogue tree against a real test knowledge base, with the tree, helper, document
 * view, catalogue and handlers wired together. Each test calls build() to wire the objects, adds
 * rows to the base, and calls indexCatalogue(). It then drives the QTreeWidget with clicks and
 * keys and checks the flat item list, the number of statements run, the status messages and the
 * text in the view. An item whose children are not loaded yet holds one placeholder child, so it
 * can show an expander. When the item is first opened, the real children replace the placeholder.
 */
#include "catalogue/AdjustState.h"
#include "catalogue/CatalogueHandlers.h"
#include "catalogue/CatalogueTree.h"
#include "catalogue/ItemKinds.h"
#include "catalogue/TreeBox.h"
#include "catalogue/TreeBoxHelper.h"
#include "documents/DocumentView.h"
#include "documents/HtmlView.h"
#include "interfaces/StatusView.h"
#include "resources/WelcomePage.h"
#include "store/Statements.h"
#include "tests/catalogue/support/PaintRecorder.h"
#include "tests/catalogue/support/TestPictures.h"
#include "tests/support/RecordingViews.h"
#include "tests/support/TestKnowledgeBases.h"

#include <QStyledItemDelegate>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// One expected row in the flat, tree-ordered item list. value is the stored ID (0 for a
// placeholder), parent is the flat index of the parent item or -1 for the top level, and picture
// must match both the normal and the selected image.
struct Item {
    QString text;
    int value;
    int parent;
    int picture;
};

// The placeholder title as a QString, so it can be compared with item texts and stored as a row
// title.
const QString placeholder = loadingPlaceholderText.toString();

} // namespace

// The catalogue wired as the main window wires it, on a real knowledge base.
class CatalogueTreeTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test; the tree itself is built by each test, because
    // knowledgeBaseWithoutTable must create its own base first.
    void init();
    void cleanup();

    void emptyKnowledgeBase();
    void knowledgeBaseWithoutTable();
    void topLevelRowsAndPlaceholders();
    void firstOpeningLoadsChildrenOnce();
    void childrenDeletedAfterIndexing();
    void storedItemTitledLikeThePlaceholder();
    void keysOpenOnlyItemsWithChildren();
    void openingAWholeBranchEndsOnDamagedFiles();
    void reloadMovesTheCurrentItemToTheDirectory();
    void selectionShowsTheCurrentItem();
    void selectionInAdjustModeGoesToTheHook();

private:
    // Makes the base only when the test has not made one, so a base made beforehand keeps its
    // table layout.
    void build(TestKnowledgeBase::Table table = TestKnowledgeBase::Table::Created);
    void expectItems(const QList<Item>& items);
    void clickExpander(int index);
    quint64 statements() const;

    std::unique_ptr<TestKnowledgeBase> m_base;
    std::unique_ptr<QTreeWidget> m_widget;
    // Used to learn which texts were actually painted, so a test can show that the placeholder
    // never reached the screen.
    PaintRecorder* m_painted = nullptr;
    TreeBox* m_box = nullptr;
    std::unique_ptr<TreeBoxHelper> m_helper;
    RecordingStatus m_status;
    AdjustState m_adjust;
    std::unique_ptr<HtmlView> m_viewBox;
    std::unique_ptr<DocumentView> m_view;
    std::unique_ptr<CatalogueTree> m_catalogue;
    std::unique_ptr<CatalogueHandlers> m_handlers;
};

// Clears the status messages, busy counters and adjust flag, so counts from one test do not carry
// into the next.
void CatalogueTreeTest::init() {
    m_status = {};
    m_adjust = {};
}

void CatalogueTreeTest::build(TestKnowledgeBase::Table table) {
    if (!m_base) {
        m_base = std::make_unique<TestKnowledgeBase>(table);
        QVERIFY(m_base->isReady());
    }
    m_widget = std::make_unique<QTreeWidget>();
    // The widget needs a real size so that visualItemRect gives rows that clicks can reach.
    m_widget->resize(300, 500);
    m_painted = new PaintRecorder(m_widget.get());
    m_widget->setItemDelegate(m_painted);
    m_box = new TreeBox(*m_widget, testPictures());
    m_helper = std::make_unique<TreeBoxHelper>(*m_box);
    m_viewBox = std::make_unique<HtmlView>();
    DatabaseObjects& database = m_base->database();
    m_view = std::make_unique<DocumentView>(m_base->runDirectory(), database.primaryRecordSet,
                                            *m_viewBox);
    // The catalogue reports its progress to m_status, which the tests read back as messages and
    // busy counts.
    m_catalogue = std::make_unique<CatalogueTree>(*m_helper, database, m_status);
    m_handlers = std::make_unique<CatalogueHandlers>(*m_helper, *m_catalogue, m_adjust, *m_view);
    m_widget->show();
    // Waits until the window is exposed, because clicks and repaints sent before that would not
    // reach the viewport.
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
}

// Each object is reset before the objects it was built on, handlers first and knowledge base last,
// so none outlives what it refers to.
void CatalogueTreeTest::cleanup() {
    m_handlers.reset();
    m_catalogue.reset();
    m_view.reset();
    m_viewBox.reset();
    m_helper.reset();
    m_widget.reset();
    m_base.reset();
}

void CatalogueTreeTest::expectItems(const QList<Item>& items) {
    // The count is compared first, so the loop never asks for an index the box does not have.
    QCOMPARE(m_box->itemCount(), items.size());
    for (int index = 0; index < items.size(); ++index) {
        const Item& item = items[index];
        QCOMPARE(m_box->itemText(index), item.text);
        QCOMPARE(m_box->itemValue(index), item.value);
        QCOMPARE(m_box->parentItem(index), item.parent);
        QCOMPARE(m_box->itemImage(index), item.picture);
        QCOMPARE(m_box->selectedImage(index), item.picture);
    }
}

void CatalogueTreeTest::clickExpander(int index) {
    // Clicks half an indentation to the left of the row, where the branch indicator sits, so
    // expansion toggles without any key press. For example, with an indentation of 20 the click
    // lands 10 pixels left of the row.
    const QRect row = m_widget->visualItemRect(m_box->treeItem(index));
    QTest::mouseClick(m_widget->viewport(), Qt::LeftButton, {},
                      QPoint(row.left() - m_widget->indentation() / 2, row.center().y()));
}

quint64 CatalogueTreeTest::statements() const {
    // A running total of statements on the connection; tests subtract an earlier reading to count
    // the queries a step cost.
    return m_base->database().connection.statementCount();
}

void CatalogueTreeTest::emptyKnowledgeBase() {
    build();
    m_catalogue->indexCatalogue();
    QCOMPARE(m_status.messages, (QStringList{u"正在索引目录...共0条..."_s, u"目录索引完毕"_s}));
    QCOMPARE(m_box->itemCount(), 0);
    QCOMPARE(m_box->currentItem(), -1);
    // One busy stretch was entered and left again, so the depth is back at zero.
    QCOMPARE(m_status.busyStretches, 1);
    QCOMPARE(m_status.busyDepth, 0);
}

void CatalogueTreeTest::knowledgeBaseWithoutTable() {
    m_base = std::make_unique<TestKnowledgeBase>(TestKnowledgeBase::Table::Missing);
    QVERIFY(m_base->isReady());
    build();
    m_catalogue->indexCatalogue();
    // With no table the count reads -1, yet indexing still ends normally and leaves no items.
    QCOMPARE(m_status.messages, (QStringList{u"正在索引目录...共-1条..."_s, u"目录索引完毕"_s}));
    QCOMPARE(m_box->itemCount(), 0);
}

void CatalogueTreeTest::topLevelRowsAndPlaceholders() {
    build();
    TestKnowledgeBase& base = *m_base;
    QVERIFY(base.addDirectory(1, 0, u"甲"_s));
    QVERIFY(base.addDirectory(11, 1, u"甲一"_s));
    QVERIFY(base.addDocument(12, 1, u"甲二"_s));
    QVERIFY(base.addDocument(2, 0, u"乙"_s));
    QVERIFY(base.addDirectory(3, 0, u"丙"_s));
    QVERIFY(base.addDocument(4, 0, u"丁"_s)); // a document with child rows
    QVERIFY(base.addDocument(41, 4, u"丁一"_s));
    QVERIFY(base.addRowOfType(5, 0, u"戊"_s, 7));
    QVERIFY(base.addDirectory(6, 0, u"己"_s));
    QVERIFY(base.addDocument(61, 6, u"己一"_s));

    const quint64 before = statements();
    m_catalogue->indexCatalogue();
    // The top level, one look-ahead per item, a second one per item with children.
    QCOMPARE(statements() - before, 1u + 6u + 3u);
    // The placeholder takes the directory picture when a child is a directory (甲), and the
    // document picture otherwise (丁, 己). Rows of type 7 and documents with children both show as
    // closed directories at the top level.
    expectItems({{u"甲"_s, 1, -1, ClosedDirectory},
                 {placeholder, 0, 0, ClosedDirectory}, // 甲 has a sub-directory
                 {u"乙"_s, 2, -1, Document},
                 {u"丙"_s, 3, -1, ClosedDirectory},
                 {u"丁"_s, 4, -1, ClosedDirectory},
                 {placeholder, 0, 4, Document}, // 丁 holds documents only
                 {u"戊"_s, 5, -1, ClosedDirectory},
                 {u"己"_s, 6, -1, ClosedDirectory},
                 {placeholder, 0, 7, Document}});
    QCOMPARE(m_status.messages, (QStringList{u"正在索引目录...共6条..."_s, u"目录索引完毕"_s}));
    QCOMPARE(m_box->currentItem(), -1);
    QVERIFY(!m_box->treeItem(0)->isExpanded());
    // 丙 has no child rows, so it gets no placeholder and no expander.
    QCOMPARE(m_box->treeItem(3)->childCount(), 0);
}

void CatalogueTreeTest::firstOpeningLoadsChildrenOnce() {
    build();
    TestKnowledgeBase& base = *m_base;
    QVERIFY(base.addDirectory(1, 0, u"甲"_s));
    QVERIFY(base.addDirectory(11, 1, u"甲一"_s));
    QVERIFY(base.addDocument(111, 11, u"甲一一"_s));
    QVERIFY(base.addDocument(12, 1, u"甲二"_s)); // below the top level: a leaf
    QVERIFY(base.addDocument(121, 12, u"甲二一"_s));
    QVERIFY(base.addDirectory(13, 1, u"甲三"_s)); // no child rows
    QVERIFY(base.addRowOfType(14, 1, u"甲四"_s, 9));
    QVERIFY(base.addDocument(2, 0, u"乙"_s));
    m_catalogue->indexCatalogue();
    m_status.messages.clear();

    m_painted->painted.clear();
    const quint64 before = statements();
    clickExpander(0);
    // The children, one look-ahead per child directory.
    QCOMPARE(statements() - before, 1u + 3u);
    QVERIFY(m_box->treeItem(0)->isExpanded());
    expectItems({{u"甲"_s, 1, -1, OpenDirectory},
                 {u"甲一"_s, 11, 0, ClosedDirectory},
                 {placeholder, 0, 1, Document},
                 {u"甲二"_s, 12, 0, Document},
                 {u"甲三"_s, 13, 0, ClosedDirectory},
                 {u"甲四"_s, 14, 0, ClosedDirectory},
                 {u"乙"_s, 2, -1, Document}});
    QCOMPARE(m_box->treeItem(3)->childCount(), 0);
    QCOMPARE(m_box->treeItem(4)->childCount(), 0);
    QCOMPARE(m_status.messages, (QStringList{u"正在获取【甲】的子项数据..."_s, u"刷新完毕"_s}));
    QCOMPARE(m_status.busyDepth, 0);
    // The user never sees the placeholder, only the loaded children.
    m_widget->repaint();
    QVERIFY(m_painted->painted.contains(u"甲三"_s));
    QVERIFY(!m_painted->painted.contains(placeholder));

    // Closing keeps the loaded children: the count stays 7 and only the picture changes.
    clickExpander(0);
    QCOMPARE(m_box->itemImage(0), ClosedDirectory);
    QCOMPARE(m_box->selectedImage(0), ClosedDirectory);
    QCOMPARE(m_box->itemCount(), 7);
    clickExpander(0);
    QCOMPARE(m_box->itemImage(0), OpenDirectory);
    // Reopening runs no statements and adds no status messages, so the children are loaded only
    // once.
    QCOMPARE(statements(), before + 4u);
    QCOMPARE(m_status.messages.size(), 2);
}

void CatalogueTreeTest::childrenDeletedAfterIndexing() {
    build();
    QVERIFY(m_base->addDirectory(1, 0, u"甲"_s));
    QVERIFY(m_base->addDocument(11, 1, u"甲一"_s));
    QVERIFY(m_base->addDocument(2, 0, u"乙"_s));
    m_catalogue->indexCatalogue();
    // The rows go away after the placeholder was made, so opening finds no children.
    QVERIFY(m_base->execute(deleteChildren(u"1"_s)));
    clickExpander(0);
    expectItems({{u"甲"_s, 1, -1, OpenDirectory}, {u"乙"_s, 2, -1, Document}});
    // The stale placeholder is removed, so 甲 is left open with no children.
    QCOMPARE(m_box->treeItem(0)->childCount(), 0); // no open button any more
}

void CatalogueTreeTest::storedItemTitledLikeThePlaceholder() {
    build();
    QVERIFY(m_base->addDirectory(1, 0, u"甲"_s));
    QVERIFY(m_base->addDocument(11, 1, placeholder));
    m_catalogue->indexCatalogue();
    clickExpander(0);
    expectItems({{u"甲"_s, 1, -1, OpenDirectory}, {placeholder, 11, 0, Document}});
    clickExpander(0);
    const quint64 before = statements();
    clickExpander(0);
    // A loaded child that merely bears the placeholder's title does not bring a reload, so the
    // reload choice does not rest on the child's text alone.
    QCOMPARE(statements(), before);
    QCOMPARE(m_box->itemValue(1), 11);
}

void CatalogueTreeTest::keysOpenOnlyItemsWithChildren() {
    build();
    QVERIFY(m_base->addDocument(1, 0, u"文档"_s));
    QVERIFY(m_base->addDirectory(2, 0, u"空目录"_s));
    QVERIFY(m_base->addDirectory(3, 0, u"目录"_s));
    QVERIFY(m_base->addDocument(31, 3, u"子文档"_s));
    m_catalogue->indexCatalogue();

    // + and * on a leaf open nothing: a document stays a document.
    for (int leaf : {0, 1}) {
        for (Qt::Key key : {Qt::Key_Plus, Qt::Key_Asterisk}) {
            m_widget->setCurrentItem(m_box->treeItem(leaf));
            QTest::keyClick(m_widget.get(), key);
            QVERIFY(!m_box->treeItem(leaf)->isExpanded());
        }
    }
    // Moves from 空目录, the last leaf tried, down to 目录.
    QTest::keyClick(m_widget.get(), Qt::Key_Down); // 目录
    QTest::keyClick(m_widget.get(), Qt::Key_Plus);
    expectItems({{u"文档"_s, 1, -1, Document},
                 {u"空目录"_s, 2, -1, ClosedDirectory},
                 {u"目录"_s, 3, -1, OpenDirectory},
                 {u"子文档"_s, 31, 2, Document}});
}

void CatalogueTreeTest::openingAWholeBranchEndsOnDamagedFiles() {
    build();
    // 甲 ⊃ 乙 ⊃ 丙 ⊃ 丁 in a sound branch; then, damaged: a second row with
    // 甲's ID below 乙 (甲 holds itself through it), a row without an ID below
    // 甲 (its children are the whole top level) and 戊, the only child of a
    // row that is its own parent and shares 戊's ID.
    QVERIFY(m_base->addDirectory(1, 0, u"甲"_s));
    QVERIFY(m_base->addDirectory(2, 1, u"乙"_s));
    QVERIFY(m_base->addDirectory(3, 2, u"丙"_s));
    QVERIFY(m_base->addDocument(4, 3, u"丁"_s));
    QVERIFY(m_base->addDirectory(1, 2, u"甲的重影"_s));
    QVERIFY(m_base->execute(u"Insert Into NKTB (NFID,NTitle,NType) Values ('1','无号',0)"_s));
    QVERIFY(m_base->addDirectory(5, 0, u"戊"_s));
    QVERIFY(m_base->addDirectory(5, 5, u"戊的重影"_s));
    m_catalogue->indexCatalogue();

    for (const QString& top : {u"甲"_s, u"戊"_s}) {
        int index = 0;
        // The parent check matters because 无号 holds the whole top level, so a second 戊 appears
        // deeper in the list.
        while (m_box->itemText(index) != top || m_box->parentItem(index) != -1)
            ++index;
        m_widget->setCurrentItem(m_box->treeItem(index));
        // The asterisk opens the whole branch below the current item.
        QTest::keyClick(m_widget.get(), Qt::Key_Asterisk);
        QVERIFY(m_box->treeItem(index)->isExpanded());
    }
    // Each stored ID opened once a key press: the sound branch wholly, the
    // damage one level deep (无号 holds the top level, 戊 among it), and no
    // placeholder left in an opened item.
    QStringList opened;
    for (int index = 0; index < m_box->itemCount(); ++index) {
        QTreeWidgetItem* item = m_box->treeItem(index);
        if (item->isExpanded())
            opened << m_box->itemText(index);
        if (m_box->itemText(index) == placeholder)
            QVERIFY(!item->parent()->isExpanded());
    }
    QCOMPARE(opened, QStringList({u"甲"_s, u"乙"_s, u"丙"_s, u"无号"_s, u"戊"_s, u"戊"_s}));
}

void CatalogueTreeTest::reloadMovesTheCurrentItemToTheDirectory() {
    build();
    QVERIFY(m_base->addDirectory(1, 0, u"甲"_s, u"甲的正文"_s));
    QVERIFY(m_base->addDocument(11, 1, u"甲一"_s, u"甲一的正文"_s));
    QVERIFY(m_base->addDocument(12, 1, u"甲二"_s, u"甲二的正文"_s));
    m_catalogue->indexCatalogue();
    clickExpander(0);
    m_widget->setCurrentItem(m_box->treeItem(2));
    QCOMPARE(m_viewBox->toPlainText(), u"甲二的正文"_s);

    QVERIFY(m_base->addDocument(13, 1, u"甲三"_s));
    // Reloads 甲's children while 甲二 is current. The current item moves up to 甲 and the view then
    // shows 甲's body.
    m_catalogue->loadChildren(0);
    QCOMPARE(m_box->currentItem(), 0);
    QCOMPARE(m_viewBox->toPlainText(), u"甲的正文"_s);
    expectItems({{u"甲"_s, 1, -1, OpenDirectory},
                 {u"甲一"_s, 11, 0, Document},
                 {u"甲二"_s, 12, 0, Document},
                 {u"甲三"_s, 13, 0, Document}});
}

void CatalogueTreeTest::selectionShowsTheCurrentItem() {
    build();
    QVERIFY(m_base->addDocument(1, 0, u"甲"_s, u"<p>甲的正文</p>"_s));
    QVERIFY(m_base->addDocument(2, 0, u"乙"_s));
    m_catalogue->indexCatalogue();

    QTest::mouseClick(m_widget->viewport(), Qt::LeftButton, {},
                      m_widget->visualItemRect(m_box->treeItem(0)).center());
    QCOMPARE(m_viewBox->toPlainText(), u"甲的正文"_s);
    QCOMPARE(m_helper->currentItemText(), u"甲"_s);
    QTest::keyClick(m_widget.get(), Qt::Key_Down); // 乙 has no body
    // The welcome page shown for an item without a body is kept here to compare with the page
    // shown after rebuilding.
    const QString welcome = m_viewBox->toPlainText();
    QVERIFY(welcome.contains(u"欢迎使用"_s));
    QTest::keyClick(m_widget.get(), Qt::Key_Up);
    QCOMPARE(m_viewBox->toPlainText(), u"甲的正文"_s);

    // Rebuilding the tree leaves no current item: showItem("0").
    m_catalogue->indexCatalogue();
    QCOMPARE(m_box->currentItem(), -1);
    QCOMPARE(m_helper->currentItemText(), QString());
    QCOMPARE(m_viewBox->toPlainText(), welcome);
}

void CatalogueTreeTest::selectionInAdjustModeGoesToTheHook() {
    build();
    QVERIFY(m_base->addDirectory(1, 0, u"甲"_s, u"甲的正文"_s));
    QVERIFY(m_base->addDirectory(2, 0, u"乙"_s, u"乙的正文"_s));
    m_catalogue->indexCatalogue();
    QStringList targets;
    // In adjust mode the hook receives the selection; it records the text of the current item at
    // each call.
    m_handlers->setAdjustHandler([&] { targets << m_helper->currentItemText(); });
    m_widget->setCurrentItem(m_box->treeItem(0));
    QCOMPARE(m_viewBox->toPlainText(), u"甲的正文"_s);

    // While adjust mode is active, selecting an item calls the hook and leaves the view on 甲's
    // body.
    m_adjust.active = true;
    m_widget->setCurrentItem(m_box->treeItem(1));
    QCOMPARE(targets, QStringList{u"乙"_s});
    QCOMPARE(m_viewBox->toPlainText(), u"甲的正文"_s);
    // A tree left without a current item offers no target.
    m_catalogue->indexCatalogue();
    // Rebuilding leaves no current item, so the hook is not called again.
    QCOMPARE(targets, QStringList{u"乙"_s});

    m_adjust.active = false;
    // Once adjust mode is off, selecting shows the item's body in the view again.
    m_widget->setCurrentItem(m_box->treeItem(1));
    QCOMPARE(m_viewBox->toPlainText(), u"乙的正文"_s);
}

QTEST_MAIN(CatalogueTreeTest)
#include "tst_cataloguetree.moc"
