#include "documents/HtmlView.h"

#include "documents/LinkOpener.h"
#include "documents/LocalFile.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace {

// Pictures are shown in these formats alone, told by their content: the
// common raster formats. Others (SVG above all, which may name files of its
// own) show as missing.
bool isPictureFormat(const QByteArray& format) {
    for (const char* known : {"png", "jpeg", "jpg", "gif", "bmp", "ico", "cur", "webp"}) {
        if (format == known)
            return true;
    }
    return false;
}

} // namespace

HtmlView::HtmlView(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &HtmlView::activateLink);
}

void HtmlView::setAddress(const QString& file) {
    const QUrl address = QUrl::fromLocalFile(file);
    // setSource skips an address equal to the one shown; reload does not.
    if (source() == address)
        reload();
    else
        setSource(address, QTextDocument::HtmlResource);
}

void HtmlView::setLinkOpener(LinkOpener* opener) {
    m_linkOpener = opener;
}

QVariant HtmlView::loadResource(int type, const QUrl& name) {
    const QString file = existingFile(localPathOf(name));
    if (type == QTextDocument::HtmlResource) {
        // A new page: its resources start afresh.
        m_budget = {};
        return loadPage(file);
    }
    QVariant resource;
    if (type == QTextDocument::ImageResource)
        resource = loadPicture(file);
    else if (type == QTextDocument::StyleSheetResource)
        resource = loadStyleSheet(file);
    // Not an invalid QVariant: given none, QTextDocument reads the file
    // itself (any file, all of it) and decodes data: URLs. An empty byte
    // array is a picture it cannot show and a style sheet without rules,
    // and it keeps it, so it does not ask again.
    if (!resource.isValid())
        return QByteArray();
    return resource;
}

QVariant HtmlView::loadPage(const QString& file) {
    const std::optional<QByteArray> bytes = readRegularFile(file, maxPageFileSize);
    if (!bytes)
        return {};
    // Pages are written as UTF-8 and read so, whatever charset they declare.
    // One written by the program comes back unchanged.
    AffordablePage page = affordablePage(QString::fromUtf8(*bytes), affordablePageLength);
    m_budget.page = page.measure;
    return page.html;
}

QVariant HtmlView::loadPicture(const QString& file) {
    if (m_budget.resources >= maxPageResources)
        return {};
    const std::optional<QByteArray> bytes = readRegularFile(file, maxPictureFileSize);
    if (!bytes || m_budget.bytes + bytes->size() > maxPageResourceBytes)
        return {};
    // The format by content, and the size from the header, before anything
    // is decoded.
    QBuffer buffer;
    buffer.setData(*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!isPictureFormat(reader.format().toLower()))
        return {};
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.height() > pagelimits::pictureAllowance ||
        size.height() > pagelimits::pictureAspectLimit * size.width())
        return {};
    const qint64 pixelBytes = qint64(size.width()) * size.height() * 4;
    if (pixelBytes > maxPicturePixelBytes || m_budget.pixelBytes + pixelBytes > maxPagePixelBytes)
        return {};
    // What it claims counts, whether or not it then decodes.
    ++m_budget.resources;
    m_budget.bytes += bytes->size();
    m_budget.pixelBytes += pixelBytes;
    // Decoded here, once: given the bytes, the document would try again at
    // every layout and paint when they do not decode.
    QImage picture;
    if (!reader.read(&picture) || picture.size() != size)
        return {};
    return QPixmap::fromImage(std::move(picture));
}

QVariant HtmlView::loadStyleSheet(const QString& file) {
    if (m_budget.resources >= maxPageResources)
        return {};
    const std::optional<QByteArray> bytes = readRegularFile(file, maxStyleSheetFileSize);
    if (!bytes || m_budget.bytes + bytes->size() > maxPageResourceBytes)
        return {};
    // Its rules are matched against every element of the page, and its
    // lengths and font sizes may apply to each of them.
    PageMeasure withSheet = m_budget.page;
    addStyleSheet(withSheet, QString::fromUtf8(*bytes));
    if (withSheet.exceedsLimits())
        return {};
    m_budget.page = withSheet;
    ++m_budget.resources;
    m_budget.bytes += bytes->size();
    return *bytes;
}

void HtmlView::activateLink(const QUrl& link) {
    const bool onThisPage = link.hasFragment() && link.adjusted(QUrl::RemoveFragment) ==
                                                      source().adjusted(QUrl::RemoveFragment);
    if (onThisPage)
        scrollToAnchor(link.fragment());
    else if (m_linkOpener)
        m_linkOpener->openLink(link);
}
