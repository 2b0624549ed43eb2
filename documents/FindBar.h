#pragma once

#include <QTextDocument>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTextEdit;

// The find bar of a text box (the view or the code box): Ctrl+F in the box
// opens it at the box's foot with the focus in its text; Enter finds the next
// occurrence and Shift+Enter the previous one (so do 下一个 and 上一个),
// 区分大小写 makes letter case count, and Esc closes it and gives the focus
// back to the box. The search goes round past either end; "找不到" shows
// when the text is nowhere.
class FindBar : public QWidget {
    Q_OBJECT

public:
    explicit FindBar(QTextEdit& box);
    explicit FindBar(QPlainTextEdit& box);

    void open();
    // Selects the next (or previous) occurrence of the bar's text in the box;
    // false when there is none.
    bool findNext(bool backward = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FindBar(QWidget& box, std::function<bool(const QString&, QTextDocument::FindFlags)> find,
            std::function<void(bool toEnd)> moveToEdge);
    void placeAtFoot();
    void close();

    QWidget& m_box;
    std::function<bool(const QString&, QTextDocument::FindFlags)> m_find;
    std::function<void(bool toEnd)> m_moveToEdge;
    QLineEdit* m_text;
    QCheckBox* m_matchCase;
    QLabel* m_notFound;
};
