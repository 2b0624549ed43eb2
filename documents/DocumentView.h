#pragma once

#include "interfaces/ItemDisplay.h"

#include <QString>

class HtmlView;
class Prompts;
class RecordSet;
class StatusView;

// Displays HTML texts and stored items. Every display goes through TempPage:
// the text is written to the file and the view is pointed at it.
//
// A text the view cannot afford to lay out within a few seconds is written
// to TempPage as the page affordablePage makes of it (AffordablePage.h): cut
// to its first part, shown as plain text, or with zero-width spaces in its
// longest unbroken runs; the status line then says what was done (not for
// the zero-width spaces, which change nothing visible), and a long page is
// laid out under the busy cursor. Every other text is written exactly as it
// is. The text itself, and the stored body, are never changed.
class DocumentView : public ItemDisplay {
public:
    // Marking stops there, so that a short keyword in a huge body costs
    // little.
    static constexpr qsizetype maxMarkedOccurrences = 10'000;

    // viewBox is 超文本浏览框, where showItem displays. status, when given,
    // hears about pages shown otherwise than as written, and shows the busy
    // cursor while a long page is laid out.
    DocumentView(const QString& runDirectory, RecordSet& primaryRecordSet, HtmlView& viewBox,
                 StatusView* status = nullptr);

    // runDirectory/Data/Temp.html.
    const QString& tempPage() const { return m_tempPage; }

    // Writes text to TempPage and points browserBox at it. A failed write is
    // not reported; the box then loads whatever the file holds.
    void showHtml(HtmlView& browserBox, const QString& text);
    // Shows the body of the item with this ID (decimal text) in the view box,
    // or the welcome page when there is no such item or its body is empty.
    void showItem(const QString& id) override;
    // Shows the item as showItem does, with every occurrence of keyword in
    // the shown text marked (letter case aside) and the first scrolled into
    // sight. Only the view marks them: TempPage holds what showItem writes.
    void showFoundItem(const QString& id, const QString& keyword);
    // Prints what the view box shows, laid out as the view lays it out, on
    // the printer or into the PDF file the print dialog chooses; status hears
    // how it went.
    void printShownDocument(Prompts& prompts, StatusView& status);

private:
    QString m_tempPage;
    RecordSet& m_primaryRecordSet;
    HtmlView& m_viewBox;
    StatusView* m_status;
};
