#pragma once

#include <QSize>
#include <QStatusBar>

#include <array>

class QLabel;
struct MainWindowControls;

// The twenty values that re-place the stretchable controls, computed from
// the client area alone (the window below its menu bar, status bar
// included), in the order they are applied.
struct LayoutValues {
    int leftTabsHeight;    // 1  选择夹_左 height
    int treeBoxHeight;     // 2  树型框 height
    int resultListHeight;  // 3  列表框 height
    int rightPagesHeight;  // 4  选择夹_右 height
    int rightPagesWidth;   // 5  选择夹_右 width
    int viewBrowserHeight; // 6  超文本浏览框 height
    int viewBrowserWidth;  // 7  超文本浏览框 width
    int nameBoxWidth;      // 8  编辑框_文档名称 width
    int parentLabelLeft;   // 9  标签2 left
    int parentBoxLeft;     // 10 编辑框_隶属 left
    int keyBoxWidth;       // 11 编辑框_关键字 width
    int middleTabsWidth;   // 12 选择夹_中 width
    int middleTabsHeight;  // 13 选择夹_中 height
    int addButtonLeft;     // 14 按钮_添加 left
    int addButtonTop;      // 15 按钮_添加 top
    int backButtonTop;     // 16 按钮_返回 top
    int codeBoxWidth;      // 17 超级编辑框 width
    int codeBoxHeight;     // 18 超级编辑框 height
    int previewWidth;      // 19 超文本浏览框_预览 width
    int previewHeight;     // 20 超文本浏览框_预览 height
};

// No lower bound: a client area too small gives negative sizes, which the
// controls take as empty until the next run.
LayoutValues computeLayout(QSize clientArea);

// Sets the twenty values on the controls, step by step.
void applyLayout(const MainWindowControls& controls, const LayoutValues& values);

// The places that no step changes and that the steps build on.
inline constexpr int nameBoxLeft = 56;
inline constexpr int middleTabsTop = 56;

// The right edges of the status bar's parts 0 to 2, measured from the bar's
// left edge; part 3 reaches the bar's right end.
inline constexpr std::array<int, 3> statusPartRightEdges{70, 220, 285};

// The status bar 状态条, which places its four parts itself: side by side
// from its left edge, each ending at its right edge, below a gap of 2 pixels
// that parts them from the controls above. QStatusBar's own layout would put
// a margin before the first part and the style's spacing between them.
class PartedStatusBar : public QStatusBar {
public:
    using QStatusBar::QStatusBar;

    // Takes the labels as its parts 0 to 3 and places them.
    void setParts(const std::array<QLabel*, 4>& parts);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeParts();

    std::array<QLabel*, 4> m_parts{};
};
