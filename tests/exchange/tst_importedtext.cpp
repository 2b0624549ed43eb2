/*
 * Checks the helpers that turn an imported file's bytes into text and that text into HTML.
 * decodeFileText is tested on byte-order marks, GBK text, binary data and empty input.
 * splitFrontMatter is tested on the title and summary block at the head of a file. markdownToHtml
 * and plainTextToHtml are tested on the HTML bodies they write. Each data function feeds its rows
 * through QTest columns. In the decode table "-" means no text is expected at all, while an empty
 * QString means empty text is decoded.
 */
#include "exchange/ImportedText.h"

#include <QStringEncoder>
#include <QTest>
#include <QTextDocument>

using namespace Qt::StringLiterals;

// The texts of imported files: decoding, front matter, the conversions to
// HTML and the picture sources in it.
class ImportedTextTest : public QObject {
    Q_OBJECT

private slots:
    void decodesTheCommonEncodings_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text"); // "-" for none
        const QString chinese = u"中文 text\r\n第二行"_s;
        QStringEncoder utf16le(QStringEncoder::Utf16LE);
        QStringEncoder utf16be(QStringEncoder::Utf16BE);
        QStringEncoder gbk("GBK");
        QTest::newRow("utf-8") << chinese.toUtf8() << chinese;
        // The byte-order mark is dropped from the result, so each marked row compares against the
        // same string as the plain UTF-8 row.
        QTest::newRow("utf-8 with bom") << "\xEF\xBB\xBF" + chinese.toUtf8() << chinese;
        QTest::newRow("utf-16le with bom")
            << "\xFF\xFE" + QByteArray(utf16le.encode(chinese)) << chinese;
        QTest::newRow("utf-16be with bom")
            << "\xFE\xFF" + QByteArray(utf16be.encode(chinese)) << chinese;
        // Without a mark, bytes that are not valid UTF-8 must still come back as the text when
        // they are GBK.
        QTest::newRow("gbk, not utf-8") << QByteArray(gbk.encode(chinese)) << chinese;
        // The explicit length of 6 keeps the NUL and the bytes after it in the array; a NUL is
        // expected to mark the data as not text.
        QTest::newRow("binary: a nul") << QByteArray("PNG\0\x01\x02", 6) << u"-"_s;
        // A UTF-8 mark followed by an invalid sequence gives no text, not a decode in some other
        // encoding.
        QTest::newRow("utf-8 bom, then no utf-8") << QByteArray("\xEF\xBB\xBF\xC3\x28") << u"-"_s;
        // Empty input decodes to an empty string, not to no text.
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void decodesTheCommonEncodings() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const std::optional<QString> decoded = decodeFileText(bytes);
        // The marker row is checked first, so the optional is never dereferenced when no text is
        // expected.
        if (text == u"-") {
            QVERIFY(!decoded);
        } else {
            QVERIFY(decoded);
            QCOMPARE(*decoded, text);
        }
    }

    void splitsFrontMatter_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("body");
        QTest::newRow("json strings with escapes")
            << u"---\ntitle: \"说 \\\"你好\\\" \\\\ \\u4e2d\"\nsummary: \"一\\n二\\t三\"\n---\n# 正文\n"_s
            << u"说 \"你好\" \\ 中"_s << u"一\n二\t三"_s << u"# 正文\n"_s;
        // Line ends may be CRLF. Unquoted values lose the spaces around them, a doubled apostrophe
        // in single quotes becomes one, and keys other than title and summary are skipped.
        QTest::newRow("crlf, plain and single-quoted values, other keys")
            << u"---\r\ntags: [a]\r\ntitle: 普通 标题 \r\nsummary: 'it''s'\r\n---\r\n正文"_s
            << u"普通 标题"_s << u"it's"_s << u"正文"_s;
        // Without a closing fence nothing counts as front matter, and the whole file, fence
        // included, stays the body.
        QTest::newRow("no closing fence: all body") << u"---\ntitle: \"甲\"\n正文"_s << QString()
                                                    << QString() << u"---\ntitle: \"甲\"\n正文"_s;
        // Only a fence on the very first line opens a block.
        QTest::newRow("fence not on the first line")
            << u"\n---\ntitle: \"甲\"\n---\n"_s << QString() << QString()
            << u"\n---\ntitle: \"甲\"\n---\n"_s;
        // A closing fence at the end of the file, with no newline after it, still ends the block
        // and leaves an empty body.
        QTest::newRow("nothing after the block")
            << u"---\ntitle: \"甲\"\n---"_s << u"甲"_s << QString() << QString();
        // A lone --- is a Markdown thematic break, not an empty block.
        QTest::newRow("a thematic break alone") << u"---"_s << QString() << QString() << u"---"_s;
    }
    void splitsFrontMatter() {
        QFETCH(QString, file);
        const FrontMatter parts = splitFrontMatter(file);
        QTEST(parts.title, "title");
        QTEST(parts.summary, "summary");
        QTEST(parts.body, "body");
    }

    // The body of the converted page alone, with the Markdown's structure
    // and its picture addresses as written.
    void convertsMarkdownToABody() {
        const QString html = markdownToHtml(
            u"# 标题\n\n**粗体** 与 [链接](https://example.org)\n\n![图](img/a.png)\n"_s);
        // The result must be a bare fragment, with no document wrapper, no style sheet and no font
        // choice.
        QVERIFY2(!html.contains(u"<html"_s) && !html.contains(u"<body"_s) &&
                     !html.contains(u"<style"_s) && !html.contains(u"font-family"_s),
                 qPrintable(html));
        QVERIFY(html.contains(u"<h1"_s));
        QVERIFY(html.contains(u"标题"_s));
        QVERIFY(html.contains(u"粗体"_s));
        QVERIFY(html.contains(u"href=\"https://example.org\""_s));
        QVERIFY(html.contains(u"src=\"img/a.png\""_s));
        // Text made only of whitespace gives an empty string, not an empty paragraph.
        QCOMPARE(markdownToHtml(u" \n\t\n"_s), QString());
    }

    // Qt's reader loses the text after an HTML block; written as text,
    // nothing is lost, and no picture it names becomes one.
    void keepsHtmlInMarkdownAsText() {
        QTextDocument shown;
        // Reading the result back through QTextDocument shows what Qt keeps: the tag and the
        // paragraph after it both appear as literal text.
        shown.setHtml(markdownToHtml(u"前段\n\n<img src=\"/tmp/y.png\">\n\n尾段 <b>粗</b>\n"_s));
        QCOMPARE(shown.toPlainText(), u"前段\n<img src=\"/tmp/y.png\">\n尾段 <b>粗</b>"_s);
    }

    void writesPlainTextWithItsLineBreaks() {
        // CRLF, LF and a lone CR each become one <br/> and a newline, so the trailing CRLF pair
        // gives two breaks; <, >, & and the double quote are escaped.
        QCOMPARE(plainTextToHtml(u"a<b> & \"c\"\r\nd\ne\rf\r\n\r\n"_s),
                 u"a&lt;b&gt; &amp; &quot;c&quot;<br/>\nd<br/>\ne<br/>\nf<br/>\n<br/>\n"_s);
    }
};

QTEST_MAIN(ImportedTextTest)
#include "tst_importedtext.moc"
