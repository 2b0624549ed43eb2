/*
 * Operates the main window the way a user would, through simulated mouse and key events on its
 * real controls, and reads back what it shows. Every lookup goes through the ShellFixture's
 * current window, so a driver follows whichever window the fixture holds at the time of each call.
 * Lookups that find nothing fail the test and return null, -1 or nothing, so the caller can stop.
 * DesktopUrlRecorder catches URLs that are handed to QDesktopServices for one scheme and keeps
 * them for checking.
 */
#include "WindowDriver.h"

#include "ShellFixture.h"
#include "catalogue/TreeBox.h"
#include "documents/HtmlView.h"

#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

void fail(const QString& message) {
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
}

// A point on the item's label: just after the 16-pixel picture, on the text.
QPoint labelPoint(const QTreeWidget& tree, const QTreeWidgetItem* item) {
    // The cell already starts after the indentation, as toggleItem also assumes, so the offset
    // counts from the start of the item's own content.
    const QRect cell = tree.visualItemRect(item);
    return QPoint(cell.left() + 24, cell.center().y());
}

} // namespace

WindowDriver::WindowDriver(ShellFixture& shell) : m_shell(shell) {}

const MainWindowControls& WindowDriver::controls() const {
    return m_shell.window().controls();
}

const MainWindowMenus& WindowDriver::menus() const {
    return m_shell.window().menus();
}

TreeBox& WindowDriver::treeBox() const {
    return m_shell.window().treeBox();
}

QString WindowDriver::message() const {
    return controls().statusParts[3]->text();
}

QString WindowDriver::knowledgeBaseName() const {
    return controls().statusParts[1]->text();
}

// The file prompt is scripted before the trigger, because the action asks for the file while it
// runs.
void WindowDriver::openKnowledgeBase(const QString& path) {
    m_shell.prompts().answerFile(path);
    menus().openKnowledgeBase->trigger();
}

// Matches the exact text at any depth. With several matches, the first in findItems order is
// taken.
QTreeWidgetItem* WindowDriver::treeItem(const QString& text) const {
    const QList<QTreeWidgetItem*> found =
        controls().treeBox->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty()) {
        fail("no tree item " + text);
        return nullptr;
    }
    return found.first();
}

// A null item stands for the top level, which is read from the invisible root.
QStringList WindowDriver::childTexts(const QTreeWidgetItem* item) const {
    const QTreeWidgetItem* parent = item ? item : controls().treeBox->invisibleRootItem();
    QStringList texts;
    for (int row = 0; row < parent->childCount(); ++row)
        texts << parent->child(row)->text(0);
    return texts;
}

// Gives the position in TreeBox's own numbering of the first item with this text, or -1 with a
// failed test.
int WindowDriver::itemIndex(const QString& text) const {
    const TreeBox& box = treeBox();
    for (int index = 0; index < box.itemCount(); ++index)
        if (box.itemText(index) == text)
            return index;
    fail("no tree item " + text);
    return -1;
}

QString WindowDriver::currentItemText() const {
    const QTreeWidgetItem* current = controls().treeBox->currentItem();
    return current ? current->text(0) : QString();
}

// Scrolling first brings the item into the viewport. An empty rect after that means the item stays
// hidden, for example under a collapsed parent, and a click would hit nothing.
void WindowDriver::clickItem(const QString& text, Qt::MouseButton button) {
    QTreeWidget& tree = *controls().treeBox;
    QTreeWidgetItem* item = treeItem(text);
    if (!item)
        return;
    tree.scrollToItem(item);
    if (tree.visualItemRect(item).isEmpty()) {
        fail("tree item out of sight: " + text);
        return;
    }
    QTest::mouseClick(tree.viewport(), button, {}, labelPoint(tree, item));
}

// Aims mid-width, four pixels above the viewport's bottom edge. If an item sits there, the tree is
// full and the click would land on that item, so the test fails instead.
void WindowDriver::rightClickBelowItems() {
    QWidget* viewport = controls().treeBox->viewport();
    const QPoint below(viewport->width() / 2, viewport->height() - 4);
    if (controls().treeBox->itemAt(below)) {
        fail(QStringLiteral("the tree box has no room below its items"));
        return;
    }
    QTest::mouseClick(viewport, Qt::RightButton, {}, below);
}

// Half an indentation left of the cell lands on the expand indicator, which sits in the
// indentation just before the item's content.
void WindowDriver::toggleItem(const QString& text) {
    QTreeWidget& tree = *controls().treeBox;
    QTreeWidgetItem* item = treeItem(text);
    if (!item)
        return;
    tree.scrollToItem(item);
    const QRect cell = tree.visualItemRect(item);
    if (cell.isEmpty()) {
        fail("tree item out of sight: " + text);
        return;
    }
    const QPoint button(cell.left() - tree.indentation() / 2, cell.center().y());
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, button);
}

bool WindowDriver::contextMenuIsOpen() const {
    return menus().contextMenu.menu->isVisible();
}

// Both guards fail the test without clicking. An action of the adjust submenu first needs its
// entry in the main menu clicked and a wait until the submenu shows; the click then goes to the
// submenu's own geometry.
void WindowDriver::chooseFromContextMenu(QAction* item) {
    const ContextMenu& context = menus().contextMenu;
    if (!context.menu->isVisible()) {
        fail("the context menu is not open to choose " + item->text());
        return;
    }
    if (!item->isEnabled()) {
        fail("greyed out: " + item->text());
        return;
    }
    QMenu* menu = context.menu;
    if (context.adjustMenu->actions().contains(item)) {
        // The submenu opens when its item in the menu is pressed.
        QAction* opener = context.adjustMenu->menuAction();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(opener).center());
        if (!QTest::qWaitFor([&] { return context.adjustMenu->isVisible(); })) {
            fail(QStringLiteral("调整位置 did not open"));
            return;
        }
        menu = context.adjustMenu;
    }
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

void WindowDriver::closeContextMenu() {
    QTest::keyClick(menus().contextMenu.menu, Qt::Key_Escape);
}

void WindowDriver::clickTab(QTabWidget* tabs, int page) {
    QTabBar* strip = tabs->tabBar();
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(page).center());
}

void WindowDriver::click(QWidget* control) {
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

// Each character is sent as its own click, carrying the character as text and no key code, so
// Chinese keywords arrive unchanged.
void WindowDriver::typeText(QWidget* control, const QString& text) {
    // QTest::keyClicks takes Latin-1 only.
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, control, Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
}

// Clicking first gives the box focus before typing, and Return submits the search.
void WindowDriver::search(const QString& keyword) {
    QLineEdit* box = controls().searchBox;
    click(box);
    typeText(box, keyword);
    QTest::keyClick(box, Qt::Key_Return);
}

QStringList WindowDriver::resultTexts() const {
    QStringList texts;
    const QListWidget* list = controls().resultList;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// Only the first exact match is clicked, at its centre, after it is scrolled into view.
void WindowDriver::clickResult(const QString& text, Qt::MouseButton button) {
    QListWidget* list = controls().resultList;
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    if (found.isEmpty()) {
        fail("no result entry " + text);
        return;
    }
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), button, {}, list->visualItemRect(found.first()).center());
}

QString WindowDriver::viewText() const {
    return controls().viewBrowser->toPlainText();
}

QString WindowDriver::previewText() const {
    return controls().previewBrowser->toPlainText();
}

// Reads Data/Temp.html in the run directory as UTF-8. A missing file gives empty text.
QString WindowDriver::tempPageText() const {
    QFile page(m_shell.runDirectory() + QStringLiteral("/Data/Temp.html"));
    return page.open(QIODevice::ReadOnly) ? QString::fromUtf8(page.readAll()) : QString();
}

// Routes URLs with this scheme to the open slot in place of the desktop. The destructor removes
// the handler, so only URLs opened while the recorder lives are recorded.
DesktopUrlRecorder::DesktopUrlRecorder(const QString& scheme) : m_scheme(scheme) {
    QDesktopServices::setUrlHandler(m_scheme, this, "open");
}

DesktopUrlRecorder::~DesktopUrlRecorder() {
    QDesktopServices::unsetUrlHandler(m_scheme);
}

// Addresses are kept in the order they were opened.
void DesktopUrlRecorder::open(const QUrl& address) {
    opened << address;
}
