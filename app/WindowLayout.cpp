/*
 * Places the main window's stretchable controls and the status bar's parts by fixed pixel offsets.
 * computeLayout turns a client area into the twenty values with no side effects. applyLayout then
 * writes them to the controls, changing only the one coordinate each value names and clamping
 * sizes at 0. PartedStatusBar places its four labels again on each resize, at the fixed right
 * edges in statusPartRightEdges.
 */
#include "app/WindowLayout.h"

#include "app/MainWindowControls.h"
#include "documents/HtmlView.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>

// Each value is an offset from the client area or from an earlier value, so the order of the
// assignments matters. For an 850 by 500 area: rightPagesWidth 602, nameBoxWidth 377,
// parentLabelLeft 56+377+8 = 441, middleTabsWidth 594, middleTabsHeight 470-114 = 356,
// addButtonTop 56+356+8 = 420, and codeBox 578 by 292.
LayoutValues computeLayout(QSize clientArea) {
    const int W = clientArea.width();
    const int H = clientArea.height();
    LayoutValues v{};
    v.leftTabsHeight = H - 38;
    v.treeBoxHeight = H - 80;
    v.resultListHeight = H - 128;
    v.rightPagesHeight = H - 30;
    v.rightPagesWidth = W - 248;
    v.viewBrowserHeight = H - 38;
    v.viewBrowserWidth = W - 256;
    v.nameBoxWidth = v.rightPagesWidth - 225;
    v.parentLabelLeft = nameBoxLeft + v.nameBoxWidth + 8;
    v.parentBoxLeft = nameBoxLeft + v.nameBoxWidth + 40;
    v.keyBoxWidth = v.rightPagesWidth - 64;
    v.middleTabsWidth = v.rightPagesWidth - 8;
    v.middleTabsHeight = v.rightPagesHeight - 114;
    v.addButtonLeft = v.middleTabsWidth - 96;
    v.addButtonTop = middleTabsTop + v.middleTabsHeight + 8;
    v.backButtonTop = v.addButtonTop;
    v.codeBoxWidth = v.middleTabsWidth - 16;
    v.codeBoxHeight = v.middleTabsHeight - 64;
    v.previewWidth = v.middleTabsWidth - 4;
    v.previewHeight = v.middleTabsHeight - 23;
    return v;
}

namespace {

// A widget cannot be smaller than empty; a negative size shows as 0 until
// the next run sets it again.
void setWidth(QWidget* widget, int width) {
    widget->resize(std::max(0, width), widget->height());
}

void setHeight(QWidget* widget, int height) {
    widget->resize(widget->width(), std::max(0, height));
}

void setLeft(QWidget* widget, int left) {
    widget->move(left, widget->y());
}

void setTop(QWidget* widget, int top) {
    widget->move(widget->x(), top);
}

} // namespace

void applyLayout(const MainWindowControls& c, const LayoutValues& v) {
    setHeight(c.leftTabs, v.leftTabsHeight);
    setHeight(c.treeBox, v.treeBoxHeight);
    setHeight(c.resultList, v.resultListHeight);
    setHeight(c.rightPages, v.rightPagesHeight);
    setWidth(c.rightPages, v.rightPagesWidth);
    setHeight(c.viewBrowser, v.viewBrowserHeight);
    setWidth(c.viewBrowser, v.viewBrowserWidth);
    setWidth(c.nameBox, v.nameBoxWidth);
    setLeft(c.parentLabel, v.parentLabelLeft);
    setLeft(c.parentBox, v.parentBoxLeft);
    setWidth(c.keyBox, v.keyBoxWidth);
    setWidth(c.middleTabs, v.middleTabsWidth);
    setHeight(c.middleTabs, v.middleTabsHeight);
    setLeft(c.addButton, v.addButtonLeft);
    setTop(c.addButton, v.addButtonTop);
    setTop(c.backButton, v.backButtonTop);
    setWidth(c.codeBox, v.codeBoxWidth);
    setHeight(c.codeBox, v.codeBoxHeight);
    setWidth(c.previewBrowser, v.previewWidth);
    setHeight(c.previewBrowser, v.previewHeight);
}

void PartedStatusBar::setParts(const std::array<QLabel*, 4>& parts) {
    m_parts = parts;
    // The labels are made children of the bar but are not added to its layout, so only placeParts
    // decides where they go.
    for (QLabel* part : m_parts)
        part->setParent(this);
    placeParts();
}

void PartedStatusBar::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    placeParts();
}

void PartedStatusBar::placeParts() {
    constexpr int gapAbove = 2;
    int left = 0;
    for (std::size_t part = 0; part < m_parts.size(); ++part) {
        // Before setParts every part is null, so a resize that comes first places nothing.
        if (!m_parts[part])
            return;
        // For a bar 400 wide the parts span 0 to 70, 70 to 220, 220 to 285 and 285 to 400; a bar
        // narrower than 285 leaves the last part 0 wide.
        const int right =
            part < statusPartRightEdges.size() ? statusPartRightEdges[part] : width();
        m_parts[part]->setGeometry(left, gapAbove, std::max(0, right - left),
                                   std::max(0, height() - gapAbove));
        left = right;
    }
}
