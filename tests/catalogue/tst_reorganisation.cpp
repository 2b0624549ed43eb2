/*
 * Tests the catalogue's reorganisation through a real tree box on the offscreen platform. It
 * covers the context menu, the adjust mode in which a marked item is offered a move into each new
 * current directory, moves to the top level, drag-and-drop moves and deletions. Each test builds
 * its own Fixture, which writes a nine-item knowledge base into a temporary directory and shows
 * the window, then acts through clicks, keys, menu actions or synthetic drag events. Yes/no
 * answers queued on ScriptedPrompts are used by the confirmation prompts in turn, and each
 * question asked is recorded. Results are read back from the stored NFID of rows, the tree box in
 * pre-order, the status messages and the adjust state.
 */
#include "catalogue/Catalogue.h"
#include "catalogue/ItemKinds.h"
#include "catalogue/TreeBox.h"
#include "documents/DocumentView.h"
#include "documents/HtmlView.h"
#include "interfaces/Prompts.h"
#include "store/DatabaseObjects.h"
#include "store/ItemRecords.h"
#include "store/Statements.h"
#include "tests/catalogue/support/TestPictures.h"
#include "tests/support/RecordingViews.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestKnowledgeBases.h"

#include <QDir>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <sqlite3.h>

#include <deque>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A knowledge base file holding
//   目录A (1) ⊃ { 目录B (2) ⊃ { 文档C (3), 目录I (9) }, 文档D (4) }
//   目录E (5) ⊃ { 文档F (6), 文档G (7) }
//   文档H (8)
// shown in a real tree box on the offscreen platform, with the catalogue,
// its handlers and the reorganisation in one component, as the main window
// builds them.
// The catalogue is indexed: 目录A 0, its placeholder 1, 目录E 2, its
// placeholder 3, 文档H 4.
struct Fixture {
    // Members are built in declaration order, so the temporary directory must come before path and
    // documentView, which both read it; it is also destroyed after the window.
    QTemporaryDir directory;
    QString path = directory.filePath(u"知识库.db"_s);
    DatabaseObjects database;
    RecordingStatus status;
    ScriptedPrompts prompts;
    QWidget window;
    // The window is the widget's Qt parent and deletes it; the view below is owned the same way.
    QTreeWidget* widget = new QTreeWidget(&window);
    TreeBox* box = new TreeBox(*widget, testPictures());
    HtmlView* view = new HtmlView(&window);
    DocumentView documentView{directory.path(), database.primaryRecordSet, *view};
    ContextMenu menu = createContextMenu(&window);
    QList<EditMode> editsStarted;
    // The callback records every edit session the catalogue starts, so tests can compare the modes
    // in order.
    Catalogue component{*box, menu, database, status, prompts, documentView, [this](EditMode mode) {
                            editsStarted << mode;
                        }};
    // These references point into the component and are valid for the fixture's whole life.
    CatalogueTree& catalogue = component.tree();
    AdjustState& adjust = component.adjustState();
    Reorganisation& reorganisation = component.reorganisation();

    // The order matters: the file must exist and be open before rows are added, and the window
    // must be exposed before indexing so that clicks and row rectangles land on painted rows.
    Fixture() {
        QDir(directory.path()).mkpath(u"Data"_s); // the home of TempPage
        if (!createKnowledgeBaseFile(path))
            QTest::qFail("cannot write the knowledge base", __FILE__, __LINE__);
        openConnection();
        // Each call stores one row whose ID follows the order of the calls, so 目录A gets 1 and 目录I,
        // added last, gets 9; the first argument is the parent's NFID, with "0" for the top level.
        addDirectory(database, u"0"_s, u"目录A"_s, QString(), QString());
        addDirectory(database, u"1"_s, u"目录B"_s, QString(), QString());
        addDocument(database, u"2"_s, u"文档C"_s, QString(), u"正文C"_s);
        addDocument(database, u"1"_s, u"文档D"_s, QString(), u"正文D"_s);
        addDirectory(database, u"0"_s, u"目录E"_s, QString(), QString());
        addDocument(database, u"5"_s, u"文档F"_s, QString(), u"正文F"_s);
        addDocument(database, u"5"_s, u"文档G"_s, QString(), u"正文G"_s);
        addDocument(database, u"0"_s, u"文档H"_s, QString(), u"正文H"_s);
        addDirectory(database, u"2"_s, u"目录I"_s, QString(), QString());

        window.resize(540, 480);
        widget->setGeometry(0, 0, 320, 480);
        view->setGeometry(320, 0, 220, 480);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            QTest::qFail("the window was not shown", __FILE__, __LINE__);
        // Indexing loads only the top level and gives each directory a placeholder child, giving
        // indexedTree; the status is then cleared so each test sees only its own messages.
        catalogue.indexCatalogue();
        status.messages.clear();
    }

    void openConnection() { database.connection.open(path, QString()); }

    // Adds SQL of SQLite's own to the file behind the program's back, e.g. a
    // trigger that makes one statement fail.
    void alterFile(const char* sql) {
        // The program's connection is closed while a separate SQLite handle writes the schema
        // change, then reopened so later statements run against the altered file.
        database.connection.close();
        sqlite3* handle = nullptr;
        // The SQL runs only if the open succeeded; the handle is closed either way, since
        // sqlite3_open can hand back a handle even when it fails.
        const bool done = sqlite3_open(path.toUtf8().constData(), &handle) == SQLITE_OK &&
                          sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(handle);
        if (!done)
            QTest::qFail("cannot alter the knowledge base", __FILE__, __LINE__);
        openConnection();
    }

    // The tree box in pre-order, one dot per level before each text.
    QStringList tree() const {
        QStringList items;
        for (int i = 0; i < box->itemCount(); ++i) {
            QString dots;
            for (int p = box->parentItem(i); p != -1; p = box->parentItem(p))
                dots += u'.';
            items << dots + box->itemText(i);
        }
        return items;
    }
    // Returns the first match or -1; fixture titles are unique, but every placeholder shares one
    // text, so only the first placeholder can be found this way.
    int indexOf(const QString& text) const {
        for (int i = 0; i < box->itemCount(); ++i)
            if (box->itemText(i) == text)
                return i;
        return -1;
    }
    // A point on the item's label (its picture and text), scrolled into sight.
    QPoint labelPoint(const QString& text) const {
        QTreeWidgetItem* item = box->treeItem(indexOf(text));
        widget->scrollToItem(item);
        const QRect cell = widget->visualItemRect(item);
        if (cell.isEmpty())
            QTest::qFail(qPrintable(u"out of sight: "_s + text), __FILE__, __LINE__);
        return QPoint(cell.left() + 24, cell.center().y());
    }
    // A click on the item's label, as the user selects it.
    void select(const QString& text) {
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, labelPoint(text));
    }
    // Expanding raises the tree box's itemExpanding, which the catalogue answers by replacing the
    // placeholder with the loaded children.
    void expand(const QString& text) { widget->expandItem(box->treeItem(indexOf(text))); }

    // The stored NFID of the item, none when it is gone.
    std::optional<QString> storedParent(int id) {
        RecordSet rows;
        rows.setConnection(&database.connection);
        rows.open(selectItemById(QString::number(id)));
        if (rows.recordCount() != 1)
            return std::nullopt;
        return rows.readText(u"NFID"_s);
    }
    // Counts the rows selectLastId yields; the tests compare it with the nine stored items, e.g. 7
    // after both documents of 目录E are deleted.
    int storedCount() {
        RecordSet rows;
        rows.setConnection(&database.connection);
        rows.open(selectLastId());
        return rows.recordCount();
    }
};

// The tree right after indexing: three top-level items, each directory holding one placeholder.
const QStringList indexedTree = {u"目录A"_s, u".正在读取..."_s, u"目录E"_s, u".正在读取..."_s,
                                 u"文档H"_s};

// A point of the viewport below the last item.
QPoint belowItems(const Fixture& f) {
    // With the fixture's few rows in a 480-pixel-high box, four pixels above the viewport's bottom
    // is always below the last row.
    return QPoint(f.widget->viewport()->width() / 2, f.widget->viewport()->height() - 4);
}

// A right-button click on the viewport below the last item.
void rightClickBelowItems(Fixture& f) {
    // The check guards the test's premise: if a row stood there, the click would make it current.
    QVERIFY(!f.widget->itemAt(belowItems(f)));
    QTest::mouseClick(f.widget->viewport(), Qt::RightButton, {}, belowItems(f));
}

// Ends a drag of the item titled moving within the tree box with a drop on
// the item titled target, or below the items when target is empty, and lets
// the drop be handled.
void drop(Fixture& f, const QString& moving, const QString& target = QString()) {
    // The drag data is made by the tree box itself, so it names the moving item as a real drag
    // would.
    const std::unique_ptr<QMimeData> data(f.box->dragData(f.indexOf(moving)));
    QVERIFY(data);
    const QPoint position =
        target.isEmpty() ? belowItems(f)
                         : f.widget->visualItemRect(f.box->treeItem(f.indexOf(target))).center();
    // The viewport must accept the drag's entry before it takes the drop, as the platform sends
    // them.
    QDragEnterEvent enter(position, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.widget->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent dropped(position, Qt::MoveAction, data.get(), Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.widget->viewport(), &dropped);
    QVERIFY(dropped.isAccepted());
    // The tree box reports a drop only after the drop event has returned, so the queued report is
    // run here before the caller checks results.
    QCoreApplication::processEvents();
}

} // namespace

// Every slot builds a fresh Fixture, so no database, tree or adjust state carries from one test to
// the next.
class ReorganisationTest : public QObject {
    Q_OBJECT

private slots:
    void menuHasItsItemsInOrder();
    void menuOpensForCurrentItemAndSwitchesItems();
    void menuStaysClosedWithoutKnowledgeBaseOrCurrentItem();
    void addAndEditItemsStartEditSessions();
    void refreshReloadsCurrentItemsChildren();
    void adjustModeOffersEachNewCurrentItem();
    void adjustModeTakesClickedItems();
    void moveIntoItsOwnParentRebuilds();
    void moveIntoOwnBranchIsRefused();
    void moveToTopLevel();
    void moveToTopLevelAnsweredNoKeepsAdjustMode();
    void failedMovesKeepTreeAndMode();
    void cancelAndNewKnowledgeBaseEndAdjustMode();
    void dropOntoDirectoryMovesAfterAsking();
    void dropBelowItemsMovesToTopLevel();
    void dropsThatAreRefused();
    void dropLeavesAdjustModeAsItIs();
    void deleteDocumentsInOpenDirectory();
    void deleteTopLevelItems();
    void deleteDirectoryWithSubdirectoryIsRefused();
    void deleteDirectoryIsOneTransaction();
};

// Separators are written as "-" so positions can be compared; index 6 is the submenu action, after
// two adds, a separator, refresh, a separator and edit.
void ReorganisationTest::menuHasItsItemsInOrder() {
    QWidget parent;
    const ContextMenu m = createContextMenu(&parent);
    auto captions = [](const QMenu* menu) {
        QStringList list;
        for (const QAction* item : menu->actions())
            list << (item->isSeparator() ? u"-"_s : item->text());
        return list;
    };
    QCOMPARE(m.menu->title(), u"右键"_s);
    QCOMPARE(captions(m.menu), QStringList({u"添加文档"_s, u"添加目录"_s, u"-"_s, u"刷新"_s, u"-"_s,
                                            u"编辑"_s, u"调整位置"_s, u"-"_s, u"删除"_s}));
    QCOMPARE(m.menu->actions().at(6), m.adjustMenu->menuAction());
    QCOMPARE(captions(m.adjustMenu),
             QStringList({u"手动调整"_s, u"到根目录"_s, u"-"_s, u"取消调整"_s}));
    for (const QMenu* menu : {m.menu, m.adjustMenu})
        for (const QAction* item : menu->actions())
            QVERIFY2(item->isEnabled(), qPrintable(item->text()));
}

// The add and refresh actions depend on the current item being a directory; the others are enabled
// whatever is current.
void ReorganisationTest::menuOpensForCurrentItemAndSwitchesItems() {
    Fixture f;
    const QList<QAction*> switched = {f.menu.addDocument, f.menu.addDirectory, f.menu.refresh};
    const QList<QAction*> always = {f.menu.edit,         f.menu.adjustMenu->menuAction(),
                                    f.menu.manualAdjust, f.menu.moveToTopLevel,
                                    f.menu.cancelAdjust, f.menu.deleteItem};

    // The press below the items leaves the current document current.
    f.select(u"文档H"_s);
    // Below the five indexed rows, so the press hits no item and the current document stays
    // current.
    const QPoint empty(20, 150);
    QTest::mouseClick(f.widget->viewport(), Qt::RightButton, {}, empty);
    QCOMPARE(f.box->currentItem(), f.indexOf(u"文档H"_s));
    QVERIFY(f.menu.menu->isVisible());
    // The menu opens where the button was pressed, mapped to global coordinates.
    QCOMPARE(f.menu.menu->pos(), f.widget->viewport()->mapToGlobal(empty));
    for (QAction* item : switched)
        QVERIFY2(!item->isEnabled(), qPrintable(item->text()));
    for (QAction* item : always)
        QVERIFY2(item->isEnabled(), qPrintable(item->text()));
    f.menu.menu->hide();

    f.select(u"目录E"_s);
    rightClickBelowItems(f);
    QVERIFY(f.menu.menu->isVisible());
    for (QAction* item : switched + always)
        QVERIFY2(item->isEnabled(), qPrintable(item->text()));
    f.menu.menu->hide();
}

// A fresh fixture has no current item, so the menu stays shut and nothing is reported; with the
// connection closed it also stays shut but reports the missing knowledge base.
void ReorganisationTest::menuStaysClosedWithoutKnowledgeBaseOrCurrentItem() {
    Fixture f;
    QCOMPARE(f.box->currentItem(), -1);
    rightClickBelowItems(f);
    QVERIFY(!f.menu.menu->isVisible());
    QVERIFY(f.status.messages.isEmpty());

    f.select(u"目录A"_s);
    f.database.connection.close();
    f.status.messages.clear();
    rightClickBelowItems(f);
    QVERIFY(!f.menu.menu->isVisible());
    QCOMPARE(f.status.messages, QStringList{u"尚未连接资料库！请点击[文件]-[打开资料库]"_s});
}

// No item is current here, yet each action still starts its edit session, in the order triggered.
void ReorganisationTest::addAndEditItemsStartEditSessions() {
    Fixture f;
    f.menu.addDocument->trigger();
    f.menu.addDirectory->trigger();
    f.menu.edit->trigger();
    QVERIFY(f.editsStarted ==
            QList<EditMode>({EditMode::AddDocument, EditMode::AddDirectory, EditMode::Modify}));
}

// 文档J is added under 目录A (NFID 1) after its children were loaded, so it appears only once the
// refresh reloads the current item's children; 目录B keeps its unloaded placeholder.
void ReorganisationTest::refreshReloadsCurrentItemsChildren() {
    Fixture f;
    f.expand(u"目录A"_s);
    addDocument(f.database, u"1"_s, u"文档J"_s, QString(), QString());
    f.select(u"目录A"_s);
    f.menu.refresh->trigger();
    QCOMPARE(f.tree(), QStringList({u"目录A"_s, u".目录B"_s, u"..正在读取..."_s, u".文档D"_s,
                                    u".文档J"_s, u"目录E"_s, u".正在读取..."_s, u"文档H"_s}));
    QCOMPARE(f.status.last(), u"刷新完毕"_s);
}

// Trace: 文档H (ID 8) is marked; 目录A and 目录B each prompt and take a No, 文档D is refused without a
// prompt, and 目录E takes the Yes, storing NFID 5 and rebuilding the catalogue without 文档H at the
// top level.
void ReorganisationTest::adjustModeOffersEachNewCurrentItem() {
    Fixture f;
    f.expand(u"目录A"_s); // 目录A, .目录B, ..placeholder, .文档D, 目录E, .placeholder, 文档H
    f.select(u"文档H"_s);
    f.menu.manualAdjust->trigger();
    QVERIFY(f.adjust.active);
    QCOMPARE(f.adjust.movingId, u"8"_s);
    QCOMPARE(f.adjust.movingTitle, u"文档H"_s);
    QCOMPARE(f.status.last(), u"请选择你想要调整到的位置"_s);

    f.prompts.answerYesNo(false);
    f.prompts.answerYesNo(false);
    f.prompts.answerYesNo(true);
    f.select(u"目录A"_s);
    QTest::keyClick(f.widget, Qt::Key_Down); // 目录B
    QTest::keyClick(f.widget, Qt::Key_Down); // 文档D
    QCOMPARE(f.status.last(), u"无法将【文档H】移动到文档下"_s);
    QVERIFY(f.adjust.active);
    QTest::keyClick(f.widget, Qt::Key_Down); // 目录E
    QCOMPARE(f.prompts.asked(),
             QStringList({u"真的要将【文档H】移动到【目录A】内吗？|调整位置|information"_s,
                          u"真的要将【文档H】移动到【目录B】内吗？|调整位置|information"_s,
                          u"真的要将【文档H】移动到【目录E】内吗？|调整位置|information"_s}));
    QCOMPARE(f.storedParent(8), u"5"_s);
    QVERIFY(!f.adjust.active);
    QCOMPARE(f.tree(), QStringList({u"目录A"_s, u".正在读取..."_s, u"目录E"_s, u".正在读取..."_s}));
    QCOMPARE(f.box->currentItem(), -1);
    QCOMPARE(f.status.last(), u"目录索引完毕"_s);
}

// In the adjust mode both mouse buttons offer the move into the clicked directory, before any menu
// opens.
void ReorganisationTest::adjustModeTakesClickedItems() {
    Fixture f;
    f.select(u"文档H"_s);
    f.menu.manualAdjust->trigger();

    // The right button on another item offers the move into it first; the
    // menu then opens for it.
    f.prompts.answerYesNo(false);
    QTest::mouseClick(f.widget->viewport(), Qt::RightButton, {}, f.labelPoint(u"目录E"_s));
    QCOMPARE(f.prompts.asked(),
             QStringList{u"真的要将【文档H】移动到【目录E】内吗？|调整位置|information"_s});
    QVERIFY(f.menu.menu->isVisible());
    f.menu.menu->hide();

    // A click of the left button, answered Yes, rebuilds the tree once the
    // tree box has handled the click: no row stays highlighted.
    f.prompts.answerYesNo(true);
    QTest::mouseClick(f.widget->viewport(), Qt::LeftButton, {}, f.labelPoint(u"目录A"_s));
    QCOMPARE(f.prompts.asked().last(),
             u"真的要将【文档H】移动到【目录A】内吗？|调整位置|information"_s);
    QCOMPARE(f.storedParent(8), u"1"_s);
    QCOMPARE(f.tree(), QStringList({u"目录A"_s, u".正在读取..."_s, u"目录E"_s, u".正在读取..."_s}));
    QCOMPARE(f.box->currentItem(), -1);
    QVERIFY(f.widget->selectedItems().isEmpty());

    // A right press answered Yes moves before the release, which then opens
    // no menu (the rebuilt tree has no current item); the tree stays usable.
    f.select(u"目录E"_s);
    f.menu.manualAdjust->trigger();
    f.prompts.answerYesNo(true);
    QTest::mousePress(f.widget->viewport(), Qt::RightButton, {}, f.labelPoint(u"目录A"_s));
    QCOMPARE(f.prompts.asked().last(),
             u"真的要将【目录E】移动到【目录A】内吗？|调整位置|information"_s);
    QCOMPARE(f.storedParent(5), u"1"_s);
    QTest::mouseRelease(f.widget->viewport(), Qt::RightButton, {}, f.labelPoint(u"目录A"_s));
    QVERIFY(!f.menu.menu->isVisible());
    const QRect row = f.widget->visualItemRect(f.box->treeItem(f.indexOf(u"目录A"_s)));
    // Half an indentation left of the row is the expand button, so the click opens 目录A without
    // selecting it and shows the rebuilt children, including the moved 目录E with 文档H inside.
    QTest::mouseClick(f.widget->viewport(), Qt::LeftButton, {},
                      QPoint(row.left() - f.widget->indentation() / 2, row.center().y()));
    QCOMPARE(f.tree(), QStringList({u"目录A"_s, u".目录B"_s, u"..正在读取..."_s, u".文档D"_s,
                                    u".目录E"_s, u"..正在读取..."_s, u".文档H"_s}));
}

// Moving 目录B into the directory that already holds it still prompts, runs the statement and
// rebuilds the catalogue, leaving NFID 1 unchanged.
void ReorganisationTest::moveIntoItsOwnParentRebuilds() {
    Fixture f;
    f.expand(u"目录A"_s);
    f.select(u"目录B"_s);
    f.menu.manualAdjust->trigger();
    f.prompts.answerYesNo(true);
    f.select(u"目录A"_s);
    QCOMPARE(f.prompts.asked(),
             QStringList{u"真的要将【目录B】移动到【目录A】内吗？|调整位置|information"_s});
    QCOMPARE(f.storedParent(2), u"1"_s);
    QVERIFY(!f.adjust.active);
    QCOMPARE(f.tree(), indexedTree);
    QCOMPARE(f.status.last(), u"目录索引完毕"_s);
}

// 目录I is a grandchild, 目录B a child and 目录A the marked item itself, so each selection is refused
// with no prompt and no change to the store or tree.
void ReorganisationTest::moveIntoOwnBranchIsRefused() {
    Fixture f;
    f.select(u"目录A"_s);
    f.menu.manualAdjust->trigger();
    f.expand(u"目录A"_s);
    f.expand(u"目录B"_s);
    const QStringList expanded = f.tree();
    const QString refusal = u"无法将【目录A】移动到它自己或它的子目录下"_s;
    for (const QString& target : {u"目录I"_s, u"目录B"_s, u"目录A"_s}) {
        f.status.messages.clear();
        f.select(target);
        QCOMPARE(f.status.messages, QStringList{refusal});
    }
    QVERIFY(f.prompts.asked().isEmpty());
    QVERIFY(f.adjust.active);
    QCOMPARE(f.storedParent(1), u"0"_s);
    QCOMPARE(f.storedParent(2), u"1"_s);
    QCOMPARE(f.tree(), expanded);

    // A damaged file in which 目录A and 目录B hang from each other: the walk
    // up from 目录B ends, and 目录E may be moved there.
    f.reorganisation.cancelAdjust();
    // After this statement the stored parents of 目录A and 目录B name each other; the check for 目录E
    // must still end its walk up from 目录B and reach the prompt, answered No so nothing is stored.
    QVERIFY(f.database.connection.execute(moveItem(u"1"_s, u"2"_s)));
    f.select(u"目录E"_s);
    f.menu.manualAdjust->trigger();
    f.prompts.answerYesNo(false);
    f.select(u"目录B"_s);
    QCOMPARE(f.prompts.asked(),
             QStringList{u"真的要将【目录E】移动到【目录B】内吗？|调整位置|information"_s});
    QCOMPARE(f.storedParent(5), u"0"_s);
}

// Outside the adjust mode the current item is moved to the top level and the catalogue is rebuilt.
void ReorganisationTest::moveToTopLevel() {
    Fixture f;
    f.expand(u"目录A"_s);
    f.select(u"目录B"_s);
    f.prompts.answerYesNo(true);
    f.menu.moveToTopLevel->trigger();
    QCOMPARE(f.prompts.asked(),
             QStringList{u"真的要将【目录B】移动到根目录吗？|到根目录|information"_s});
    QCOMPARE(f.storedParent(2), u"0"_s);
    const QStringList moved = {u"目录A"_s, u".正在读取..."_s, u"目录B"_s, u".正在读取..."_s,
                               u"目录E"_s, u".正在读取..."_s, u"文档H"_s};
    QCOMPARE(f.tree(), moved);

    // A top-level item in the adjust mode: the statement runs, the catalogue
    // is rebuilt and the mode ends.
    f.expand(u"目录E"_s);
    f.select(u"目录E"_s);
    f.menu.manualAdjust->trigger();
    f.prompts.answerYesNo(true);
    f.menu.moveToTopLevel->trigger();
    QCOMPARE(f.prompts.asked().last(), u"真的要将【目录E】移动到根目录吗？|到根目录|information"_s);
    QCOMPARE(f.storedParent(5), u"0"_s);
    QVERIFY(!f.adjust.active);
    QCOMPARE(f.tree(), moved);
    QCOMPARE(f.status.last(), u"目录索引完毕"_s);
}

// A No leaves the marked item, its stored parent and the expanded tree exactly as they were.
void ReorganisationTest::moveToTopLevelAnsweredNoKeepsAdjustMode() {
    Fixture f;
    f.expand(u"目录A"_s);
    f.select(u"文档D"_s);
    f.menu.manualAdjust->trigger();
    const QStringList expanded = f.tree();
    f.prompts.answerYesNo(false);
    f.menu.moveToTopLevel->trigger();
    QCOMPARE(f.prompts.asked(),
             QStringList{u"真的要将【文档D】移动到根目录吗？|到根目录|information"_s});
    QVERIFY(f.adjust.active);
    QCOMPARE(f.adjust.movingId, u"4"_s);
    QCOMPARE(f.adjust.movingTitle, u"文档D"_s);
    QCOMPARE(f.storedParent(4), u"1"_s);
    QCOMPARE(f.tree(), expanded);
}

// The trigger aborts every UPDATE on NKTB, so every move statement fails.
void ReorganisationTest::failedMovesKeepTreeAndMode() {
    Fixture f;
    f.alterFile("CREATE TRIGGER refuse_moves BEFORE UPDATE ON NKTB "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    f.expand(u"目录A"_s);
    f.select(u"文档D"_s);
    f.menu.manualAdjust->trigger();
    const QStringList expanded = f.tree();

    f.prompts.answerYesNo(true);
    // 文档D is marked, so selecting 目录E offers to move 文档D there; the failed statement leaves the
    // mode on.
    f.select(u"目录E"_s);
    QCOMPARE(f.status.last(), u"移动【文档D】失败！"_s);
    QVERIFY(f.adjust.active);

    f.prompts.answerYesNo(true);
    // The top-level move acts on the current item, 目录E, not on the marked 文档D, which is why the
    // failure names 目录E and 文档D stays marked.
    f.menu.moveToTopLevel->trigger();
    QCOMPARE(f.status.last(), u"移动【目录E】失败！"_s);
    QVERIFY(f.adjust.active);
    QCOMPARE(f.adjust.movingId, u"4"_s);
    QCOMPARE(f.storedParent(4), u"1"_s);
    QCOMPARE(f.tree(), expanded);
    QCOMPARE(f.box->currentItem(), f.indexOf(u"目录E"_s));
}

// Cancelling ends the mode but leaves the marked ID and title in place; a change of knowledge base
// also ends it, so the later selection prompts nothing.
void ReorganisationTest::cancelAndNewKnowledgeBaseEndAdjustMode() {
    Fixture f;
    f.select(u"文档H"_s);
    f.menu.manualAdjust->trigger();
    f.menu.cancelAdjust->trigger();
    QVERIFY(!f.adjust.active);
    QCOMPARE(f.status.last(), u"已退出调整模式"_s);
    QCOMPARE(f.adjust.movingId, u"8"_s);
    QCOMPARE(f.adjust.movingTitle, u"文档H"_s);
    f.select(u"目录E"_s); // an ordinary selection: nothing is asked

    f.menu.manualAdjust->trigger();
    f.component.knowledgeBaseChanged(false);
    QVERIFY(!f.adjust.active);
    f.select(u"目录A"_s);
    QVERIFY(f.prompts.asked().isEmpty());
}

// A No leaves store, tree and status untouched; a Yes stores NFID 5, rebuilds the catalogue with
// no current item and does not switch the adjust mode on.
void ReorganisationTest::dropOntoDirectoryMovesAfterAsking() {
    Fixture f;
    f.expand(u"目录A"_s);
    const QStringList expanded = f.tree();
    f.status.messages.clear();
    f.prompts.answerYesNo(false);
    drop(f, u"文档D"_s, u"目录E"_s);
    QCOMPARE(f.prompts.asked(),
             QStringList{u"真的要将【文档D】移动到【目录E】内吗？|调整位置|information"_s});
    QCOMPARE(f.storedParent(4), u"1"_s);
    QCOMPARE(f.tree(), expanded);
    QVERIFY(f.status.messages.isEmpty());

    f.prompts.answerYesNo(true);
    drop(f, u"文档D"_s, u"目录E"_s);
    QCOMPARE(f.storedParent(4), u"5"_s);
    QCOMPARE(f.tree(), indexedTree);
    QCOMPARE(f.box->currentItem(), -1);
    QCOMPARE(f.status.last(), u"目录索引完毕"_s);
    QVERIFY(!f.adjust.active);
}

// 文档D is current, yet the drag of 目录B decides what moves, so 文档D's stored parent stays 1.
void ReorganisationTest::dropBelowItemsMovesToTopLevel() {
    Fixture f;
    f.expand(u"目录A"_s);
    f.select(u"文档D"_s); // the dragged item, not the current one, moves
    f.prompts.answerYesNo(true);
    drop(f, u"目录B"_s);
    QCOMPARE(f.prompts.asked(),
             QStringList{u"真的要将【目录B】移动到根目录吗？|到根目录|information"_s});
    QCOMPARE(f.storedParent(2), u"0"_s);
    QCOMPARE(f.storedParent(4), u"1"_s);
    QCOMPARE(f.tree(), QStringList({u"目录A"_s, u".正在读取..."_s, u"目录B"_s, u".正在读取..."_s,
                                    u"目录E"_s, u".正在读取..."_s, u"文档H"_s}));
    QCOMPARE(f.status.last(), u"目录索引完毕"_s);
}

// Each refused drop reports one message and no prompt: a document as target, a grandchild of the
// moving directory, and the moving directory itself.
void ReorganisationTest::dropsThatAreRefused() {
    Fixture f;
    f.expand(u"目录A"_s);
    f.expand(u"目录B"_s);
    const QStringList expanded = f.tree();
    const struct {
        QString moving;
        QString target;
        QString refusal;
    } drops[] = {
        {u"文档H"_s, u"文档D"_s, u"无法将【文档H】移动到文档下"_s},
        {u"目录A"_s, u"目录I"_s, u"无法将【目录A】移动到它自己或它的子目录下"_s},
        {u"目录B"_s, u"目录B"_s, u"无法将【目录B】移动到它自己或它的子目录下"_s},
    };
    for (const auto& [moving, target, refusal] : drops) {
        f.status.messages.clear();
        drop(f, moving, target);
        QCOMPARE(f.status.messages, QStringList{refusal});
    }
    // With no connection both a drop on a directory and a drop below the items are refused with
    // the same message, so the list holds it twice.
    f.database.connection.close();
    f.status.messages.clear();
    drop(f, u"文档D"_s, u"目录E"_s);
    drop(f, u"文档D"_s);
    QCOMPARE(f.status.messages, QStringList(2, u"尚未连接资料库！请点击[文件]-[打开资料库]"_s));

    QVERIFY(f.prompts.asked().isEmpty());
    QCOMPARE(f.tree(), expanded);
    // The connection is reopened only so storedParent can read back that nothing was moved.
    f.openConnection();
    QCOMPARE(f.storedParent(1), u"0"_s);
    QCOMPARE(f.storedParent(8), u"0"_s);
}

// Drops move the dragged item while the adjust mode keeps its marked item, 文档H, for the next
// selection.
void ReorganisationTest::dropLeavesAdjustModeAsItIs() {
    Fixture f;
    f.expand(u"目录A"_s);
    f.select(u"文档H"_s);
    f.menu.manualAdjust->trigger();
    f.prompts.answerYesNo(true);
    drop(f, u"文档D"_s, u"目录E"_s);
    QCOMPARE(f.storedParent(4), u"5"_s);
    // The drop rebuilt the catalogue, collapsing 目录A, so it is expanded again to reach 目录B.
    f.expand(u"目录A"_s);
    f.prompts.answerYesNo(true);
    drop(f, u"目录B"_s);
    QCOMPARE(f.storedParent(2), u"0"_s);
    QVERIFY(f.adjust.active);
    QCOMPARE(f.adjust.movingId, u"8"_s);
    QCOMPARE(f.adjust.movingTitle, u"文档H"_s);

    // The next current directory is still the target of the marked item.
    f.prompts.answerYesNo(false);
    f.select(u"目录E"_s);
    QCOMPARE(f.prompts.asked().last(),
             u"真的要将【文档H】移动到【目录E】内吗？|调整位置|information"_s);
}

// Deleting a document inside an expanded directory reloads only that directory, as refresh does,
// instead of rebuilding the whole catalogue.
void ReorganisationTest::deleteDocumentsInOpenDirectory() {
    Fixture f;
    f.expand(u"目录E"_s);
    f.select(u"文档F"_s);
    // In the adjust mode too: 目录E, current after the reload, is no target.
    f.menu.manualAdjust->trigger();
    f.prompts.answerYesNo(true);
    f.menu.deleteItem->trigger();
    QCOMPARE(f.prompts.asked(), QStringList{u"真的要删除【文档F】文档吗？|真的吗？|question"_s});
    QCOMPARE(f.storedParent(6), std::nullopt);
    QCOMPARE(f.tree(),
             QStringList({u"目录A"_s, u".正在读取..."_s, u"目录E"_s, u".文档G"_s, u"文档H"_s}));
    QCOMPARE(f.status.last(), u"刷新完毕"_s);
    f.reorganisation.cancelAdjust();

    // The last child: the directory keeps its open book.
    f.select(u"文档G"_s);
    f.prompts.answerYesNo(true);
    f.menu.deleteItem->trigger();
    QCOMPARE(f.tree(), QStringList({u"目录A"_s, u".正在读取..."_s, u"目录E"_s, u"文档H"_s}));
    const int e = f.indexOf(u"目录E"_s);
    QCOMPARE(f.box->itemImage(e), int(OpenDirectory));
    QCOMPARE(f.box->selectedImage(e), int(OpenDirectory));

    // A No to the delete prompt leaves the seven stored rows and the four shown items.
    f.select(u"文档H"_s);
    f.prompts.answerYesNo(false);
    f.menu.deleteItem->trigger();
    QCOMPARE(f.storedCount(), 7);
    QCOMPARE(f.tree().size(), 4);
}

// Deleting a top-level item rebuilds the catalogue, which then reports indexing rather than a
// refresh.
void ReorganisationTest::deleteTopLevelItems() {
    Fixture f;
    f.select(u"文档H"_s);
    f.prompts.answerYesNo(true);
    f.menu.deleteItem->trigger();
    QCOMPARE(f.storedParent(8), std::nullopt);
    QCOMPARE(f.tree(), QStringList({u"目录A"_s, u".正在读取..."_s, u"目录E"_s, u".正在读取..."_s}));
    QCOMPARE(f.status.last(), u"目录索引完毕"_s);

    // A directory with two documents and no sub-directory goes with them.
    f.select(u"目录E"_s);
    f.prompts.answerYesNo(true);
    f.menu.deleteItem->trigger();
    QCOMPARE(f.prompts.asked().last(), u"真的要删除【目录E】目录吗？|真的吗？|question"_s);
    // IDs 5, 6 and 7 are 目录E and its two documents; 9 rows minus 文档H and these three leave 5.
    for (int id : {5, 6, 7})
        QCOMPARE(f.storedParent(id), std::nullopt);
    QCOMPARE(f.storedCount(), 5);
    QCOMPARE(f.tree(), QStringList({u"目录A"_s, u".正在读取..."_s}));
}

// 目录B holds 目录I, so the delete is refused even though the prompt would be answered Yes; all nine
// rows stay.
void ReorganisationTest::deleteDirectoryWithSubdirectoryIsRefused() {
    Fixture f;
    f.expand(u"目录A"_s);
    const QStringList expanded = f.tree();
    f.select(u"目录B"_s);
    f.prompts.answerYesNo(true);
    f.menu.deleteItem->trigger();
    QCOMPARE(f.status.last(), u"目录【目录B】下还含有其他目录，删除失败"_s);
    QCOMPARE(f.storedCount(), 9);
    QCOMPARE(f.tree(), expanded);
}

// The trigger blocks only the rows of 目录E and 文档H; since 文档F and 文档G keep NFID 5 afterwards, the
// documents' deletions were undone together with the failed one.
void ReorganisationTest::deleteDirectoryIsOneTransaction() {
    Fixture f;
    // Deleting the rows of 目录E and 文档H fails; deleting their documents does not.
    f.alterFile("CREATE TRIGGER keep_rows BEFORE DELETE ON NKTB WHEN OLD.ID IN (5, 8) "
                "BEGIN SELECT RAISE(ABORT, 'kept'); END");
    f.expand(u"目录E"_s);
    const QStringList expanded = f.tree();
    for (const QString& item : {u"目录E"_s, u"文档H"_s}) {
        f.select(item);
        f.prompts.answerYesNo(true);
        f.menu.deleteItem->trigger();
        QCOMPARE(f.status.last(), u"删除失败！请检查数据库连接"_s);
    }
    QCOMPARE(f.storedCount(), 9);
    QCOMPARE(f.storedParent(6), u"5"_s);
    QCOMPARE(f.storedParent(7), u"5"_s);
    QCOMPARE(f.tree(), expanded);
}

QTEST_MAIN(ReorganisationTest)
#include "tst_reorganisation.moc"
