/*
 * Writes the Markdown export: each document, and each directory that needs one, becomes a file of
 * front matter followed by its HTML body converted to Markdown. writeFile is the path they all
 * share. It first rewrites the body's references through m_copies, which copies each file into the
 * export's data folder at the root, and then stops if any copy failed. After that it converts the
 * body and writes the file under m_root. failure() reports a write failure before a copy failure.
 */
#include "exchange/MarkdownFiles.h"

#include <QFileInfo>
#include <QTextDocument>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

const QString directoryFile = u"_index.md"_s;

// A document that loads nothing: the conversion needs no picture or style
// sheet, and a body must not make it read files or fetch addresses.
class InertDocument : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override {
        // Not an invalid QVariant, which would make QTextDocument read the
        // file itself.
        return QByteArray();
    }
};

// C0 controls, DEL and C1 controls, the line and paragraph separators, the byte order mark and
// U+FFFE and U+FFFF.
bool needsEscape(char16_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 || c == 0xfeff ||
           c == 0xfffe || c == 0xffff;
}

// A relative address in Markdown: blanks, controls and the characters that
// end or break a link target percent-encoded, everything else as it is.
QString markdownAddress(const QString& path) {
    QString address;
    for (const QChar c : path) {
        // A file "my pic (1).png" becomes "my%20pic%20%281%29.png"; "%" is encoded too, so a name
        // already holding "%20" keeps it literally.
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || QStringView(u"%()<>[]\"\\").contains(c))
            address += QString::fromLatin1(QUrl::toPercentEncoding(QString(c)));
        else
            address += c;
    }
    return address;
}

} // namespace

QString jsonQuoted(const QString& text) {
    QString quoted = u"\""_s;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A high surrogate without a following low one, or a low one without a preceding high one;
        // a valid pair passes through as is.
        const bool lonelySurrogate =
            c.isSurrogate() &&
            !(c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) &&
            !(c.isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate());
        switch (c.unicode()) {
        case u'"':
            quoted += u"\\\""_s;
            break;
        case u'\\':
            quoted += u"\\\\"_s;
            break;
        case u'\n':
            quoted += u"\\n"_s;
            break;
        case u'\r':
            quoted += u"\\r"_s;
            break;
        case u'\t':
            quoted += u"\\t"_s;
            break;
        default:
            if (needsEscape(c.unicode()) || lonelySurrogate)
                quoted += u"\\u%1"_s.arg(c.unicode(), 4, 16, QChar(u'0'));
            else
                quoted += c;
        }
    }
    return quoted + u'"';
}

QString frontMatter(const QString& title, const QString& summary) {
    return u"---\ntitle: "_s + jsonQuoted(title) + u"\nsummary: "_s + jsonQuoted(summary) +
           u"\n---\n"_s;
}

QString markdownOf(const QString& html) {
    // An empty body yields no Markdown, and writeFile then writes the front matter alone without a
    // blank line after it.
    if (html.isEmpty())
        return QString();
    InertDocument document;
    document.setHtml(html);
    return document.toMarkdown(QTextDocument::MarkdownDialectGitHub);
}

MarkdownFiles::MarkdownFiles(QString root, const QString& dataDirectory)
    : m_root(std::move(root)), m_copies(dataDirectory, m_root + u'/' + exportedDataFolder) {}

QStringList MarkdownFiles::reservedNames(bool atRoot) const {
    // At the root the data folder's name is reserved as well, so no item's file or folder takes
    // it.
    if (atRoot)
        return {directoryFile, exportedDataFolder};
    return {directoryFile};
}

QString MarkdownFiles::documentExtension() const {
    return u".md"_s;
}

bool MarkdownFiles::writeRoot(const QString& name, const std::optional<ItemTexts>& branchTexts) {
    // Without branch texts nothing is written and the call succeeds.
    return !branchTexts || writeFile(directoryFile, 0, name, *branchTexts);
}

bool MarkdownFiles::writeDocument(const TreeItem& item, const ItemTexts& texts, const QString& path,
                                  int depth) {
    return writeFile(path, depth, item.name, texts);
}

bool MarkdownFiles::enterDirectory(const TreeItem& item, const ItemTexts& texts,
                                   const QString& folderPath, int depth) {
    // An empty directory whose folder already carries its name needs no _index.md: the folder
    // itself says all there is.
    if (texts.summary.isEmpty() && texts.body.isEmpty() &&
        QFileInfo(folderPath).fileName() == item.name)
        return true;
    return writeFile(folderPath + u'/' + directoryFile, depth, item.name, texts);
}

bool MarkdownFiles::writeFile(const QString& path, int depth, const QString& name,
                              const ItemTexts& texts) {
    // Each copied picture or attachment is referenced from this file's folder.
    const QString body = replaceReferences(texts.body, [&](const QString& reference) {
        const std::optional<QString> copied = m_copies.copy(reference);
        if (!copied)
            return std::optional<QString>();
        // At depth 2 a copied file is referenced as "../../" + exportedDataFolder + "/" + the
        // encoded address.
        return std::optional<QString>(u"../"_s.repeated(depth) + exportedDataFolder + u'/' +
                                      markdownAddress(*copied));
    });
    // Checked after the whole body is rewritten; failure() then reports the copier's message,
    // since m_failure is still empty.
    if (!m_copies.failure().isEmpty())
        return false;
    const QString markdown = markdownOf(body);
    if (writeTextFile(m_root + u'/' + path, frontMatter(name, texts.summary) +
                                                (markdown.isEmpty() ? u""_s : u"\n"_s) + markdown))
        return true;
    m_failure = u"无法写入文件【"_s + path + u"】"_s;
    return false;
}
