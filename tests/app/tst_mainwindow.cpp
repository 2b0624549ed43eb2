/*
 * Checks the main window's controls and menus as the design gives them. This covers each named
 * control's class, holder, page, place, size, text and accessible name, plus the controls'
 * starting states, fonts and pictures. It also checks the menu captions, the status bar's parts
 * and the Tab order. Controls are found by object name. The helpers walk the parent chain to find
 * a control's tab control and page, turn every tab control to the right page before a place is
 * read, and turn a menu into a caption list. Each slot gets a fresh ShellFixture. Sizes and states
 * are read before the window is first shown, and places after.
 */
#include "app/Pictures.h"
#include "documents/HtmlView.h"
#include "tests/app/support/ShellFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The control that holds a control in the design: its tab control (a
// QTabWidget, or the QStackedWidget without strip), or none at top level.
const QWidget* designHolderOf(const QWidget* control) {
    // The walk goes outward from the control's parent until a holder is found or the top is
    // passed.
    for (const QWidget* holder = control->parentWidget(); holder; holder = holder->parentWidget()) {
        // The first QTabWidget above the control is its holder.
        if (qobject_cast<const QTabWidget*>(holder))
            return holder;
        // A QTabWidget keeps its pages in its own QStackedWidget. A stack whose parent is a
        // QTabWidget is that inner one and is skipped, so the tab widget is returned one step
        // later. A stack placed straight in the design counts as a holder without a tab strip.
        if (qobject_cast<const QStackedWidget*>(holder) &&
            !qobject_cast<const QTabWidget*>(holder->parentWidget()))
            return holder;
    }
    return nullptr;
}

// A control's place relative to its holder (whose strip lies inside it), or
// to the client area for the top-level controls.
QPoint designPlaceOf(const QWidget* control) {
    const QWidget* holder = designHolderOf(control);
    // mapTo adds up the offsets of the page and any inner stack that lie between the control and
    // its holder.
    return holder ? control->mapTo(holder, QPoint(0, 0)) : control->pos();
}

// Turns every tab control above the control to the page that holds it.
void showPageOf(QWidget* control) {
    // Every ancestor that is a page of a stack, including the inner stack of a QTabWidget, is made
    // current, going from the control outward.
    for (QWidget* child = control; child; child = child->parentWidget()) {
        if (auto* pages = qobject_cast<QStackedWidget*>(child->parentWidget()))
            pages->setCurrentWidget(child);
    }
    // Lets the page changes take effect and the layout run before sizes, places and visibility are
    // read.
    QCoreApplication::processEvents();
}

// The holder's design name and the control's page.
QString pageOf(const QWidget* control) {
    const QWidget* holder = designHolderOf(control);
    // The control's direct parent is taken as the page, which holds for controls placed straight
    // on a page.
    QWidget* page = control->parentWidget();
    // For a QTabWidget, indexOf finds the page among its tabs, and the tab's caption names it, as
    // in 选择夹_左/目录.
    if (const auto* tabs = qobject_cast<const QTabWidget*>(holder))
        return tabs->objectName() + u'/' + tabs->tabText(tabs->indexOf(page));
    if (const auto* pages = qobject_cast<const QStackedWidget*>(holder))
        return pages->objectName() + u'/' + QString::number(pages->indexOf(page));
    return QStringLiteral("client");
}

QStringList captionsOf(const QMenu* menu) {
    QStringList captions;
    for (const QAction* action : menu->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return captions;
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellFixture> m_shell;
    // Searches every descendant of the window and returns null when no object has that name.
    QWidget* control(const QString& name) { return m_shell->window().findChild<QWidget*>(name); }

private slots:
    void init() { m_shell = std::make_unique<ShellFixture>(); }
    void cleanup() { m_shell.reset(); }

    // Every control of the design: kind, holder, page, place, size (for the
    // ones no layout step changes) and text.
    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QRect>("design");
        QTest::addColumn<bool>("stretches");
        QTest::addColumn<QString>("text");
        // The name doubles as the row's tag, and text defaults to empty for controls that show
        // none.
        auto row = [](const char* name, const char* kind, const char* page, QRect design,
                      bool stretches, const char* text = "") {
            QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(kind)
                                << QString::fromUtf8(page) << design << stretches
                                << QString::fromUtf8(text);
        };
        // The two top-level holders sit directly in the client area.
        row("选择夹_左", "QTabWidget", "client", {8, 8, 232, 440}, true);
        row("选择夹_右", "QStackedWidget", "client", {246, 8, 592, 448}, true);
        row("树型框", "QTreeWidget", "选择夹_左/目录", {8, 32, 216, 352}, true);
        row("编辑框_搜索", "QLineEdit", "选择夹_左/搜索", {8, 32, 216, 20}, false, " 搜索...");
        row("选择框1", "QCheckBox", "选择夹_左/搜索", {8, 56, 80, 24}, false, "文档名称");
        row("选择框2", "QCheckBox", "选择夹_左/搜索", {87, 56, 64, 24}, false, "摘要");
        row("选择框3", "QCheckBox", "选择夹_左/搜索", {152, 56, 72, 24}, false, "文档内容");
        row("列表框", "QListWidget", "选择夹_左/搜索", {8, 80, 216, 320}, true);
        // Page 0 of the right pages is the view page and page 1 the edit page.
        row("超文本浏览框", "QTextBrowser", "选择夹_右/0", {2, 1, 208, 192}, true);
        row("标签1", "QLabel", "选择夹_右/1", {1, 0, 80, 24}, false, "文档名称:");
        row("编辑框_文档名称", "QLineEdit", "选择夹_右/1", {56, 2, 320, 20}, true);
        row("标签2", "QLabel", "选择夹_右/1", {384, 0, 80, 24}, true, "隶属:");
        row("编辑框_隶属", "QLineEdit", "选择夹_右/1", {416, 2, 120, 20}, true);
        row("标签3", "QLabel", "选择夹_右/1", {1, 24, 80, 24}, false, "摘要:");
        row("编辑框_关键字", "QLineEdit", "选择夹_右/1", {56, 26, 480, 20}, true);
        row("选择夹_中", "QTabWidget", "选择夹_右/1", {1, 56, 584, 320}, true);
        row("按钮_返回", "QPushButton", "选择夹_右/1", {0, 381, 96, 40}, true, "<< 返回");
        row("按钮_添加", "QPushButton", "选择夹_右/1", {439, 381, 96, 40}, true, "添加文档");
        row("透明标签1", "QLabel", "选择夹_中/代码", {8, 32, 56, 16}, false, "文本颜色:");
        row("颜色选择器", "QToolButton", "选择夹_中/代码", {64, 27, 48, 24}, false);
        row("按钮_图片", "QPushButton", "选择夹_中/代码", {120, 27, 24, 24}, false);
        row("按钮_链接", "QPushButton", "选择夹_中/代码", {144, 27, 24, 24}, false);
        row("按钮_附件", "QPushButton", "选择夹_中/代码", {168, 27, 24, 24}, false);
        row("组合框1", "QComboBox", "选择夹_中/代码", {200, 29, 72, 20}, false, "字体大小");
        row("按钮1", "QPushButton", "选择夹_中/代码", {280, 27, 56, 24}, false, "下划线");
        row("按钮2", "QPushButton", "选择夹_中/代码", {336, 27, 56, 24}, false, "删除线");
        row("按钮3", "QPushButton", "选择夹_中/代码", {392, 27, 40, 24}, false, "加粗");
        row("按钮4", "QPushButton", "选择夹_中/代码", {432, 27, 40, 24}, false, "倾斜");
        row("选择框_br", "QCheckBox", "选择夹_中/代码", {480, 28, 104, 24}, false, "自动添加<br/>");
        row("超级编辑框", "QPlainTextEdit", "选择夹_中/代码", {7, 56, 536, 256}, true);
        row("超文本浏览框_预览", "QTextBrowser", "选择夹_中/预览", {1, 21, 511, 259}, true);
    }
    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, page);
        QFETCH(QRect, design);
        QFETCH(bool, stretches);
        QFETCH(QString, text);

        // Before the window is first shown every control has its design size.
        m_shell->createWindow();
        // The control must exist under its design name before any other check.
        QWidget* widget = control(name);
        QVERIFY2(widget, qPrintable(name));
        QVERIFY(widget->inherits(kind.toLatin1()));
        QCOMPARE(pageOf(widget), page);
        // The size is checked before showing, because the first layout changes the stretching
        // controls.
        QCOMPARE(widget->size(), design.size());

        m_shell->showWindow();
        showPageOf(widget);
        QVERIFY(widget->isVisible());
        // Controls the layout leaves alone keep their design place. Of the stretching ones, 标签2,
        // 编辑框_隶属 and the 按钮_ buttons are moved by the layout, so their places are skipped.
        if (!stretches)
            QCOMPARE(designPlaceOf(widget), design.topLeft());
        else if (name != QStringLiteral("标签2") && name != QStringLiteral("编辑框_隶属") &&
                 !name.startsWith(QStringLiteral("按钮_")))
            QCOMPARE(designPlaceOf(widget), design.topLeft());

        // Showing the search page may hand the search box the focus, which
        // takes its placeholder away until the focus leaves again.
        widget->clearFocus();
        // Reads the text each kind shows, and for the combo box that is its current entry. The
        // other kinds leave it empty, to match their empty expected text.
        QString shown;
        if (auto* label = qobject_cast<QLabel*>(widget))
            shown = label->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(widget))
            shown = edit->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            shown = button->text();
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
            shown = combo->currentText();
        QCOMPARE(shown, text);

        // Screen readers find boxes by name, labels by description.
        if (qobject_cast<QLabel*>(widget)) {
            // Labels carry their design name as description and leave the accessible name empty.
            QCOMPARE(widget->accessibleDescription(), name);
            QVERIFY(widget->accessibleName().isEmpty());
        } else if (kind != QStringLiteral("QCheckBox") && kind != QStringLiteral("QComboBox") &&
                   (kind != QStringLiteral("QPushButton") || text.isEmpty())) {
            // Every other control is named after its object, including picture-only buttons with
            // empty text. Check boxes, combo boxes and buttons with text are left out of this
            // check.
            QCOMPARE(widget->accessibleName(), name);
        }
    }

    void controlStates() {
        MainWindow& window = m_shell->createWindow();
        const MainWindowControls& c = window.controls();
        // The window title is fixed, not taken from the open knowledge base.
        QCOMPARE(window.windowTitle(), QStringLiteral("岚笺学习机 v1.1"));

        // The search box's text is drawn in light grey, 0xC0 in each channel.
        QCOMPARE(c.searchBox->palette().color(QPalette::Text), QColor(0xC0, 0xC0, 0xC0));
        for (QCheckBox* box : {c.searchTitles, c.searchKeys, c.searchTexts, c.autoBreakBox})
            QVERIFY(box->isChecked());
        QVERIFY(!c.parentBox->isEnabled());
        QVERIFY(!c.resultList->isSortingEnabled());

        // The right pages have no frame and hold just the view and edit pages. Every tab control
        // starts on its first page, so the window starts out of edit mode.
        QCOMPARE(c.rightPages->frameShape(), QFrame::NoFrame);
        QCOMPARE(c.rightPages->count(), 2);
        QCOMPARE(c.leftTabs->currentIndex(), 0);
        QCOMPARE(c.rightPages->currentIndex(), 0);
        QCOMPARE(c.middleTabs->currentIndex(), 0);
        QVERIFY(!window.isEditing());

        QStringList headings;
        for (int i = 0; i < c.headingBox->count(); ++i)
            headings << c.headingBox->itemText(i);
        // The first entry is a caption rather than a heading, and the box is not editable, so only
        // these seven entries can be picked.
        QCOMPARE(headings, QStringList({"字体大小", "h1", "h2", "h3", "h4", "h5", "h6"}));
        QVERIFY(!c.headingBox->isEditable());

        QCOMPARE(c.codeBox->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QVERIFY(c.codeBox->toPlainText().isEmpty());

        // Each style button shows its own effect and no other, at 12 pixels.
        struct Styled {
            QPushButton* button;
            bool underline, strikeOut, bold, italic;
        };
        for (const Styled& s : {Styled{c.underlineButton, true, false, false, false},
                                Styled{c.strikeOutButton, false, true, false, false},
                                Styled{c.boldButton, false, false, true, false},
                                Styled{c.italicButton, false, false, false, true}}) {
            const QFont font = s.button->font();
            QCOMPARE(font.pixelSize(), 12);
            QCOMPARE(font.underline(), s.underline);
            QCOMPARE(font.strikeOut(), s.strikeOut);
            QCOMPARE(font.bold(), s.bold);
            QCOMPARE(font.italic(), s.italic);
        }

        // A button with only a picture says in its tooltip what it does.
        const std::pair<QPushButton*, QString> pictureButtons[] = {
            {c.pictureButton, QStringLiteral("插入图片")},
            {c.linkButton, QStringLiteral("插入链接")},
            {c.attachmentButton, QStringLiteral("插入附件")}};
        // Each picture button has no text, a 20 by 20 picture that is present, and a tooltip
        // naming what it does.
        for (const auto& [button, toolTip] : pictureButtons) {
            QVERIFY(button->text().isEmpty());
            QCOMPARE(button->iconSize(), QSize(20, 20));
            QVERIFY(!button->icon().pixmap(20, 20).isNull());
            QCOMPARE(button->toolTip(), toolTip);
        }
        // There are exactly three tree pictures, each offered only at 16 by 16 and carrying
        // transparency.
        const QList<QIcon> pictures = treeBoxPictures();
        QCOMPARE(pictures.size(), 3);
        for (const QIcon& picture : pictures) {
            QCOMPARE(picture.availableSizes(), QList<QSize>({QSize(16, 16)}));
            QVERIFY(picture.pixmap(16, 16).toImage().hasAlphaChannel());
        }
    }

    void menus() {
        MainWindow& window = m_shell->createWindow();
        QStringList bar;
        QList<QMenu*> menus;
        // Each bar entry is a menu's action, so its menu() gives the menus below in bar order.
        for (QAction* entry : window.menuBar()->actions()) {
            bar << entry->text();
            menus << entry->menu();
        }
        QCOMPARE(bar, QStringList({"文件(&F)", "编辑(&E)", "窗口(&W)", "关于(&G)"}));
        QCOMPARE(captionsOf(menus[0]),
                 QStringList({"打开知识库(&O)", "-", "新建知识库(&N)", "-", "从备份恢复...", "-",
                              "导出为网页...", "导出为 Markdown...", "打印当前文档...",
                              "导入文件夹..."}));
        QCOMPARE(captionsOf(menus[1]),
                 QStringList({"添加文档", "添加目录", "-", "回收站...", "历史版本..."}));
        QCOMPARE(captionsOf(menus[2]), QStringList({"窗口置顶"}));
        QCOMPARE(captionsOf(menus[3]), QStringList({"关于 岚笺学习机", "-", "关于 岚笺工作室"}));

        const MainWindowMenus& m = window.menus();
        // The items added after the specified ones are named by their captions.
        for (const QAction* added : {m.restoreBackup, m.exportWebsite, m.exportMarkdown,
                                     m.printDocument, m.importFolder, m.trash, m.versions})
            QCOMPARE(added->objectName(), added->text());
        // The context menu is kept out of the menu bar. Its item 6, counting separators, opens the
        // adjust submenu.
        const ContextMenu& context = m.contextMenu;
        QCOMPARE(context.menu->title(), QStringLiteral("右键"));
        QCOMPARE(captionsOf(context.menu), QStringList({"添加文档", "添加目录", "-", "刷新", "-",
                                                        "编辑", "调整位置", "-", "删除"}));
        QCOMPARE(context.menu->actions()[6]->menu(), context.adjustMenu);
        QCOMPARE(captionsOf(context.adjustMenu),
                 QStringList({"手动调整", "到根目录", "-", "取消调整"}));
        QVERIFY(!window.menuBar()->actions().contains(context.menu->menuAction()));

        // No item in any menu has a shortcut, and all start enabled and unchecked, including the
        // on-top item, which is checkable.
        for (QMenu* menu : menus + QList<QMenu*>{context.menu, context.adjustMenu}) {
            for (QAction* item : menu->actions()) {
                QVERIFY(item->shortcut().isEmpty());
                QVERIFY(item->isEnabled());
                QVERIFY(!item->isChecked());
            }
        }
        QVERIFY(m.staysOnTop->isCheckable());
        for (const QAction* item : {m.restoreBackup, m.trash, m.versions})
            QCOMPARE(item->objectName(), item->text());
    }

    void statusBar() {
        MainWindow& window = m_shell->showWindow();
        const MainWindowControls& c = window.controls();
        QCOMPARE(c.statusBar->objectName(), QStringLiteral("状态条"));
        QVERIFY(!c.statusBar->isSizeGripEnabled());
        QCOMPARE(c.statusBar->height(), 22);
        // QRect::bottom() is the last row, so a bar ending at the window's last row has bottom
        // height - 1.
        QCOMPARE(c.statusBar->geometry().bottom(), window.height() - 1);
        QCOMPARE(c.statusBar->width(), window.width());

        const QStringList texts{"当前知识库:", "", "当前状态:", ""};
        // These are the widths of the first three parts; the fourth takes what is left.
        const int widths[] = {70, 150, 65};
        for (int part = 0; part < 4; ++part) {
            QLabel* label = c.statusParts[part];
            QCOMPARE(label->text(), texts[part]);
            QCOMPARE(label->accessibleDescription(), QStringLiteral("状态条_%1").arg(part));
            if (part < 3)
                QCOMPARE(label->width(), widths[part]);
            // Each part starts right of the previous part's last column, and -1 lets part 0 start
            // at 0.
            QVERIFY(label->geometry().left() >
                    (part > 0 ? c.statusParts[part - 1]->geometry().right() : -1));
        }
        // The message part reaches to the right end.
        QVERIFY(c.statusParts[3]->geometry().right() >= c.statusBar->width() - 8);

        // showStatus writes part 3 and showKnowledgeBaseName writes part 1.
        window.showStatus(QStringLiteral("消息"));
        QCOMPARE(c.statusParts[3]->text(), QStringLiteral("消息"));
        window.showKnowledgeBaseName(QStringLiteral("a.db"));
        QCOMPARE(c.statusParts[1]->text(), QStringLiteral("a.db"));
    }

    // The Tab key stops at every visible control but labels and tab
    // controls, in the design's order, round to the start.
    void tabOrder() {
        MainWindow& window = m_shell->showWindow();
        const MainWindowControls& c = window.controls();
        // The edit page is shown so that its controls are visible and in the chain. The left side
        // stays on its tree page, so the search controls stay hidden and are skipped.
        c.rightPages->setCurrentIndex(1);
        c.treeBox->setFocus();
        // Waits until the focus has actually reached the tree box.
        QTRY_COMPARE(QApplication::focusWidget(), c.treeBox);
        const QList<QWidget*> expected{
            c.nameBox,         c.keyBox,           c.colourPicker, c.pictureButton,
            c.linkButton,      c.attachmentButton, c.headingBox,   c.underlineButton,
            c.strikeOutButton, c.boldButton,       c.italicButton, c.autoBreakBox,
            c.codeBox,         c.backButton,       c.addButton,    c.treeBox};
        // Sixteen presses from the tree box run through the edit page and the code tab, then wrap
        // back to the tree box.
        for (QWidget* next : expected) {
            // Each key goes to whichever widget holds the focus at that moment.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
