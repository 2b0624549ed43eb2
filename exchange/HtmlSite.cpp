/*
 * Writes the website export while the branch walk calls it in order: writeRoot first, then
 * documents and paired enterDirectory/leaveDirectory calls, then finish. Each page is written as
 * soon as its item arrives. Meanwhile m_catalogue collects nested list entries and m_path holds
 * the trail back to the root. finish then writes the root index.html, which needs the complete
 * catalogue. Every page's <base> points at the Data folder, where m_copies puts the files the
 * bodies reference, so stored bodies resolve unchanged and links to pages climb one level from
 * there.
 */
#include "exchange/HtmlSite.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

const QString indexPage = u"index.html"_s;

// Scripts, plug-ins and forms are off; everything a page loads comes from
// the site itself or from the page (inline styles, data: pictures).
const QString contentPolicy =
    u"default-src 'self' file: data:; style-src 'self' file: data: 'unsafe-inline'; "
    "script-src 'none'; object-src 'none'; form-action 'none'"_s;

const QString styleSheet =
    u"body{font-family:sans-serif;margin:1.5em auto;max-width:60em;padding:0 1em;}"
    "nav.lanjian-path{font-size:90%;color:#555;}"
    "p.lanjian-summary{color:#555;font-style:italic;}"
    "ul.lanjian-catalogue li.directory>span{font-weight:bold;}"_s;

QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// A path of the site as a relative address: each part percent-encoded.
QString address(const QString& path) {
    // Each part is encoded separately so that "/" stays a separator: "My notes/a b.html" becomes
    // "My%20notes/a%20b.html".
    QStringList parts = path.split(u'/');
    for (QString& part : parts)
        part = QString::fromLatin1(QUrl::toPercentEncoding(part));
    return parts.join(u'/');
}

// Addresses in a page resolve against its <base>, the site's Data folder:
// a page of the site is one level up from there.
QString link(const QString& page) {
    // Because <base> already climbs depth levels to reach Data, one "../" reaches the root from
    // any page. For example, "A/b.html" seen from a depth-2 page resolves through "../../Data/" to
    // the root's "A/b.html".
    return u"../"_s + address(page);
}

QString anchorOf(const TreeItem& item) {
    return u"item-"_s + QString::number(item.id);
}

} // namespace

HtmlSite::HtmlSite(QString root, const QString& dataDirectory)
    : m_root(std::move(root)), m_copies(dataDirectory, m_root + u'/' + exportedDataFolder) {}

QStringList HtmlSite::reservedNames(bool atRoot) const {
    if (atRoot)
        return {indexPage, exportedDataFolder};
    return {indexPage};
}

QString HtmlSite::documentExtension() const {
    return u".html"_s;
}

bool HtmlSite::writeRoot(const QString& name, const std::optional<ItemTexts>& branchTexts) {
    m_name = name;
    m_branchTexts = branchTexts;
    m_path.append({name, link(indexPage)});
    return true;
}

bool HtmlSite::writeDocument(const TreeItem& item, const ItemTexts& texts, const QString& path,
                             int depth) {
    m_catalogue += u"<li class=\"document\">"_s + catalogueEntry(item, path) + u"</li>\n"_s;
    return writePage(path, depth, item.name, texts, texts.body);
}

bool HtmlSite::enterDirectory(const TreeItem& item, const ItemTexts& texts,
                              const QString& folderPath, int depth) {
    // A directory without a body gets no page: its catalogue entry is a plain span, and the trail
    // links to its anchor in the root index.html.
    const QString page = texts.body.isEmpty() ? QString() : folderPath + u'/' + indexPage;
    if (!page.isEmpty() && !writePage(page, depth, item.name, texts, texts.body))
        return false;
    m_catalogue += u"<li class=\"directory\">"_s + catalogueEntry(item, page) + u"\n<ul>\n"_s;
    // The step is appended only after the directory's own page is written, so that page's trail
    // ends at its parent, and its name appears only as its heading.
    m_path.append(
        {item.name, page.isEmpty() ? link(indexPage) + u'#' + anchorOf(item) : link(page)});
    return true;
}

void HtmlSite::leaveDirectory() {
    // Undoes the append in enterDirectory, so the trail stays right only when every enter is
    // matched by one leave.
    m_path.removeLast();
    m_catalogue += u"</ul></li>\n"_s;
}

bool HtmlSite::finish() {
    const ItemTexts texts = m_branchTexts.value_or(ItemTexts{});
    // The branch's own body comes after the catalogue, on the same page.
    m_path = {{m_name, QString()}};
    const QString contents = u"<ul class=\"lanjian-catalogue\">\n"_s + m_catalogue + u"</ul>\n"_s +
                             (texts.body.isEmpty() ? QString() : u"<hr>\n"_s + texts.body);
    return writePage(indexPage, 0, m_name, texts, contents);
}

QString HtmlSite::catalogueEntry(const TreeItem& item, const QString& page) const {
    const QString name = escaped(item.name);
    const QString anchor = u" id=\""_s + anchorOf(item) + u'"';
    if (page.isEmpty())
        return u"<span"_s + anchor + u'>' + name + u"</span>"_s;
    return u"<a"_s + anchor + u" href=\""_s + link(page) + u"\">"_s + name + u"</a>"_s;
}

QString HtmlSite::pathLinks() const {
    QStringList steps;
    for (const Step& step : m_path) {
        steps << (step.address.isEmpty()
                      ? escaped(step.name)
                      : u"<a href=\""_s + step.address + u"\">"_s + escaped(step.name) + u"</a>"_s);
    }
    return steps.join(u" › "_s);
}

bool HtmlSite::writePage(const QString& path, int depth, const QString& name,
                         const ItemTexts& texts, const QString& contents) {
    // The page's references to pictures and attachments, copied along.
    replaceReferences(texts.body, [this](const QString& reference) {
        m_copies.copy(reference);
        return std::optional<QString>();
    });
    if (!m_copies.failure().isEmpty())
        return false;
    const QString page =
        u"<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\""_s +
        contentPolicy + u"\">\n<base href=\""_s + u"../"_s.repeated(depth) + exportedDataFolder +
        u"/\">\n<title>"_s + escaped(name) + u"</title>\n<style>"_s + styleSheet +
        u"</style>\n</head>\n<body>\n<nav class=\"lanjian-path\">"_s + pathLinks() +
        u"</nav>\n<h1>"_s + escaped(name) + u"</h1>\n"_s +
        (texts.summary.isEmpty()
             ? QString()
             : u"<p class=\"lanjian-summary\">"_s + escaped(texts.summary) + u"</p>\n"_s) +
        u"<hr>\n"_s + contents + u"\n</body>\n</html>\n"_s;
    if (writeTextFile(m_root + u'/' + path, page))
        return true;
    m_failure = u"无法写入文件【"_s + path + u"】"_s;
    return false;
}
