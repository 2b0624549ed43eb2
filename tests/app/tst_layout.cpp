/*
 * Checks the main window's layout against two tables of expected numbers, one for each client-area
 * size. It first checks the pure computeLayout results, then the real controls after the shell
 * fixture resizes the window. Each slot gets a fresh window from init, already shown, and cleanup
 * destroys it, so no size carries over between slots. The geometries list gives a fixed order of
 * controls, and widerOnlyOrTallerOnly indexes into that order. statusPartSpans turns the status
 * bar's labels into spans to compare with the fixed part edges. Other slots cover the window's
 * edges, every installed style, minimising and a too-small area.
 */
#include "app/WindowLayout.h"
#include "documents/HtmlView.h"
#include "tests/app/support/ShellFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The numbers the layout gives for one client area: every value that the
// window's own table of cases lists.
struct Expected {
    int leftTabsHeight, treeBoxHeight, resultListHeight;
    QSize rightPages, viewBrowser;
    int nameBoxWidth, parentLabelLeft, parentBoxLeft, keyBoxWidth;
    QSize middleTabs;
    QPoint addButton;
    int backButtonTop;
    QSize codeBox, preview;
};

// In both tables each height follows the client height by a fixed offset, and each width or moving
// left edge follows the client width. For example leftTabsHeight is 478 - 38 = 440 and 600 - 38 =
// 562, and the rightPages width is 840 - 248 = 592 and 1000 - 248 = 752.
const Expected at840x478{440, 398, 350,        {592, 448}, {584, 440}, 367,        431,
                         463, 528, {584, 334}, {488, 398}, 398,        {568, 270}, {580, 311}};
const Expected at1000x600{562, 520, 472,        {752, 570}, {744, 562}, 527,        591,
                          623, 688, {744, 456}, {648, 520}, 520,        {728, 392}, {740, 433}};

// Checks the pure calculation field by field. Paired fields are packed into a QSize or QPoint so
// that one failure message shows both numbers. On the first mismatch, QCOMPARE returns from this
// helper and leaves the later fields unchecked.
void compareComputed(const LayoutValues& v, const Expected& e) {
    QCOMPARE(v.leftTabsHeight, e.leftTabsHeight);
    QCOMPARE(v.treeBoxHeight, e.treeBoxHeight);
    QCOMPARE(v.resultListHeight, e.resultListHeight);
    QCOMPARE(QSize(v.rightPagesWidth, v.rightPagesHeight), e.rightPages);
    QCOMPARE(QSize(v.viewBrowserWidth, v.viewBrowserHeight), e.viewBrowser);
    QCOMPARE(v.nameBoxWidth, e.nameBoxWidth);
    QCOMPARE(v.parentLabelLeft, e.parentLabelLeft);
    QCOMPARE(v.parentBoxLeft, e.parentBoxLeft);
    QCOMPARE(v.keyBoxWidth, e.keyBoxWidth);
    QCOMPARE(QSize(v.middleTabsWidth, v.middleTabsHeight), e.middleTabs);
    QCOMPARE(QPoint(v.addButtonLeft, v.addButtonTop), e.addButton);
    QCOMPARE(v.backButtonTop, e.backButtonTop);
    QCOMPARE(QSize(v.codeBoxWidth, v.codeBoxHeight), e.codeBox);
    QCOMPARE(QSize(v.previewWidth, v.previewHeight), e.preview);
}

// Checks the same numbers on the live widgets, so it only passes once the window has applied the
// layout to them. Left edges come from x(), relative to each control's parent.
void compareControls(const MainWindowControls& c, const Expected& e) {
    QCOMPARE(c.leftTabs->height(), e.leftTabsHeight);
    QCOMPARE(c.treeBox->height(), e.treeBoxHeight);
    QCOMPARE(c.resultList->height(), e.resultListHeight);
    QCOMPARE(c.rightPages->size(), e.rightPages);
    QCOMPARE(c.viewBrowser->size(), e.viewBrowser);
    QCOMPARE(c.nameBox->width(), e.nameBoxWidth);
    QCOMPARE(c.parentLabel->x(), e.parentLabelLeft);
    QCOMPARE(c.parentBox->x(), e.parentBoxLeft);
    QCOMPARE(c.keyBox->width(), e.keyBoxWidth);
    QCOMPARE(c.middleTabs->size(), e.middleTabs);
    QCOMPARE(c.addButton->pos(), e.addButton);
    QCOMPARE(c.backButton->y(), e.backButtonTop);
    QCOMPARE(c.codeBox->size(), e.codeBox);
    QCOMPARE(c.previewBrowser->size(), e.preview);
}

// Every place and size the layout touches, and those it must leave alone.
QList<QRect> geometries(const MainWindowControls& c) {
    QList<QRect> all;
    // The order is fixed. Indices 0 to 4 are the left tab control and the four controls on its
    // pages, and widerOnlyOrTallerOnly relies on that.
    for (QWidget* w : std::initializer_list<QWidget*>{
             c.leftTabs, c.treeBox, c.searchBox, c.searchTitles, c.resultList, c.rightPages,
             c.viewBrowser, c.nameLabel, c.nameBox, c.parentLabel, c.parentBox, c.keyBox,
             c.middleTabs, c.backButton, c.addButton, c.colourPicker, c.codeBox, c.previewBrowser})
        all << w->geometry();
    return all;
}

// Each part of the status bar as the span [left, right) it covers, measured
// from the bar's left edge.
QList<QPair<int, int>> statusPartSpans(const MainWindowControls& c) {
    QList<QPair<int, int>> spans;
    for (QLabel* part : c.statusParts) {
        // Mapping to the bar, rather than taking x(), gives the left edge in the bar's coordinates
        // whatever widget holds the label inside it.
        const int left = part->mapTo(c.statusBar, QPoint(0, 0)).x();
        spans.append({left, left + part->width()});
    }
    return spans;
}

} // namespace

class LayoutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellFixture> m_shell;
    // The reference lives in the fixture's window, so it is only valid until cleanup resets
    // m_shell.
    const MainWindowControls& controls() { return m_shell->window().controls(); }

private slots:
    void init() {
        // Every slot starts with the window already shown, so the layout has run at least once
        // before it checks anything.
        m_shell = std::make_unique<ShellFixture>();
        m_shell->showWindow();
    }
    void cleanup() { m_shell.reset(); }

    void computedValues() {
        compareComputed(computeLayout({840, 478}), at840x478);
        compareComputed(computeLayout({1000, 600}), at1000x600);
        // No lower bound: a minimised window's empty client area.
        const LayoutValues empty = computeLayout({0, 0});
        // Each value is the tables' fixed offset applied to a zero client area: 0 - 38, 0 - 248, 0
        // - 352 and 0 - 167. For comparison, the previews are 478 - 167 = 311 and 600 - 167 = 433
        // high.
        QCOMPARE(empty.leftTabsHeight, -38);
        QCOMPARE(empty.rightPagesWidth, -248);
        QCOMPARE(empty.addButtonLeft, -352);
        QCOMPARE(empty.previewHeight, -167);
    }

    // The edit page's controls follow the size while the view page is shown.
    void realResizes() {
        // The view page is current, so the edit-page controls checked below are hidden, yet the
        // layout must still size them.
        QVERIFY(!m_shell->window().isEditing());
        m_shell->resizeClientArea({840, 478});
        compareControls(controls(), at840x478);
        m_shell->resizeClientArea({1000, 600});
        compareControls(controls(), at1000x600);
    }

    // The right tab control ends just above the status bar and 2 short of
    // the right edge; the left one 30 above the client area's bottom.
    void edgesFollowTheClientArea() {
        m_shell->resizeClientArea({1000, 600});
        const MainWindowControls& c = controls();
        QWidget* client = m_shell->window().centralWidget();
        // client->y() is the client area's top in window coordinates, so adding the client height
        // gives its bottom.
        const int clientBottom = client->y() + 600;
        // Mapping the point at the control's own height gives the window row just past its bottom
        // edge.
        QCOMPARE(c.rightPages->mapTo(&m_shell->window(), QPoint(0, c.rightPages->height())).y(),
                 c.statusBar->y());
        QCOMPARE(c.statusBar->y() + c.statusBar->height(), clientBottom);
        // QRect::right() is the last column, in the parent's coordinates, so adding 1 gives the
        // edge: 998 for a 1000-wide client area.
        QCOMPARE(c.rightPages->geometry().right() + 1, 1000 - 2);
        QCOMPARE(c.leftTabs->mapTo(&m_shell->window(), QPoint(0, c.leftTabs->height())).y(),
                 clientBottom - 30);
    }

    // The parts of the status bar end at 70, 220 and 285 from its left edge
    // and the last one reaches its right end, whatever the style's spacing,
    // at the first size and after a resize.
    void statusPartsEndAtTheirEdges_data() {
        QTest::addColumn<QString>("style");
        for (const QString& style : QStyleFactory::keys())
            QTest::newRow(qPrintable(style)) << style;
    }
    void statusPartsEndAtTheirEdges() {
        QFETCH(QString, style);
        // The previous style is read first so that the guard below can put it back.
        const QString before = QApplication::style()->name();
        QApplication::setStyle(style);
        // The guard restores the style even when a QCOMPARE below returns early, so later rows and
        // slots start from the usual style.
        const auto restore = qScopeGuard([&] { QApplication::setStyle(before); });
        // Lets the style change reach the window before its status bar is measured.
        QCoreApplication::processEvents();
        const MainWindowControls& c = controls();
        // Going back to the first size checks the parts again after a shrink.
        for (const QSize clientArea : {QSize(840, 478), QSize(1000, 600), QSize(840, 478)}) {
            m_shell->resizeClientArea(clientArea);
            QCOMPARE(c.statusBar->width(), clientArea.width());
            // Widths 70, 150 and 65 laid end to end give the edges 70, 220 and 285, and the last
            // part takes whatever width is left.
            const QList<QPair<int, int>> expected{
                {0, 70}, {70, 220}, {220, 285}, {285, clientArea.width()}};
            QCOMPARE(statusPartSpans(c), expected);
            for (QLabel* part : c.statusParts)
                QVERIFY(part->isVisible() && part->height() > 0);
        }
    }

    void widerOnlyOrTallerOnly() {
        m_shell->resizeClientArea({840, 478});
        const MainWindowControls& c = controls();
        const QList<QRect> before = geometries(c);

        m_shell->resizeClientArea({1000, 478});
        QList<QRect> after = geometries(c);
        // A width-only change keeps every top and every height.
        for (int i = 0; i < before.size(); ++i) {
            QCOMPARE(after[i].height(), before[i].height());
            QCOMPARE(after[i].top(), before[i].top());
        }
        // The left tab control and the controls on its pages keep their whole geometry, because
        // only the right-hand side widens.
        for (int i : {0, 1, 2, 3, 4})
            QCOMPARE(after[i], before[i]);

        m_shell->resizeClientArea({840, 600});
        after = geometries(c);
        // A height-only change keeps every left edge and every width.
        for (int i = 0; i < before.size(); ++i) {
            QCOMPARE(after[i].width(), before[i].width());
            QCOMPARE(after[i].left(), before[i].left());
        }
    }

    void minimiseAndRestore() {
        m_shell->resizeClientArea({1000, 600});
        MainWindow& window = m_shell->window();
        const QList<QRect> before = geometries(controls());
        // A minimised window leaves the layout an empty client area, which gives negative numbers.
        // Restoring must bring back exactly the earlier geometries.
        window.showMinimized();
        QCoreApplication::processEvents();
        window.showNormal();
        QCoreApplication::processEvents();
        QCOMPARE(geometries(controls()), before);
    }

    // A client area too small for the controls gives empty ones, and the
    // next size brings every control back.
    void tooSmallAndBack() {
        MainWindow& window = m_shell->window();
        // Without clearing the window's minimum size, the resize below would stop above 120 by 60.
        window.setMinimumSize(0, 0);
        window.resize(120, 60);
        QCoreApplication::processEvents();
        // computeLayout gives negative numbers at this size, yet no control may report a negative
        // width or height.
        for (QWidget* w :
             std::initializer_list<QWidget*>{controls().rightPages, controls().codeBox})
            QVERIFY(w->width() >= 0 && w->height() >= 0);
        // One ordinary resize must restore every checked value, with nothing left over from the
        // tiny size.
        m_shell->resizeClientArea({840, 478});
        compareControls(controls(), at840x478);
    }
};

// The .moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(LayoutTest)
#include "tst_layout.moc"
