#include "exchange/ImportedText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <QTextDocument>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> decodeStrictly(QStringDecoder decoder, QByteArrayView bytes) {
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    // A NUL is no character of a text file: the file holds binary data.
    if (decoder.hasError() || text.contains(QChar(u'\0')))
        return std::nullopt;
    return text;
}

bool isFenceLine(QStringView line) {
    return line.trimmed() == u"---";
}

// A front matter value: a JSON string ("…" with escapes), a YAML
// single-quoted string ('…' with '' for a quote) or the plain text.
QString frontMatterValue(const QString& written) {
    const QString value = written.trimmed();
    if (value.startsWith(u'"')) {
        const QJsonDocument parsed =
            QJsonDocument::fromJson(u"["_s.append(value).append(u']').toUtf8());
        if (parsed.isArray() && parsed.array().size() == 1 && parsed.array().at(0).isString())
            return parsed.array().at(0).toString();
    } else if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\'')) {
        return value.mid(1, value.size() - 2).replace(u"''"_s, u"'"_s);
    }
    return value;
}

// QTextDocument loads the pictures a text names when asked for them; this
// one answers every request with nothing, so converting a file reads no
// other file and reaches no network.
class InertDocument : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override { return QByteArray(); }
};

} // namespace

std::optional<QString> decodeFileText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decodeStrictly(QStringDecoder(QStringDecoder::Utf8),
                              QByteArrayView(bytes).sliced(3));
    if (bytes.startsWith("\xFF\xFE"))
        return decodeStrictly(QStringDecoder(QStringDecoder::Utf16LE),
                              QByteArrayView(bytes).sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return decodeStrictly(QStringDecoder(QStringDecoder::Utf16BE),
                              QByteArrayView(bytes).sliced(2));
    if (std::optional<QString> text = decodeStrictly(QStringDecoder(QStringDecoder::Utf8), bytes))
        return text;
    return decodeStrictly(QStringDecoder("GB18030"), bytes);
}

FrontMatter splitFrontMatter(const QString& text) {
    static const QRegularExpression lineBreak(u"\r\n|\n|\r"_s);
    FrontMatter result;
    result.body = text;
    QRegularExpressionMatch firstBreak = lineBreak.match(text);
    if (!firstBreak.hasMatch() || !isFenceLine(QStringView(text).first(firstBreak.capturedStart())))
        return result;
    QStringList lines;
    qsizetype lineStart = firstBreak.capturedEnd();
    while (lineStart <= text.size()) {
        const QRegularExpressionMatch next = lineBreak.match(text, lineStart);
        const qsizetype lineEnd = next.hasMatch() ? next.capturedStart() : text.size();
        const QString line = text.mid(lineStart, lineEnd - lineStart);
        if (isFenceLine(line)) {
            for (const QString& field : std::as_const(lines)) {
                const qsizetype colon = field.indexOf(u':');
                const QString key = field.first(qMax<qsizetype>(colon, 0)).trimmed();
                if (key == u"title")
                    result.title = frontMatterValue(field.mid(colon + 1));
                else if (key == u"summary")
                    result.summary = frontMatterValue(field.mid(colon + 1));
            }
            result.body = next.hasMatch() ? text.mid(next.capturedEnd()) : QString();
            return result;
        }
        lines << line;
        if (!next.hasMatch())
            break;
        lineStart = next.capturedEnd();
    }
    return result; // no closing fence: no front matter
}

QString markdownToHtml(const QString& markdown) {
    if (markdown.trimmed().isEmpty())
        return {};
    InertDocument document;
    // HTML inside the Markdown is kept as text: Qt's reader drops the text
    // that follows an HTML block, and loses nothing this way.
    document.setMarkdown(markdown,
                         QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                         QTextDocument::MarkdownNoHTML));
    const QString page = document.toHtml();
    const qsizetype bodyTag = page.indexOf(u"<body"_s);
    const qsizetype bodyStart = bodyTag < 0 ? -1 : page.indexOf(u'>', bodyTag);
    const qsizetype bodyEnd = page.lastIndexOf(u"</body>"_s);
    if (bodyStart < 0 || bodyEnd < bodyStart)
        return page;
    QString body = page.mid(bodyStart + 1, bodyEnd - bodyStart - 1);
    if (body.startsWith(u'\n'))
        body.remove(0, 1);
    return body;
}

QString plainTextToHtml(const QString& text) {
    QString html = text.toHtmlEscaped();
    html.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    return html.replace(u"\n"_s, u"<br/>\n"_s);
}
