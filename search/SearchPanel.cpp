#include "search/SearchPanel.h"

#include "look/ContextMenuKey.h"
#include "look/DesignColours.h"

#include "interfaces/StatusView.h"
#include "search/SearchText.h"
#include "store/DatabaseObjects.h"
#include "store/Statements.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QSignalBlocker>

namespace {

// While the list is cleared and filled it neither paints nor tells anyone
// that its selection changed: the user selected nothing.
class ListFilling {
public:
    explicit ListFilling(QListWidget* list) : m_list(list), m_blocker(list) {
        m_list->setUpdatesEnabled(false);
    }
    ~ListFilling() { m_list->setUpdatesEnabled(true); }
    ListFilling(const ListFilling&) = delete;
    ListFilling& operator=(const ListFilling&) = delete;

private:
    QListWidget* m_list;
    QSignalBlocker m_blocker;
};

} // namespace

SearchPanel::SearchPanel(const SearchControls& controls, DatabaseObjects& database,
                         StatusView& status, SearchResultActions& actions, QObject* parent)
    : QObject(parent), m_controls(controls), m_database(database), m_status(status),
      m_actions(actions) {
    // Every entry is one line of text: the list lays out thousands of them
    // without measuring each.
    m_controls.resultList->setUniformItemSizes(true);
    m_controls.searchBox->installEventFilter(this);
    m_controls.resultList->installEventFilter(this);
    m_controls.resultList->viewport()->installEventFilter(this);
    followPalette(m_controls.searchBox, [this] { colourSearchBoxText(); });
    connect(m_controls.searchBox, &QLineEdit::returnPressed, this, &SearchPanel::runSearch);
    connect(m_controls.resultList, &QListWidget::itemSelectionChanged, this,
            &SearchPanel::selectionChanged);
    connect(m_controls.resultList, &QAbstractItemView::pressed, this, &SearchPanel::entryPressed);
}

QString SearchPanel::searchExpression() const {
    return ::searchExpression(m_controls.titleColumn->isChecked(),
                              m_controls.summaryColumn->isChecked(),
                              m_controls.bodyColumn->isChecked());
}

void SearchPanel::runSearch() {
    const BusyScope busy(m_status);
    const ListFilling filling(m_controls.resultList);
    m_controls.resultList->clear();
    const QString keyword = m_controls.searchBox->text();
    m_listedKeyword = keyword;
    m_status.showStatus(QStringLiteral("正在搜索..."));
    const QString expression = searchExpression();
    if (expression.isEmpty()) {
        m_status.showStatus(QStringLiteral("请勾选至少一个搜索项"));
        return;
    }

    // One read transaction for the whole loop: one lock, one consistent state.
    const DatabaseConnection::ReadSnapshot snapshot(m_database.connection);
    RecordSet& rows = m_database.primaryRecordSet;
    rows.open(searchItems(expression, keyword));
    const int rowCount = rows.recordCount();
    if (rowCount <= 0) {
        addEntry(noResultText, -1);
        m_status.showStatus(QStringLiteral("搜索完毕，未搜索到相关资料"));
        return;
    }
    m_status.showStatus(QStringLiteral("共找到 %1 条记录，正在分析重组...").arg(rowCount));

    const bool filterByContent = m_controls.bodyColumn->isChecked();
    QString strippedBuffer;
    for (int row = 0; row < rowCount; ++row) {
        const QString title = rows.readText(QStringLiteral("NTitle"));
        const int id = rows.readInteger(QStringLiteral("ID"));
        const QString summary = rows.readText(QStringLiteral("NKey"));
        bool retained = true;
        if (filterByContent) {
            const QString body = rows.readText(QStringLiteral("NText"));
            const QStringView stripped = stripTags(QStringView(body), strippedBuffer);
            retained = findKeyword(stripped, keyword) >= 0 || findKeyword(title, keyword) >= 0 ||
                       findKeyword(summary, keyword) >= 0;
        }
        if (retained)
            addEntry(title, id);
        rows.moveNext();
    }
    m_status.showStatus(QStringLiteral("搜索完毕，共找到 %1 条记录").arg(entryCount()));
}

bool SearchPanel::eventFilter(QObject* watched, QEvent* event) {
    // A box that is being destroyed is no longer a QLineEdit, and loses its
    // focus without a placeholder.
    if (watched == m_controls.searchBox && qobject_cast<QLineEdit*>(watched))
        return searchBoxEvent(event);
    // The Menu key and Shift+F10 act as the right button does.
    if (watched == m_controls.resultList && event->type() == QEvent::KeyPress &&
        isContextMenuKey(*static_cast<QKeyEvent*>(event))) {
        modifyCurrentEntry();
        return true;
    }
    if (watched == m_controls.resultList->viewport()) {
        const bool mouseEvent = event->type() == QEvent::MouseButtonPress ||
                                event->type() == QEvent::MouseButtonDblClick ||
                                event->type() == QEvent::MouseButtonRelease;
        if (!mouseEvent)
            return false;
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        if (button != Qt::RightButton) {
            if (event->type() == QEvent::MouseButtonPress) {
                m_leftButtonPressed = button == Qt::LeftButton;
                m_selectionChangedByPress = false;
            }
            return false;
        }
        // The right button does not select: it acts on the entry last selected.
        if (event->type() == QEvent::MouseButtonRelease)
            modifyCurrentEntry();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

namespace {

// The focus changes that the user makes himself. Qt also moves the focus
// into the box when the page 搜索 is turned to (the page's first focus
// widget takes it) and when the window is activated again; those leave the
// placeholder showing, so that it is seen until the user turns to the box.
bool userFocusesBox(Qt::FocusReason reason) {
    return reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
           reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

// Key presses that change the text. Enter searches what the box holds, and
// moving, selecting and copying leave the text as it is.
bool editsText(const QKeyEvent* key) {
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete ||
        key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut))
        return true;
    const QString text = key->text();
    return !text.isEmpty() && text.front().isPrint();
}

} // namespace

bool SearchPanel::searchBoxEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (userFocusesBox(reason))
            showPlaceholder(false);
        break;
    }
    case QEvent::FocusOut:
        // The box's own context menu takes the focus only for a moment; the
        // keyword stays while it is open.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            showPlaceholder(true);
        break;
    // The box may hold the focus with the placeholder showing (see
    // userFocusesBox). A click into it, or the first text the user enters,
    // then clears the placeholder before the box takes the event, so the
    // placeholder never mixes with the keyword.
    case QEvent::MouseButtonPress:
        if (m_placeholderShown)
            showPlaceholder(false);
        break;
    case QEvent::KeyPress:
        if (m_placeholderShown && editsText(static_cast<QKeyEvent*>(event)))
            showPlaceholder(false);
        break;
    case QEvent::InputMethod: {
        const auto* input = static_cast<QInputMethodEvent*>(event);
        if (m_placeholderShown &&
            (!input->commitString().isEmpty() || !input->preeditString().isEmpty()))
            showPlaceholder(false);
        break;
    }
    default:
        break;
    }
    return false;
}

// Without the placeholder the box is empty for the keyword; with it, any
// keyword is discarded.
void SearchPanel::showPlaceholder(bool on) {
    m_controls.searchBox->setText(on ? QStringLiteral(" 搜索...") : QString());
    m_placeholderShown = on;
    m_firstPlaceholder = false;
    colourSearchBoxText();
}

// The placeholder the window opens with is a lighter grey than the one that
// comes back later.
void SearchPanel::colourSearchBoxText() {
    const DesignColours colours = designColours();
    QLineEdit* box = m_controls.searchBox;
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, !m_placeholderShown  ? colours.searchBoxKeyword
                                     : m_firstPlaceholder ? colours.searchBoxFirstText
                                                          : colours.searchBoxPlaceholder);
    box->setPalette(palette);
}

// The list tells of a changed selection, but not of a click on the entry
// already selected; entryPressed shows that one. A keyboard move changes the
// selection and shows the entry here.
void SearchPanel::selectionChanged() {
    m_selectionChangedByPress = true;
    entrySelected();
}

// Emitted after the press has selected: every left click on an entry shows
// it, once.
void SearchPanel::entryPressed() {
    if (m_leftButtonPressed && !m_selectionChangedByPress)
        entrySelected();
    m_leftButtonPressed = false;
}

void SearchPanel::entrySelected() {
    const int entry = currentEntry();
    const QString text = entryText(entry);
    if (!text.isEmpty() && text != noResultText)
        m_actions.showFoundItem(QString::number(entryValue(entry)), m_listedKeyword);
}

void SearchPanel::modifyCurrentEntry() {
    const int entry = currentEntry();
    if (entry == -1)
        return;
    // Starting a session while one runs would discard its unsaved texts.
    if (m_actions.isEditing()) {
        m_status.showStatus(QStringLiteral("你目前正处于编辑模式，请先保存或退出"));
        return;
    }
    m_actions.startModifySession(entryValue(entry));
}

void SearchPanel::addEntry(const QString& text, int value) {
    auto* entry = new QListWidgetItem(text);
    entry->setData(entryValueRole, value);
    m_controls.resultList->addItem(entry);
}

int SearchPanel::entryCount() const {
    return m_controls.resultList->count();
}

QString SearchPanel::entryText(int entry) const {
    const QListWidgetItem* item = m_controls.resultList->item(entry);
    return item ? item->text() : QString();
}

int SearchPanel::entryValue(int entry) const {
    const QListWidgetItem* item = m_controls.resultList->item(entry);
    return item ? item->data(entryValueRole).toInt() : -1;
}

// The selected entry; an entry that only has the keyboard focus is not current.
int SearchPanel::currentEntry() const {
    const QList<QListWidgetItem*> selected = m_controls.resultList->selectedItems();
    return selected.isEmpty() ? -1 : m_controls.resultList->row(selected.first());
}
