/*
 * Turns the toolbar's buttons, heading list, colour picker and Enter key into HTML written around
 * the selection of the code edit box, and shows that box's text rendered when the tab control
 * turns to page 1. Each control's signal is connected in the constructor and ends in wrap, which
 * edits the box through wrapSelection and gives the box focus back. Pictures and attachments are
 * chosen in the data directory and written as addresses relative to it, escaped by pathAddress and
 * fileAddress. The event filter on the box catches Enter while 选择框_br is checked, and
 * m_passingEnterOn lets the re-sent key through once.
 */
#include "documents/MarkupToolbar.h"

#include "documents/ColourPicker.h"
#include "documents/HtmlHighlighter.h"
#include "interfaces/DataDirectory.h"
#include "interfaces/Prompts.h"
#include "interfaces/StatusView.h"
#include "look/DesignColours.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Prompts of insertLink; the last text is shown in the status view when an answer it needs is left
// empty.
const QString linkTextPrompt = QStringLiteral("请输入链接文本，例如:请点我");
const QString linkAddressPrompt = QStringLiteral("请输入链接网址，例如:https://www.example.com/");
const QString incompleteLinkMessage = QStringLiteral("用户输入信息不完整，无法添加链接");

} // namespace

// Example: 0x00336699 gives red 0x99, green 0x66 and blue 0x33, so "#996633".
QString colourText(quint32 colourValue) {
    const quint32 red = colourValue & 0xFF;
    const quint32 green = (colourValue >> 8) & 0xFF;
    const quint32 blue = (colourValue >> 16) & 0xFF;
    return QString::asprintf("#%02x%02x%02x", red, green, blue);
}

// Example: with "/run/Data/", the path "/run/Data/img/a.png" gives "img/a.png" and "/other/a.png"
// stays whole; the trailing slash keeps a sibling such as "/run/DataOld/x" from matching.
QString dataRelativePath(const QString& path, const QString& dataDirectory) {
    if (path.startsWith(dataDirectory, Qt::CaseSensitive))
        return path.mid(dataDirectory.size());
    return path;
}

QString pathAddress(const QString& path) {
    QString address;
    address.reserve(path.size());
    // "%" is encoded as well, so a name holding a literal "%20" reads as itself: "a%20b" becomes
    // "a%2520b".
    for (const QChar c : path) {
        switch (c.unicode()) {
        case u'%':
            address += u"%25"_s;
            break;
        case u'#':
            address += u"%23"_s;
            break;
        case u'?':
            address += u"%3F"_s;
            break;
        default:
            address += c;
        }
    }
    return address;
}

QString fileAddress(const QString& path) {
    // Entities are added after pathAddress, so their "&" is never percent-encoded: "a&b#1" becomes
    // "a&amp;b%231".
    return pathAddress(path).replace(u'&', u"&amp;"_s).replace(u'"', u"&quot;"_s);
}

QString bareFileName(const QString& path) {
    // lastIndexOf gives -1 when neither separator occurs, so separator + 1 is 0 and the whole path
    // is the component. Example: "C:\docs\report.v2.pdf" gives "report.v2"; a name with no dot
    // gives -1 for dot and stays whole.
    const qsizetype separator = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QString component = path.mid(separator + 1);
    const qsizetype dot = component.lastIndexOf(u'.');
    return dot > 0 ? component.left(dot) : component;
}

void wrapSelection(QPlainTextEdit& box, const QString& prefix, const QString& suffix, bool always) {
    QTextCursor cursor = box.textCursor();
    if (!always && !cursor.hasSelection())
        return;
    const QString selected = cursor.selectedText();
    cursor.beginEditBlock();
    cursor.insertText(prefix + selected + suffix);
    cursor.endEditBlock();
    // The box gets the moved cursor back, so the caret lands after the inserted suffix.
    box.setTextCursor(cursor);
}

// The raw text ends each line with U+2029 (Enter) or U+2028 (Shift+Enter);
// both are one line break in a body.
QString codeText(const QPlainTextEdit& box, const QString& lineBreak) {
    QString text = box.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, lineBreak);
    text.replace(QChar::LineSeparator, lineBreak);
    return text;
}

MarkupToolbar::MarkupToolbar(const MarkupControls& controls, const QString& runDirectory,
                             Prompts& prompts, StatusView& status, PreviewDisplay& preview,
                             QObject* parent)
    : QObject(parent), m_controls(controls), m_runDirectory(runDirectory), m_prompts(prompts),
      m_status(status), m_preview(preview),
      m_colourPicker(new ColourPicker(*controls.颜色选择器, prompts, this)) {
    // Owned by the box's document, which it colours for as long as it lives.
    auto* highlighter = new HtmlHighlighter(m_controls.超级编辑框->document());
    followPalette(m_controls.超级编辑框, [highlighter] { highlighter->colourForPalette(); });
    // Each of the four style buttons wraps the selection in its one-letter tag; wrapInTag passes
    // always as false, so a click with nothing selected writes nothing.
    const auto wrapOnClick = [this](QPushButton* button, const QString& tag) {
        connect(button, &QPushButton::clicked, this, [this, tag] { wrapInTag(tag); });
    };
    wrapOnClick(m_controls.按钮3, QStringLiteral("B"));
    wrapOnClick(m_controls.按钮4, QStringLiteral("I"));
    wrapOnClick(m_controls.按钮1, QStringLiteral("U"));
    wrapOnClick(m_controls.按钮2, QStringLiteral("S"));
    connect(m_colourPicker, &ColourPicker::colourChosen, this, &MarkupToolbar::colourChosen);
    // activated fires on every choice by the user, the same item again included; item 0 is ignored
    // by chooseHeading.
    connect(m_controls.组合框1, &QComboBox::activated, this, &MarkupToolbar::chooseHeading);
    connect(m_controls.按钮_链接, &QPushButton::clicked, this, &MarkupToolbar::insertLink);
    connect(m_controls.按钮_图片, &QPushButton::clicked, this, &MarkupToolbar::insertPicture);
    connect(m_controls.按钮_附件, &QPushButton::clicked, this, &MarkupToolbar::insertAttachment);
    connect(m_controls.选择夹_中, &QTabWidget::currentChanged, this, &MarkupToolbar::pageChanged);
    // The filter sees each event of the box before the box does; see eventFilter.
    m_controls.超级编辑框->installEventFilter(this);
}

QString MarkupToolbar::dataDirectory() const {
    return dataDirectoryOf(m_runDirectory) + u"/"_s;
}

void MarkupToolbar::wrap(const QString& prefix, const QString& suffix, bool always) {
    wrapSelection(*m_controls.超级编辑框, prefix, suffix, always);
    // Focus goes back to the box so typing continues there after a toolbar click.
    m_controls.超级编辑框->setFocus();
}

void MarkupToolbar::wrapInTag(const QString& tag) {
    // Example: tag "B" around the selection "word" gives "<B>word</B>".
    wrap(u"<"_s + tag + u">"_s, u"</"_s + tag + u">"_s, false);
}

void MarkupToolbar::colourChosen(quint32 colourValue) {
    // always is false, so a colour chosen with nothing selected writes nothing.
    wrap(u"<font color=\""_s + colourText(colourValue) + u"\">"_s, QStringLiteral("</font>"),
         false);
}

void MarkupToolbar::chooseHeading(int item) {
    // Item 0 is the caption; the texts of the others ("h1" … "h6") serve as the tags themselves.
    if (item <= 0)
        return;
    wrapInTag(m_controls.组合框1->itemText(item));
}

void MarkupToolbar::insertLink() {
    const bool hasSelection = m_controls.超级编辑框->textCursor().hasSelection();
    // With a selection, the selection becomes the link text and only the address is asked for;
    // without one, the text is asked for first.
    const QString linkText = hasSelection ? QString() : m_prompts.askText(linkTextPrompt, {}, {});
    const QString address = m_prompts.askText(linkAddressPrompt, {}, {});
    if (address.isEmpty() || (!hasSelection && linkText.isEmpty())) {
        m_status.showStatus(incompleteLinkMessage);
        return;
    }
    // always is true: without a selection the link text sits in the suffix, so the whole link goes
    // in at the caret.
    wrap(u"<a href=\""_s + address + u"\" target=\"_blank\">"_s, linkText + u"</a>"_s, true);
}

void MarkupToolbar::insertPicture() {
    // The dialog starts in the data directory; a file chosen elsewhere keeps its full path, as
    // dataRelativePath only strips a matching start.
    const QString chosen =
        m_prompts.chooseFile(QStringLiteral("请选择你要添加的图片:"), {}, dataDirectory());
    if (chosen.isEmpty())
        return;
    const QString path = fileAddress(dataRelativePath(chosen, dataDirectory()));
    // always is true, so the tag is written at the caret even with nothing selected.
    wrap(u"<img src=\""_s + path, QStringLiteral("\"/>"), true);
}

void MarkupToolbar::insertAttachment() {
    const QString chosen =
        m_prompts.chooseFile(QStringLiteral("请选择你要添加的文件:"), {}, dataDirectory());
    if (chosen.isEmpty())
        return;
    const QString path = fileAddress(dataRelativePath(chosen, dataDirectory()));
    // The bare file name is offered as the answer, and an empty answer falls back to it as well.
    QString linkText = m_prompts.askText(QStringLiteral("给你刚添加的附件起个名字吧~"),
                                         QStringLiteral("添加附件"), bareFileName(chosen));
    if (linkText.isEmpty())
        linkText = bareFileName(chosen);
    wrap(u"<a href=\""_s + path + u"\">"_s, linkText + u"</a>"_s, true);
}

void MarkupToolbar::pageChanged(int page) {
    // Only page 1 is the preview; codeText writes each line break as "\n".
    if (page == 1)
        m_preview.showPreview(codeText(*m_controls.超级编辑框));
}

bool MarkupToolbar::eventFilter(QObject* watched, QEvent* event) {
    // m_passingEnterOn is true only while enterPressed re-sends the same key event, so that event
    // reaches the box instead of coming back here. Every other key press goes to enterPressed,
    // which returns false for keys other than Enter and leaves them to the box.
    if (watched == m_controls.超级编辑框 && event->type() == QEvent::KeyPress && !m_passingEnterOn)
        return enterPressed(event);
    return QObject::eventFilter(watched, event);
}

// Enter while 选择框_br is checked: "<br/>" replaces the selection, then the
// box breaks the line as usual. Both go into one undo step.
bool MarkupToolbar::enterPressed(QEvent* event) {
    // Both the main Return key and the keypad Enter count.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !m_controls.选择框_br->isChecked())
        return false;
    QPlainTextEdit& box = *m_controls.超级编辑框;
    QTextCursor cursor = box.textCursor();
    cursor.beginEditBlock();
    cursor.insertText(QStringLiteral("<br/>"));
    // The box must hold the moved cursor before the key is re-sent, so that its line break lands
    // right after "<br/>".
    box.setTextCursor(cursor);
    {
        // QScopedValueRollback sets the flag back when the block ends, even if sendEvent unwinds,
        // so only this one event passes the filter.
        const QScopedValueRollback passing(m_passingEnterOn, true);
        QCoreApplication::sendEvent(&box, event);
    }
    cursor.endEditBlock();
    // true consumes the original event, which the box has already handled through sendEvent.
    return true;
}
