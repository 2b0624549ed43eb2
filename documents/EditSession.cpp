#include "documents/EditSession.h"

#include "documents/MarkupToolbar.h"
#include "interfaces/Prompts.h"
#include "interfaces/StatusView.h"
#include "store/DatabaseObjects.h"
#include "store/ItemRecords.h"
#include "store/Statements.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextDocument>

#include <limits>

namespace {

constexpr int viewPage = 0;
constexpr int editPage = 1;
constexpr int codePage = 0;

const QString unreadableItemMessage = QStringLiteral("读取数据失败，请检查数据库连接");
const QString modifyFailedMessage = QStringLiteral("修改失败！请检查数据库连接");

// The line break a stored body uses: that of its first line break, "\n"
// when it has none.
QString lineBreakOf(const QString& text) {
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text.at(at) == u'\n')
            return QStringLiteral("\n");
        if (text.at(at) == u'\r')
            return text.mid(at + 1, 1) == u"\n" ? QStringLiteral("\r\n") : QStringLiteral("\r");
    }
    return QStringLiteral("\n");
}

} // namespace

EditSession::EditSession(const EditPage& page, DatabaseObjects& database, EditCatalogue& catalogue,
                         ItemDisplay& display, StatusView& status, Prompts& prompts,
                         QObject* parent)
    : QObject(parent), m_page(page), m_database(database), m_catalogue(catalogue),
      m_display(display), m_status(status), m_prompts(prompts) {
    // Names and summaries are Memo columns: a long stored one must come back whole.
    m_page.编辑框_文档名称->setMaxLength(std::numeric_limits<int>::max());
    m_page.编辑框_关键字->setMaxLength(std::numeric_limits<int>::max());
    connect(m_page.按钮_添加, &QPushButton::clicked, this, &EditSession::saveEditSession);
    connect(m_page.按钮_返回, &QPushButton::clicked, this, &EditSession::abandonEdit);
    const auto noteEdit = [this] {
        if (isEditing())
            emit textsEdited();
    };
    connect(m_page.编辑框_文档名称, &QLineEdit::textChanged, this, noteEdit);
    connect(m_page.编辑框_关键字, &QLineEdit::textChanged, this, noteEdit);
    connect(m_page.超级编辑框, &QPlainTextEdit::textChanged, this, noteEdit);
}

bool EditSession::isEditing() const {
    return m_page.选择夹_右->currentIndex() == editPage;
}

void EditSession::startFromContextMenu(EditMode mode) {
    if (isEditing()) {
        m_status.showStatus(editingRefusal);
        return;
    }
    startEditSession(mode, m_catalogue.currentItem(), false);
}

void EditSession::startFromEditMenu(EditMode mode) {
    if (!m_database.connection.isConnected()) {
        m_status.showStatus(notConnectedRefusal);
        return;
    }
    if (isEditing()) {
        m_status.showStatus(editingRefusal);
        return;
    }
    startEditSession(mode, -1, false);
}

// Refused while editing like every other start, so that the unsaved texts of
// the running session are never thrown away without a word.
void EditSession::startFromResultList(int id) {
    if (isEditing()) {
        m_status.showStatus(editingRefusal);
        return;
    }
    startEditSession(EditMode::Modify, id, true);
}

void EditSession::startEditSession(EditMode mode, int reference, bool referenceIsId) {
    m_mode = mode;
    m_targetId = QString::number(referenceIsId ? reference : m_catalogue.itemValue(reference));
    m_status.showStatus(QStringLiteral("已进入编辑模式。当前文档ID:") + m_targetId);
    m_page.编辑框_文档名称->clear();
    m_page.编辑框_关键字->clear();
    setBody(QString(), QStringLiteral("\n"));
    setSaveCaption();
    const bool adding = mode == EditMode::AddDocument || mode == EditMode::AddDirectory;
    if (adding) {
        m_targetTime = storedTime(m_targetId).value_or(QString());
    } else {
        m_itemId = referenceIsId ? reference : m_catalogue.itemValue(reference);
        loadItemForEdit(m_targetId);
    }
    // A session that knows its item by ID alone holds no tree index: the tree
    // may have changed since any earlier session, so it rebuilds the whole
    // catalogue and names the parent as stored.
    m_refreshTarget = referenceIsId ? -1 : m_catalogue.parentItem(reference);
    m_refreshTargetValue = m_catalogue.itemValue(m_refreshTarget);
    if (!referenceIsId)
        m_page.编辑框_隶属->setText(m_catalogue.itemText(adding ? reference : m_refreshTarget));
    else
        m_page.编辑框_隶属->setText(storedTitle(adding ? m_targetId : storedParentId(m_targetId)));
    showEditPage();
}

EditSnapshot EditSession::snapshot() const {
    return {.mode = m_mode,
            .targetId = m_targetId,
            .targetTime = m_targetTime,
            .parentText = m_page.编辑框_隶属->text(),
            .name = m_page.编辑框_文档名称->text(),
            .summary = m_page.编辑框_关键字->text(),
            .body = bodyText(),
            .lineBreak = m_lineBreak};
}

void EditSession::resumeEditSession(const EditSnapshot& earlier) {
    m_mode = earlier.mode;
    // Only the decimal text of a number is ever spliced into a statement.
    m_targetId = QString::number(earlier.targetId.toInt());
    m_targetTime = earlier.targetTime;
    QString parentText = earlier.parentText;
    if (!targetStillThere()) {
        if (m_mode == EditMode::Modify)
            m_mode = EditMode::AddDocument;
        retargetToTopLevel();
        parentText.clear();
        m_status.showStatus(
            QStringLiteral("上次编辑的条目或其上级已不存在，已改为在顶层添加，请检查后保存"));
    } else {
        m_status.showStatus(QStringLiteral("已恢复上次未保存的编辑内容。当前文档ID:") + m_targetId);
    }
    if (m_mode == EditMode::Modify)
        m_itemId = m_targetId.toInt();
    setSaveCaption();
    m_page.编辑框_文档名称->setText(earlier.name);
    m_page.编辑框_关键字->setText(earlier.summary);
    setBody(earlier.body, earlier.lineBreak);
    m_page.编辑框_隶属->setText(parentText);
    // The tree of this run holds no index of the earlier one.
    m_refreshTarget = -1;
    m_refreshTargetValue = m_catalogue.itemValue(m_refreshTarget);
    showEditPage();
}

void EditSession::loadItemForEdit(const QString& id) {
    m_targetTime.clear();
    RecordSet& rows = m_database.primaryRecordSet;
    rows.open(selectItemById(id));
    if (rows.recordCount() <= 0) {
        m_status.showStatus(unreadableItemMessage);
        return;
    }
    m_page.编辑框_文档名称->setText(rows.readText(QStringLiteral("NTitle")));
    m_page.编辑框_关键字->setText(rows.readText(QStringLiteral("NKey")));
    m_targetTime = rows.readText(QStringLiteral("NTime"));
    const QString body = rows.readText(QStringLiteral("NText"));
    setBody(body, lineBreakOf(body));
}

// The body as stored (or as a save would store it), which a save leaves
// byte for byte as it is while the user does not change it.
void EditSession::setBody(const QString& body, const QString& lineBreak) {
    m_loadedBody = body;
    m_page.超级编辑框->setPlainText(m_loadedBody);
    m_loadedBodyShown = m_page.超级编辑框->document()->toRawText();
    m_lineBreak = lineBreak;
}

void EditSession::setSaveCaption() {
    switch (m_mode) {
    case EditMode::AddDocument:
        m_page.按钮_添加->setText(QStringLiteral("添加文档"));
        break;
    case EditMode::AddDirectory:
        m_page.按钮_添加->setText(QStringLiteral("添加目录"));
        break;
    default:
        m_page.按钮_添加->setText(QStringLiteral("完成修改"));
        break;
    }
}

void EditSession::showEditPage() {
    m_page.选择夹_中->setCurrentIndex(codePage);
    m_page.选择夹_右->setCurrentIndex(editPage);
    // Typing starts with the name, without reaching for the mouse.
    m_page.编辑框_文档名称->setFocus(Qt::OtherFocusReason);
    emit sessionStarted();
}

void EditSession::saveEditSession() {
    const QString name = m_page.编辑框_文档名称->text();
    if (name.isEmpty()) {
        m_status.showStatus(QStringLiteral("至少要把文档名称写上吧？"));
        return;
    }
    const BusyScope busy(m_status);
    m_status.showStatus(QStringLiteral("正在保存，请稍候..."));
    const QString summary = m_page.编辑框_关键字->text();
    const QString body = bodyText();
    const bool adding = m_mode == EditMode::AddDocument || m_mode == EditMode::AddDirectory;
    // A directory deleted while its new item was being written would leave
    // the item where no one can reach it: it goes to the top level instead.
    const bool directoryGone = adding && !targetStillThere();
    if (directoryGone)
        retargetToTopLevel();
    const QString placeNote =
        directoryGone ? QStringLiteral("（上级目录已不存在，已添加到顶层）") : QString();
    switch (m_mode) {
    case EditMode::AddDocument:
        if (!addDocument(m_database, m_targetId, name, summary, body)) {
            m_status.showStatus(QStringLiteral("添加文档失败！请检查数据库连接"));
            return;
        }
        finishSave(QStringLiteral("文档已成功添加") + placeNote);
        break;
    case EditMode::AddDirectory:
        if (!addDirectory(m_database, m_targetId, name, summary, body)) {
            m_status.showStatus(QStringLiteral("添加目录失败！请检查数据库连接"));
            return;
        }
        finishSave(QStringLiteral("目录已成功添加") + placeNote);
        break;
    default:
        if (!modifiedItemExists())
            return;
        if (!modifyItem(m_database, m_targetId, name, summary, body)) {
            m_status.showStatus(modifyFailedMessage);
            return;
        }
        finishSave(QStringLiteral("修改成功"));
        break;
    }
}

void EditSession::abandonEdit() {
    if (!m_prompts.askYesNo(QStringLiteral("是否真的要放弃当前编辑？"), QStringLiteral("确认"),
                            Prompts::Icon::Question))
        return;
    m_page.选择夹_右->setCurrentIndex(viewPage);
    emit sessionEnded();
}

// The title of the stored item, on the secondary record set; empty when
// there is no such item (the top level "0" included).
QString EditSession::storedTitle(const QString& id) const {
    RecordSet& rows = m_database.secondaryRecordSet;
    rows.open(selectItemById(id));
    return rows.recordCount() > 0 ? rows.readText(QStringLiteral("NTitle")) : QString();
}

// The creation time of the stored item, which tells it apart from a later
// item given the same ID; no value when there is no such item (the top level
// "0" included) or it cannot be read.
std::optional<QString> EditSession::storedTime(const QString& id) const {
    RecordSet& rows = m_database.secondaryRecordSet;
    rows.open(selectItemById(id));
    if (rows.recordCount() <= 0)
        return std::nullopt;
    return rows.readText(QStringLiteral("NTime"));
}

// The stored item's NFID as the decimal text of an ID; "0" when there is no
// such item or its NFID is no number, so that nothing else is spliced into a
// statement.
QString EditSession::storedParentId(const QString& id) const {
    RecordSet& rows = m_database.secondaryRecordSet;
    rows.open(selectItemById(id));
    bool isNumber = false;
    const int parentId =
        rows.recordCount() > 0 ? rows.readText(QStringLiteral("NFID")).toInt(&isNumber) : 0;
    return QString::number(isNumber ? parentId : 0);
}

// Compared raw, so that a stored line separator the user replaced by a line
// break counts as an edit, though both are saved as the same line break.
QString EditSession::bodyText() const {
    if (m_page.超级编辑框->document()->toRawText() == m_loadedBodyShown)
        return m_loadedBody;
    return codeText(*m_page.超级编辑框, m_lineBreak);
}

// The updates of a modification succeed also when no row has the ID, which
// would report an item deleted meanwhile (or the ID -1 of the result list's
// no-result entry) as modified and lose the texts. The session stays instead.
// True while the target (the directory added to, the item modified) is the
// one the session started with: the top level always is to add to; an item
// only while its ID still names the item of that creation time.
bool EditSession::targetStillThere() const {
    return (m_mode != EditMode::Modify && m_targetId == u"0") ||
           storedTime(m_targetId) == std::optional<QString>(m_targetTime);
}

void EditSession::retargetToTopLevel() {
    m_targetId = QStringLiteral("0");
    m_targetTime.clear();
    m_refreshTarget = -1;
}

bool EditSession::modifiedItemExists() {
    RecordSet& rows = m_database.secondaryRecordSet;
    rows.open(selectItemById(m_targetId));
    if (rows.recordCount() < 0) {
        m_status.showStatus(modifyFailedMessage);
        return false;
    }
    // An item of another creation time has taken the ID since: the one
    // being modified is gone, and the other one is not to be written over.
    if (rows.recordCount() == 0 || rows.readText(QStringLiteral("NTime")) != m_targetTime) {
        m_status.showStatus(QStringLiteral("修改失败！要修改的条目已不存在"));
        return false;
    }
    return true;
}

void EditSession::refreshCatalogue() {
    if (m_refreshTarget != -1 && m_catalogue.itemValue(m_refreshTarget) == m_refreshTargetValue)
        m_catalogue.loadChildren(m_refreshTarget);
    else
        m_catalogue.indexCatalogue();
}

void EditSession::finishSave(const QString& message) {
    refreshCatalogue();
    m_page.选择夹_右->setCurrentIndex(viewPage);
    emit sessionEnded();
    if (m_mode == EditMode::Modify)
        m_display.showItem(QString::number(m_itemId));
    m_status.showStatus(message);
}
