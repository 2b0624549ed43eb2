#include "documents/DocumentView.h"

#include "documents/AffordablePage.h"
#include "documents/HtmlView.h"
#include "documents/TempPage.h"
#include "resources/WelcomePage.h"
#include "store/RecordSet.h"
#include "store/Statements.h"
#include "interfaces/StatusView.h"

#include <optional>

DocumentView::DocumentView(const QString& runDirectory, RecordSet& primaryRecordSet,
                           HtmlView& viewBox, StatusView* status)
    : m_tempPage(::tempPage(runDirectory)), m_primaryRecordSet(primaryRecordSet),
      m_viewBox(viewBox), m_status(status) {}

void DocumentView::showHtml(HtmlView& browserBox, const QString& text) {
    const AffordablePage page = affordablePage(text);
    std::optional<BusyScope> busy;
    if (page.large && m_status)
        busy.emplace(*m_status);
    writeTempPage(m_tempPage, page.html);
    browserBox.setAddress(m_tempPage);
    if (!page.message.isEmpty() && m_status)
        m_status->showStatus(page.message);
}

void DocumentView::showItem(const QString& id) {
    m_primaryRecordSet.open(selectItemById(id));
    const bool found = m_primaryRecordSet.recordCount() > 0;
    const QString text = found ? m_primaryRecordSet.readText(QStringLiteral("NText")) : QString();
    if (found && !text.isEmpty())
        showHtml(m_viewBox, text);
    else
        showHtml(m_viewBox, welcomePage());
}
