/*
 * Shows record bodies in the HTML view by way of a temporary page file, marks a search keyword in
 * what is shown, and prints the shown document. Every body passes through affordablePage in
 * showHtml before it is written, so the view only loads pages within the layout limits. The status
 * view may be null: without it there is no busy cursor and no message.
 */
#include "documents/DocumentView.h"

#include "documents/AffordablePage.h"
#include "documents/HtmlView.h"
#include "documents/TempPage.h"
#include "interfaces/Prompts.h"
#include "interfaces/StatusView.h"
#include "resources/WelcomePage.h"
#include "store/RecordSet.h"
#include "store/Statements.h"

#include <QFileInfo>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>

#include <optional>

// m_tempPage is the path tempPage derives from the run directory, and every page shown is written
// to that one path.
DocumentView::DocumentView(const QString& runDirectory, RecordSet& primaryRecordSet,
                           HtmlView& viewBox, StatusView* status)
    : m_tempPage(::tempPage(runDirectory)), m_primaryRecordSet(primaryRecordSet),
      m_viewBox(viewBox), m_status(status) {}

void DocumentView::showHtml(HtmlView& browserBox, const QString& text) {
    const AffordablePage page = affordablePage(text);
    // Optional, so that for large pages the busy cursor spans the write and setAddress, where the
    // layout happens.
    std::optional<BusyScope> busy;
    if (page.large && m_status)
        busy.emplace(*m_status);
    writeTempPage(m_tempPage, page.html);
    browserBox.setAddress(m_tempPage);
    // Marks belong to the page they were made on.
    browserBox.setExtraSelections({});
    // The message says that the body was cut or shown as plain text, and it is shown after the
    // page has loaded.
    if (!page.message.isEmpty() && m_status)
        m_status->showStatus(page.message);
}

void DocumentView::showItem(const QString& id) {
    m_primaryRecordSet.open(selectItemById(id));
    const bool found = m_primaryRecordSet.recordCount() > 0;
    // A missing record and an empty NText both fall back to the welcome page.
    const QString text = found ? m_primaryRecordSet.readText(QStringLiteral("NText")) : QString();
    if (found && !text.isEmpty())
        showHtml(m_viewBox, text);
    else
        showHtml(m_viewBox, welcomePage());
}

void DocumentView::showFoundItem(const QString& id, const QString& keyword) {
    // Loads the item first, because the search runs over the document now shown. That document is
    // the affordable page, so text that was cut off is not found.
    showItem(id);
    if (keyword.isEmpty())
        return;
    QTextCharFormat mark;
    mark.setBackground(QColor(0xFF, 0xE0, 0x66));
    mark.setForeground(Qt::black);
    QList<QTextEdit::ExtraSelection> marks;
    const QTextDocument* document = m_viewBox.document();
    // Each search starts where the last match ended, so matches never overlap, and marking stops
    // at maxMarkedOccurrences.
    for (QTextCursor found = document->find(keyword);
         !found.isNull() && marks.size() < maxMarkedOccurrences;
         found = document->find(keyword, found))
        marks.append({found, mark});
    m_viewBox.setExtraSelections(marks);
    if (marks.isEmpty())
        return;
    // The caret moves to the first match without selecting it, so only the marks show, and the
    // view scrolls there.
    QTextCursor first = marks.first().cursor;
    first.clearSelection();
    m_viewBox.setTextCursor(first);
    m_viewBox.ensureCursorVisible();
}

void DocumentView::printShownDocument(Prompts& prompts, StatusView& status) {
    QPrinter printer(QPrinter::HighResolution);
    const QString title = m_viewBox.documentTitle();
    printer.setDocName(title.isEmpty() ? QStringLiteral("岚笺学习机") : title);
    if (!prompts.setUpPrinter(printer))
        return;
    {
        const BusyScope busy(status);
        status.showStatus(QStringLiteral("正在打印当前文档..."));
        // The document is laid out again on the printer's pages; the view
        // keeps its own layout.
        m_viewBox.document()->print(&printer);
    }
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
    // A PDF file that is empty or missing counts as a failure too, since QFileInfo reports size 0
    // for both.
    if (printer.printerState() == QPrinter::Error ||
        (toFile && QFileInfo(printer.outputFileName()).size() == 0)) {
        status.showStatus(QStringLiteral("打印失败"));
        return;
    }
    status.showStatus(toFile
                          ? QStringLiteral("已将当前文档写入【%1】").arg(printer.outputFileName())
                          : QStringLiteral("已将当前文档送去打印"));
}
