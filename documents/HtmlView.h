#pragma once

#include "documents/AffordablePage.h"

#include <QTextBrowser>
#include <QUrl>

class LinkOpener;

// The HTML view: shows local pages only. Setting its address always loads the
// page again, also when the address is unchanged. Pictures and other
// resources come from local files alone, relative addresses resolved against
// the page's directory (a backslash counts as a separator); nothing is
// fetched from the network and no script runs. Clicked links never navigate
// the view: they go to the link opener.
//
// A page names its resources, and a page may come from anywhere: the view
// loads only what it can afford. It reads regular files alone (never a
// device, a pipe, a socket or a directory, and it never waits on one: see
// readRegularFile), each no longer than the cap for its kind below; a
// picture only in a common raster format whose size, read from its header,
// fits the caps on decoded pictures; and each page's resources together
// within the page's budget, which starts afresh with each page loaded by
// address. Whatever it does not load it answers with an empty byte array
// (never with nothing, which would make the document read the file
// itself): a missing picture, a style sheet without rules.
class HtmlView : public QTextBrowser {
    Q_OBJECT

public:
    // The page itself (TempPage). The program writes pages of at most a few
    // MB (AffordablePage.h). A page is shown as affordablePage makes it, so
    // that one the program did not write (a Temp.html it could not
    // replace) holds the window no more than a body does.
    static constexpr qint64 maxPageFileSize = 64 * 1024 * 1024;
    // A picture file: photographs are a few MB, large scans some tens.
    static constexpr qint64 maxPictureFileSize = 32 * 1024 * 1024;
    // A style sheet file: a large one holds a few thousand rules.
    static constexpr qint64 maxStyleSheetFileSize = 1024 * 1024;
    // A decoded picture, at 4 bytes a pixel: 32 megapixels, the limit Qt 6
    // itself puts on one image (QImageReader::allocationLimit).
    static constexpr qint64 maxPicturePixelBytes = 128 * 1024 * 1024;
    // A picture is also at most pagelimits::pictureAllowance (10,000) px
    // high, and at most pagelimits::pictureAspectLimit (10) times as high as
    // wide, as the page's height is estimated (AffordablePage.h): a long
    // screenshot of 1,000 × 10,000 pixels shows, a strip 1 pixel wide does
    // not.
    // One page's resources together: the bytes of the files read, the
    // decoded pictures, and how many files are loaded at all.
    static constexpr qint64 maxPageResourceBytes = 256 * 1024 * 1024;
    static constexpr qint64 maxPagePixelBytes = 512 * 1024 * 1024;
    static constexpr int maxPageResources = 1'000;

    explicit HtmlView(QWidget* parent = nullptr);

    // Loads the page in file, also when it is the page already shown.
    void setAddress(const QString& file);
    // Where clicked links go; without one they do nothing.
    void setLinkOpener(LinkOpener* opener);

    QVariant loadResource(int type, const QUrl& name) override;

private:
    void activateLink(const QUrl& link);
    QVariant loadPage(const QString& file);
    QVariant loadPicture(const QString& file);
    QVariant loadStyleSheet(const QString& file);

    // What the page shown has used of its budget.
    struct PageBudget {
        // The page with the style sheet files loaded so far.
        PageMeasure page;
        int resources = 0;     // files loaded
        qint64 bytes = 0;      // read from them
        qint64 pixelBytes = 0; // of the pictures decoded
    };

    LinkOpener* m_linkOpener = nullptr;
    PageBudget m_budget;
};
