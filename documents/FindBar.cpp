/*
 * A text box's find bar, drawn as a child over the box's bottom-right corner. The QTextEdit and
 * QPlainTextEdit constructors wrap each box's own find and cursor moves in two functions and hand
 * them to a private constructor, so every later step works on a plain QWidget. The box's Ctrl+F
 * shortcut calls open. findNext searches once and, on a miss, moves the cursor to an edge and
 * searches again. The event filter keeps the bar at the foot when the box resizes, and turns Esc
 * and Enter in the text into close and findNext.
 */
#include "documents/FindBar.h"

#include "look/NamedControl.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>
#include <QToolButton>

namespace {

// Gives the tool button its name as both object name and text; the close button later replaces
// that text with a cross.
QToolButton* button(const QString& name) {
    auto* control = named(new QToolButton, name);
    control->setText(name);
    control->setAutoRaise(true);
    return control;
}

// Moves the box's cursor to its start or end, so that a search goes round.
template <class Box> void moveCursorToEdge(Box& box, bool toEnd) {
    QTextCursor cursor = box.textCursor();
    cursor.movePosition(toEnd ? QTextCursor::End : QTextCursor::Start);
    box.setTextCursor(cursor);
}

} // namespace

// The lambdas hold box by reference. The bar is the box's child, so it is destroyed with the box
// and never outlives it.
FindBar::FindBar(QTextEdit& box)
    : FindBar(
          box,
          [&box](const QString& text, QTextDocument::FindFlags flags) {
              return box.find(text, flags);
          },
          [&box](bool toEnd) { moveCursorToEdge(box, toEnd); }) {}

FindBar::FindBar(QPlainTextEdit& box)
    : FindBar(
          box,
          [&box](const QString& text, QTextDocument::FindFlags flags) {
              return box.find(text, flags);
          },
          [&box](bool toEnd) { moveCursorToEdge(box, toEnd); }) {}

FindBar::FindBar(QWidget& box, std::function<bool(const QString&, QTextDocument::FindFlags)> find,
                 std::function<void(bool toEnd)> moveToEdge)
    : QWidget(&box), m_box(box), m_find(std::move(find)), m_moveToEdge(std::move(moveToEdge)) {
    named(this, QStringLiteral("查找栏"));
    // The bar lies over the box's text, so it paints its own background to hide the text beneath
    // it.
    setAutoFillBackground(true);
    m_text = named(new QLineEdit, QStringLiteral("查找内容"));
    m_text->setClearButtonEnabled(true);
    QToolButton* previous = button(QStringLiteral("上一个"));
    QToolButton* next = button(QStringLiteral("下一个"));
    m_matchCase = named(new QCheckBox(QStringLiteral("区分大小写")), QStringLiteral("区分大小写"));
    m_notFound = named(new QLabel(QStringLiteral("找不到")), QStringLiteral("找不到"));
    // Stays hidden until a search fails; the textChanged connection below hides it again at each
    // edit.
    m_notFound->hide();
    QToolButton* closing = button(QStringLiteral("关闭查找"));
    closing->setText(QStringLiteral("×"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_text, previous, next, m_matchCase, m_notFound, closing})
        layout->addWidget(control);

    connect(next, &QToolButton::clicked, this, [this] { findNext(); });
    connect(previous, &QToolButton::clicked, this, [this] { findNext(true); });
    connect(closing, &QToolButton::clicked, this, &FindBar::close);
    connect(m_text, &QLineEdit::textChanged, m_notFound, &QLabel::hide);
    // Both are watched: the line edit for Esc and Enter, the box for resizes.
    m_text->installEventFilter(this);
    box.installEventFilter(this);
    // WidgetWithChildrenShortcut fires while the focus is in the box or its children, and the bar
    // is one of them, so Ctrl+F in the bar reopens it and selects its text.
    auto* shortcut = new QShortcut(QKeySequence::Find, &box, this, &FindBar::open);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    hide();
}

void FindBar::open() {
    // The bar is placed before it is shown, so it never appears at a stale position.
    placeAtFoot();
    show();
    raise();
    m_text->setFocus(Qt::ShortcutFocusReason);
    m_text->selectAll();
}

bool FindBar::findNext(bool backward) {
    const QString text = m_text->text();
    // An empty text searches nothing and leaves the not-found label as it is.
    if (text.isEmpty())
        return false;
    QTextDocument::FindFlags flags;
    if (backward)
        flags |= QTextDocument::FindBackward;
    if (m_matchCase->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    bool found = m_find(text, flags);
    // Wrapping round: a forward search after the last match fails, moveToEdge(false) puts the
    // cursor at the start, and the second find returns the first match. Backward goes to the end
    // instead. A second failure means the text occurs nowhere.
    if (!found) {
        m_moveToEdge(backward);
        found = m_find(text, flags);
    }
    m_notFound->setVisible(!found);
    return found;
}

void FindBar::close() {
    hide();
    m_box.setFocus(Qt::OtherFocusReason);
}

void FindBar::placeAtFoot() {
    // The width is capped at the box's width, and the bar sits flush at the bottom-right. With a
    // box 800 wide and a hint of 400, x is 400; with a box 300 wide, the width is 300 and x is 0.
    const QSize size(std::min(m_box.width(), sizeHint().width()), sizeHint().height());
    setGeometry(m_box.width() - size.width(), m_box.height() - size.height(), size.width(),
                size.height());
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    // Resizes are followed only while the bar is visible, since open places it anyway.
    if (watched == &m_box && event->type() == QEvent::Resize && isVisible())
        placeAtFoot();
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            // Returning true consumes the key, so the line edit never sees it.
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            findNext(key->modifiers() & Qt::ShiftModifier);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
