/*
 * Tests exporting a knowledge base as a website and as Markdown, the command-line export tool, and
 * the helpers the export relies on: safe file names, distinct folder names, data-relative
 * addresses, rewriting references in tags, and JSON quoting. The test framework calls init before
 * every test, so each export test starts from a fresh knowledge base and an empty output folder.
 * exportTo wraps exportBranch over that base. The test then reads the result back through
 * filesBelow, fileText, addressesIn and namesAndSummaries. The import test feeds one export into a
 * second knowledge base and compares the two trees.
 */
#include "exchange/BodyReferences.h"
#include "exchange/BranchExport.h"
#include "exchange/FileNames.h"
#include "exchange/FolderImport.h"
#include "exchange/ItemTree.h"
#include "exchange/MarkdownFiles.h"
#include "interfaces/Progress.h"
#include "store/DatabaseConnection.h"
#include "store/ItemRecords.h"
#include "store/Statements.h"
#include "tests/support/TestKnowledgeBases.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Never cancels, or cancels once the given number of steps was reported.
class CountingProgress : public Progress {
public:
    // A negative limit never cancels. With a limit n, the nth call returns false: with 3, calls
    // one and two return true, the third returns false, and steps stays at 3 if the export stops
    // asking.
    explicit CountingProgress(qsizetype cancelAfter = -1) : m_cancelAfter(cancelAfter) {}
    bool advance(qsizetype, qsizetype, const QString&) override {
        ++steps;
        return m_cancelAfter < 0 || steps < m_cancelAfter;
    }
    qsizetype steps = 0;

private:
    qsizetype m_cancelAfter;
};

// A file that cannot be opened gives an empty array, so it reads the same as an empty file.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString fileText(const QString& path) {
    return QString::fromUtf8(fileBytes(path));
}

// Every file below folder, relative to it, sorted.
QStringList filesBelow(const QString& folder) {
    QStringList files;
    // Only files are listed, so an empty folder such as "Data (2)" never shows up here and is
    // checked on its own.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Everything in folder, hidden entries included.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The values of the href and src attributes of a page's tags.
QStringList addressesIn(const QString& html) {
    // The lookahead skips base tags. The required whitespace before the name keeps data-src out.
    // Only double-quoted values are captured, and only &amp; is decoded.
    static const QRegularExpression attribute(
        u"<(?!base)[^>]*?\\s(?:href|src)\\s*=\\s*\"([^\"]*)\""_s,
        QRegularExpression::CaseInsensitiveOption);
    QStringList addresses;
    for (auto it = attribute.globalMatch(html); it.hasNext();)
        addresses << it.next().captured(1).replace(u"&amp;"_s, u"&"_s);
    return addresses;
}

// Every item of the knowledge base as "path/of/names|summary", sorted: its
// tree of names and summaries, whatever the order of siblings.
QStringList namesAndSummaries(DatabaseConnection& connection) {
    // std::function lets the lambda call itself on each item's children. Paths start from an empty
    // string, such as "/数学/代数/矩阵|…". The sort makes sibling order irrelevant and keeps duplicates,
    // such as the two 矩阵 entries.
    QStringList listed;
    const std::function<void(const std::vector<TreeItem>&, const QString&)> list =
        [&](const std::vector<TreeItem>& items, const QString& path) {
            for (const TreeItem& item : items) {
                const QString itemPath = path + u'/' + item.name;
                listed << itemPath + u'|' + readItemTexts(connection, item.id).value().summary;
                list(item.children, itemPath);
            }
        };
    list(readBranch(connection, u"0"_s).value(), QString());
    listed.sort();
    return listed;
}

} // namespace

// Exporting a knowledge base as a website and as Markdown files, and the
// command-line export, over one knowledge base with Chinese and duplicate
// names, names no file system takes, nested directories, pictures and
// attachments in the data directory, an empty body and a 5 MB body.
class ExportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestKnowledgeBase> m_base;
    std::unique_ptr<QTemporaryDir> m_out;
    QString m_bigBody;
    // Id of 代数, kept so that branchOfADirectory can export that branch alone.
    int m_algebra = 0;

    // Adds a directory or a document under the parent id and returns the new item's id, read back
    // through selectLastId on the primary record set. It returns a value and is called from init,
    // so a failure aborts the run with qFatal, since a QVERIFY could not return from here.
    int add(bool directory, int parent, const QString& name, const QString& summary = {},
            const QString& body = {}) {
        DatabaseObjects& database = m_base->database();
        const QString parentId = QString::number(parent);
        const bool added = directory ? addDirectory(database, parentId, name, summary, body)
                                     : addDocument(database, parentId, name, summary, body);
        if (!added)
            qFatal("cannot add an item");
        database.primaryRecordSet.open(selectLastId());
        return database.primaryRecordSet.readInteger(u"ID"_s);
    }

    // By default it exports the whole knowledge base (branch "0") under the name 笔记.
    ExportOutcome exportTo(const QString& folder, ExportKind kind, Progress& progress,
                           const QString& branch = u"0"_s, const QString& name = u"笔记"_s) {
        return exportBranch({m_base->database().connection, branch, name, m_base->dataDirectory()},
                            kind, folder, progress);
    }
    ExportOutcome exportTo(const QString& folder, ExportKind kind) {
        CountingProgress progress;
        return exportTo(folder, kind, progress);
    }

private slots:
    // 数学 (directory, with a summary and a body showing a picture)
    //   代数 (directory)
    //     矩阵, 矩阵 (two documents of one name), 深/更深/最深
    //   a/b:c*?"<>|, CON
    // 空白 (empty body), 大文档 (5 MB), index, Data (directory)
    void init() {
        // Replacing the pointers deletes the previous test's knowledge base and output folder.
        m_base = std::make_unique<TestKnowledgeBase>();
        m_out = std::make_unique<QTemporaryDir>();
        QVERIFY(m_base->isReady());
        const QString data = m_base->dataDirectory();
        // Data holds a 2×2 red picture and an attachment with a space in its name. secret.png sits
        // in the run folder, outside the data directory, so the body's "../secret.png" must not be
        // copied.
        QVERIFY(QDir().mkpath(data + u"/img"_s) && QDir().mkpath(data + u"/附件"_s));
        QImage picture(2, 2, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(data + u"/img/a.png"_s));
        QFile attachment(data + u"/附件/说明 文档.txt"_s);
        QVERIFY(attachment.open(QIODevice::WriteOnly) && attachment.write("附件") > 0);
        attachment.close();
        QFile secret(m_base->runDirectory() + u"/secret.png"_s);
        QVERIFY(secret.open(QIODevice::WriteOnly) && secret.write("secret") > 0);
        secret.close();

        const int maths =
            add(true, 0, u"数学"_s, u"数学摘要"_s, u"<p>数学总览</p><img src=\"img\\a.png\">"_s);
        m_algebra = add(true, maths, u"代数"_s);
        // The summary holds quotes and a line break to test escaping in HTML and in front matter.
        // The body points at a picture through a backslash path, an attachment through a
        // percent-encoded space, a file outside the data directory, and a web address.
        add(false, m_algebra, u"矩阵"_s, u"矩阵 \"摘要\"\n第二行"_s,
            u"<p>矩阵</p><img src=\"img\\a.png\"/><a href=\"附件/说明%20文档.txt\">说明</a>"
            "<img src=\"../secret.png\"><img src=\"http://127.0.0.1:9/x.png\">"_s);
        add(false, m_algebra, u"矩阵"_s, QString(), u"<p>第二</p>"_s);
        const int deep = add(true, m_algebra, u"深"_s);
        add(false, add(true, deep, u"更深"_s), u"最深"_s, QString(), u"<b>最深</b>"_s);
        add(false, maths, u"a/b:c*?\"<>|"_s, QString(), u"<p>x</p>"_s);
        add(false, maths, u"CON"_s, QString(), u"<p>con</p>"_s);
        add(false, 0, u"空白"_s);
        // 5 * 1024 * 1024 / 3 is 1,747,626 characters of 3 UTF-8 bytes each, 5,242,878 bytes in
        // all.
        m_bigBody = u"<p>"_s + u"大"_s.repeated(5 * 1024 * 1024 / 3) + u"</p>"_s;
        add(false, 0, u"大文档"_s, QString(), m_bigBody);
        // The names index and Data clash with the catalogue page and the copied Data folder, so
        // the export renames them "index (2)" and "Data (2)".
        add(false, 0, u"index"_s, QString(), u"<p>index</p>"_s);
        add(true, 0, u"Data"_s);
    }

    void safeFileNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("Chinese") << u"线性代数"_s << u"线性代数"_s;
        QTest::newRow("forbidden") << u"a/b\\c:d*e?f\"g<h>i|j"_s << u"a_b_c_d_e_f_g_h_i_j"_s;
        QTest::newRow("controls") << u"a\tb\nc"_s << u"a_b_c"_s;
        QTest::newRow("trailing dots and blanks") << u"结尾. . "_s << u"结尾"_s;
        // Device names get a trailing underscore, even with an extension, as in LPT1.txt_. CONSOLE
        // only starts with a device name, so it is kept.
        QTest::newRow("device name") << u"con"_s << u"con_"_s;
        QTest::newRow("device name with extension") << u"LPT1.txt"_s << u"LPT1.txt_"_s;
        QTest::newRow("not a device name") << u"CONSOLE"_s << u"CONSOLE"_s;
        QTest::newRow("empty") << QString() << u"未命名"_s;
        QTest::newRow("dots only") << u".."_s << u"未命名"_s;
        QTest::newRow("long Latin") << u"x"_s.repeated(300) << u"x"_s.repeated(maxFileNameLength);
        // 3 bytes each: 200 bytes of UTF-8 at most, whole characters.
        QTest::newRow("long Chinese") << u"字"_s.repeated(100) << u"字"_s.repeated(66);
        // 99 x plus an emoji of two UTF-16 units puts the cut between the two surrogates. The
        // whole emoji is dropped rather than leaving half of it.
        QTest::newRow("surrogate pair at the cut")
            << u"x"_s.repeated(99) + u"😀"_s << u"x"_s.repeated(99);
    }
    void safeFileNames() {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(safeFileName(name), safe);
    }

    // Names of one folder differ in any letter case, and from its own files.
    void folderNamesAreDistinct() {
        // The folder already holds index.html, so "Index" clashes with it regardless of case. 矩阵
        // without an extension does not clash with 矩阵.html. "a/b" and "a:b" both become a_b, so
        // the second gets " (2)". The long name is 300 bytes before cutting; the 210-byte bound
        // leaves room for the suffix after the cut.
        FolderNames names({u"index.html"_s});
        QCOMPARE(names.take(u"Index"_s, u".html"_s), u"Index (2).html"_s);
        QCOMPARE(names.take(u"矩阵"_s, u".html"_s), u"矩阵.html"_s);
        QCOMPARE(names.take(u"矩阵"_s, u".html"_s), u"矩阵 (2).html"_s);
        QCOMPARE(names.take(u"矩阵"_s), u"矩阵"_s);
        QCOMPARE(names.take(u"a/b"_s), u"a_b"_s);
        QCOMPARE(names.take(u"a:b"_s), u"a_b (2)"_s);
        const QString longName = u"字"_s.repeated(100);
        names.take(longName);
        const QString second = names.take(longName);
        QVERIFY(second.endsWith(u" (2)"_s));
        QVERIFY(second.toUtf8().size() <= 210);
    }

    // An empty file column means dataRelativeFile gives no file; value_or turns that into an empty
    // string for the comparison. The percent-encoded step up is decoded and then refused like a
    // plain "../".
    void relativeAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("file"); // empty: none
        QTest::newRow("backslashes") << u"img\\a.png"_s << u"img/a.png"_s;
        QTest::newRow("percent-encoded") << u"img/%E5%9B%BE.png"_s << u"img/图.png"_s;
        QTest::newRow("query and fragment") << u" ./img/a.png?x=1#top"_s << u"img/a.png"_s;
        QTest::newRow("inner step up") << u"img/../a.png"_s << u"a.png"_s;
        QTest::newRow("leaves the data directory") << u"../secret.png"_s << QString();
        QTest::newRow("leaves it further down") << u"img/../../x"_s << QString();
        QTest::newRow("encoded step up") << u"%2E%2E/secret.png"_s << QString();
        QTest::newRow("web address") << u"http://example.com/a.png"_s << QString();
        QTest::newRow("drive path") << u"C:\\docs\\a.png"_s << QString();
        QTest::newRow("from the root") << u"/etc/passwd"_s << QString();
        QTest::newRow("network share") << u"\\\\server\\a.png"_s << QString();
        QTest::newRow("fragment") << u"#top"_s << QString();
        QTest::newRow("data") << u"data:image/png;base64,AAAA"_s << QString();
    }
    void relativeAddresses() {
        QFETCH(QString, address);
        QFETCH(QString, file);
        QCOMPARE(dataRelativeFile(address).value_or(QString()), file);
    }

    // The callback receives the decoded value, so "a&amp;b&#x20;c.png" arrives as "a&b c.png". The
    // result is escaped again and written in double quotes, whatever quoting the value had.
    // Attribute names keep their case, and a ">" inside another quoted value does not end the tag.
    void referencesInTags_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("replaced");
        QTest::newRow("double quotes") << u"<img src=\"a.png\">"_s << u"<img src=\"R/a.png\">"_s;
        QTest::newRow("single quotes, upper case")
            << u"<IMG SRC='a.png' alt=x>"_s << u"<IMG SRC=\"R/a.png\" alt=x>"_s;
        QTest::newRow("bare value") << u"<a href=a.png>x</a>"_s << u"<a href=\"R/a.png\">x</a>"_s;
        QTest::newRow("character references")
            << u"<a href=\"a&amp;b&#x20;c.png\">"_s << u"<a href=\"R/a&amp;b c.png\">"_s;
        QTest::newRow("> in another value")
            << u"<img alt=\"1 > 0\" src=\"a.png\">"_s << u"<img alt=\"1 > 0\" src=\"R/a.png\">"_s;
        QTest::newRow("text outside tags")
            << u"<p>src=\"a.png\"</p>"_s << u"<p>src=\"a.png\"</p>"_s;
        QTest::newRow("other attributes")
            << u"<img data-src=\"a.png\">"_s << u"<img data-src=\"a.png\">"_s;
    }
    // Only src and href values of tags are handed over, decoded, and replaced.
    void referencesInTags() {
        QFETCH(QString, body);
        QFETCH(QString, replaced);
        QCOMPARE(replaceReferences(body,
                                   [](const QString& address) {
                                       return std::optional<QString>(u"R/"_s + address);
                                   }),
                 replaced);
    }

    // Every page is a whole HTML document whose links and pictures all lead
    // to files of the site; bodies are inside as stored; the catalogue
    // lists the tree in the stored order.
    void websiteLinksResolve() {
        const QString site = m_out->filePath(u"网站"_s);
        // 8 documents: two 矩阵, 最深, the forbidden name, CON, 空白, 大文档 and index. 5 directories: 数学,
        // 代数, 深, 更深 and Data. The 2 copied files are a.png and the attachment; a.png is referenced
        // twice but counted once. The web address is not counted as missing.
        const ExportOutcome outcome = exportTo(site, ExportKind::Website);
        QCOMPARE(outcome.kind, ExportOutcome::Kind::Written);
        QCOMPARE(outcome.documents, 8);
        QCOMPARE(outcome.directories, 5);
        QCOMPARE(outcome.copiedFiles, 2);
        QCOMPARE(outcome.missingFiles, 1); // ../secret.png leaves the data directory
        // Among the directories, only 数学, the one with a summary and a body, gets a page, at
        // 数学/index.html. The root index.html is the catalogue, and the document named index
        // becomes "index (2).html".
        QCOMPARE(filesBelow(site),
                 QStringList({u"Data/img/a.png"_s, u"Data/附件/说明 文档.txt"_s,
                              u"index (2).html"_s, u"index.html"_s, u"大文档.html"_s,
                              u"数学/CON_.html"_s, u"数学/a_b_c______.html"_s, u"数学/index.html"_s,
                              u"数学/代数/深/更深/最深.html"_s, u"数学/代数/矩阵 (2).html"_s,
                              u"数学/代数/矩阵.html"_s, u"空白.html"_s}));
        QVERIFY(QFileInfo(site + u"/Data (2)"_s).isDir());

        for (const QString& page : filesBelow(site)) {
            if (!page.endsWith(u".html"_s))
                continue;
            const QString html = fileText(site + u'/' + page);
            QVERIFY2(
                html.startsWith(u"<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">"_s),
                qPrintable(page));
            for (const char* part :
                 {"<title>", "</title>", "<body>", "</body>", "</html>", "script-src 'none'"})
                QVERIFY2(html.contains(QLatin1String(part)), qPrintable(page + u' ' + part));
            const QRegularExpressionMatch base =
                QRegularExpression(u"<base href=\"([^\"]*)\">"_s).match(html);
            QVERIFY2(base.hasMatch(), qPrintable(page));
            // The trailing "/" makes resolved() treat the page's folder as a directory; without it
            // the last folder name would be replaced.
            const QUrl baseAddress =
                QUrl::fromLocalFile(QFileInfo(site + u'/' + page).absolutePath() + u'/')
                    .resolved(QUrl(base.captured(1)));
            for (QString address : addressesIn(html)) {
                // These two are written as stored and lead outside the site, so they are not
                // looked up.
                if (address.startsWith(u"http:"_s) || address == u"../secret.png"_s)
                    continue;
                // As browsers read file: and http(s): addresses.
                address.replace(u'\\', u'/');
                const QString target = baseAddress.resolved(QUrl(address)).toLocalFile();
                QVERIFY2(QFileInfo(target).isFile(), qPrintable(page + u" → "_s + address));
            }
        }
        // The summary keeps its line break, with its quotes escaped. The link back to 数学 climbs
        // one folder and percent-encodes the name.
        const QString matrix = fileText(site + u"/数学/代数/矩阵.html"_s);
        QVERIFY(matrix.contains(u"<title>矩阵</title>"_s));
        QVERIFY(matrix.contains(u"矩阵 &quot;摘要&quot;\n第二行"_s));
        QVERIFY(matrix.contains(u"<a href=\"../%E6%95%B0%E5%AD%A6/index.html\">数学</a>"_s));
        QVERIFY(fileText(site + u"/大文档.html"_s).contains(m_bigBody));
        QVERIFY(fileText(site + u"/数学/a_b_c______.html"_s)
                    .contains(u"<title>a/b:c*?&quot;&lt;&gt;|</title>"_s));

        // Captures the text of each list entry's link or span, in document order. The expected
        // list follows the order in which init added the items, depth first, with the forbidden
        // name HTML-escaped.
        const QString index = fileText(site + u"/index.html"_s);
        QStringList listed;
        static const QRegularExpression entry(
            u"<li class=\"\\w+\"><(?:a|span) id=[^>]*>([^<]*)<"_s);
        for (auto it = entry.globalMatch(index); it.hasNext();)
            listed << it.next().captured(1);
        QCOMPARE(listed, QStringList({u"数学"_s, u"代数"_s, u"矩阵"_s, u"矩阵"_s, u"深"_s,
                                      u"更深"_s, u"最深"_s, u"a/b:c*?&quot;&lt;&gt;|"_s, u"CON"_s,
                                      u"空白"_s, u"大文档"_s, u"index"_s, u"Data"_s}));
    }

    // The Markdown export's files follow the tree of names, each with its
    // front matter, pictures referenced from its own folder.
    void markdownFollowsTheTree() {
        const QString folder = m_out->filePath(u"md"_s);
        QCOMPARE(exportTo(folder, ExportKind::Markdown).kind, ExportOutcome::Kind::Written);
        // The Markdown output keeps the website's renaming, "index" aside, which keeps its name as
        // index.md. Of the directories, "Data (2)" and 数学 get an _index.md here.
        QCOMPARE(
            filesBelow(folder),
            QStringList({u"Data (2)/_index.md"_s, u"Data/img/a.png"_s, u"Data/附件/说明 文档.txt"_s,
                         u"index.md"_s, u"大文档.md"_s, u"数学/CON_.md"_s, u"数学/_index.md"_s,
                         u"数学/a_b_c______.md"_s, u"数学/代数/深/更深/最深.md"_s,
                         u"数学/代数/矩阵 (2).md"_s, u"数学/代数/矩阵.md"_s, u"空白.md"_s}));
        // An empty body gives front matter only, with no blank line after it. A body with text
        // follows its front matter after one blank line, as the 矩阵 check shows.
        QCOMPARE(fileText(folder + u"/空白.md"_s), u"---\ntitle: \"空白\"\nsummary: \"\"\n---\n"_s);
        QCOMPARE(fileText(folder + u"/Data (2)/_index.md"_s),
                 u"---\ntitle: \"Data\"\nsummary: \"\"\n---\n"_s);
        const QString matrix = fileText(folder + u"/数学/代数/矩阵.md"_s);
        QVERIFY2(matrix.startsWith(
                     u"---\ntitle: \"矩阵\"\nsummary: \"矩阵 \\\"摘要\\\"\\n第二行\"\n---\n\n"_s),
                 qPrintable(matrix));
        // 矩阵.md lies two folders down, in 数学/代数, so its addresses climb two levels to reach Data.
        QVERIFY2(matrix.contains(u"](../../Data/img/a.png)"_s), qPrintable(matrix));
        QVERIFY2(matrix.contains(u"[说明](../../Data/附件/说明%20文档.txt)"_s), qPrintable(matrix));
        QVERIFY(fileText(folder + u"/数学/_index.md"_s).contains(u"](../Data/img/a.png)"_s));
        QVERIFY(fileText(folder + u"/数学/代数/深/更深/最深.md"_s).contains(u"**最深**"_s));
        // fileText counts characters. Anything above 1,747,626 shows that the big body's text is
        // all there besides the front matter.
        QVERIFY(fileText(folder + u"/大文档.md"_s).size() > 5 * 1024 * 1024 / 3);
    }

    // Importing the Markdown export into another knowledge base gives back
    // the same tree of names and summaries, and the pictures show there.
    void markdownExportImportsBack() {
        const QString folder = m_out->filePath(u"md"_s);
        QCOMPARE(exportTo(folder, ExportKind::Markdown).kind, ExportOutcome::Kind::Written);
        TestKnowledgeBase other;
        QVERIFY(other.isReady());
        CountingProgress progress;
        const FolderImportOutcome imported =
            importFolder(other.database(), folder, u"0"_s, other.dataDirectory(), progress);
        QCOMPARE(imported.result, FolderImportOutcome::Result::Imported);
        QCOMPARE(namesAndSummaries(other.database().connection),
                 namesAndSummaries(m_base->database().connection));

        // The picture of 数学 and the attachment of 矩阵 came along.
        const auto bodyOf = [&other](const QStringList& path, const QString& holding) {
            std::vector<TreeItem> level = readBranch(other.database().connection, u"0"_s).value();
            for (qsizetype step = 0; step < path.size(); ++step) {
                for (const TreeItem& item : level) {
                    if (item.name != path[step])
                        continue;
                    if (step + 1 < path.size()) {
                        // A copy first: item lives in level.
                        std::vector<TreeItem> children = item.children;
                        level = std::move(children);
                        break;
                    }
                    const QString body =
                        readItemTexts(other.database().connection, item.id).value().body;
                    if (body.contains(holding))
                        return body;
                }
            }
            return QString();
        };
        // Takes the index-th address in the body, percent-decodes it (the attachment name holds
        // "%20") and reads that file from the other base's data directory. It returns an empty
        // array when the body has fewer addresses.
        const auto referencedBytes = [&other](const QString& body, int index) {
            const QStringList addresses = addressesIn(body);
            return addresses.size() > index
                       ? fileBytes(other.dataDirectory() + u'/' +
                                   QUrl::fromPercentEncoding(addresses[index].toUtf8()))
                       : QByteArray();
        };
        QCOMPARE(referencedBytes(bodyOf({u"数学"_s}, u"<img"_s), 0),
                 fileBytes(m_base->dataDirectory() + u"/img/a.png"_s));
        const QString matrix = bodyOf({u"数学"_s, u"代数"_s, u"矩阵"_s}, u"说明"_s);
        QCOMPARE(referencedBytes(matrix, 0), fileBytes(m_base->dataDirectory() + u"/img/a.png"_s));
        QCOMPARE(referencedBytes(matrix, 1), QByteArray("附件"));
    }

    void jsonQuoting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << u"名称"_s << u"\"名称\""_s;
        QTest::newRow("escapes") << u"a\"b\\c\nd\te\r"_s << u"\"a\\\"b\\\\c\\nd\\te\\r\""_s;
        QTest::newRow("controls") << u"\u0001\u007f\u2028"_s << u"\"\\u0001\\u007f\\u2028\""_s;
        QTest::newRow("lonely surrogate") << QString(QChar(0xd800)) << u"\"\\ud800\""_s;
        QTest::newRow("pair kept") << u"😀"_s << u"\"😀\""_s;
    }
    void jsonQuoting() {
        QFETCH(QString, text);
        QFETCH(QString, quoted);
        QCOMPARE(jsonQuoted(text), quoted);
    }

    // A directory's branch: the folder is the directory, its own texts in
    // _index.md (website: on index.html).
    void branchOfADirectory() {
        const QString folder = m_out->filePath(u"代数"_s);
        CountingProgress progress;
        const ExportOutcome outcome =
            exportTo(folder, ExportKind::Markdown, progress, QString::number(m_algebra), u"代数"_s);
        QCOMPARE(outcome.kind, ExportOutcome::Kind::Written);
        QCOMPARE(outcome.documents, 3);
        QCOMPARE(outcome.directories, 3);
        QCOMPARE(filesBelow(folder),
                 QStringList({u"Data/img/a.png"_s, u"Data/附件/说明 文档.txt"_s, u"_index.md"_s,
                              u"深/更深/最深.md"_s, u"矩阵 (2).md"_s, u"矩阵.md"_s}));
        QCOMPARE(fileText(folder + u"/_index.md"_s),
                 u"---\ntitle: \"代数\"\nsummary: \"\"\n---\n"_s);
    }

    // A body that cannot be read from a damaged file is not exported as an
    // empty one without a word: the export says how many items it could not
    // read.
    void unreadableBodiesAreTold() {
        // The 5 MB body's last pages are the file's last: spoil them, links
        // to the next page included.
        const QString damaged = m_out->filePath(u"损坏.db"_s);
        QVERIFY(QFile::copy(m_base->path(), damaged));
        QFile file(damaged);
        // Overwrites the last 16,384 bytes with 0xFF.
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(file.size() - 16 * 1024));
        QCOMPARE(file.write(QByteArray(16 * 1024, '\xff')), 16 * 1024);
        file.close();
        DatabaseConnection connection;
        QVERIFY(connection.open(damaged, QString()));
        CountingProgress progress;
        const QString folder = m_out->filePath(u"md"_s);
        const ExportOutcome outcome =
            exportBranch({connection, u"0"_s, u"损坏"_s, m_base->dataDirectory()},
                         ExportKind::Markdown, folder, progress);
        QCOMPARE(outcome.kind, ExportOutcome::Kind::Written);
        // Exactly one item fails to read: 大文档, which is still written, with an empty front matter
        // summary and no body.
        QCOMPARE(outcome.unreadableItems, 1);
        QVERIFY(exportReport(outcome, folder)
                    .contains(u"1 个条目的摘要或正文无法从知识库文件中读取"_s));
        QCOMPARE(fileText(folder + u"/大文档.md"_s),
                 u"---\ntitle: \"大文档\"\nsummary: \"\"\n---\n"_s);
    }

    // A cancelled export leaves nothing, not even its temporary folder; a
    // folder with something in it is never written into.
    void cancelledOrRefusedLeavesNothing() {
        for (const ExportKind kind : {ExportKind::Website, ExportKind::Markdown}) {
            // The progress refuses the third step, so steps == 3 shows the export stopped at the
            // first refusal. An empty m_out then shows that neither the target nor any temporary
            // folder was left behind.
            CountingProgress progress(3);
            const QString folder = m_out->filePath(u"取消"_s);
            QCOMPARE(exportTo(folder, kind, progress).kind, ExportOutcome::Kind::Cancelled);
            QCOMPARE(progress.steps, 3);
            QCOMPARE(entriesOf(m_out->path()), QStringList());
        }
        const QString taken = m_out->filePath(u"已有"_s);
        QVERIFY(QDir().mkpath(taken));
        QFile mine(taken + u"/我的.txt"_s);
        QVERIFY(mine.open(QIODevice::WriteOnly) && mine.write("mine") == 4);
        mine.close();
        // The folder already holds 我的.txt, so the export fails with a message, and the file's name
        // and bytes stay as they were.
        const ExportOutcome refused = exportTo(taken, ExportKind::Website);
        QCOMPARE(refused.kind, ExportOutcome::Kind::Failed);
        QVERIFY(refused.failure.contains(u"不是空文件夹"_s));
        QCOMPARE(entriesOf(taken), QStringList{u"我的.txt"_s});
        QCOMPARE(fileBytes(taken + u"/我的.txt"_s), QByteArray("mine"));
        // 已有 is taken, so the next free name gets " (2)". An unsafe name is cleaned first, as a/b
        // becomes a_b.
        QCOMPARE(freeFolderIn(m_out->path(), u"已有"_s), m_out->filePath(u"已有 (2)"_s));
        QCOMPARE(freeFolderIn(m_out->path(), u"a/b"_s), m_out->filePath(u"a_b"_s));
    }

    // lanjian-export writes the whole knowledge base and only reads it.
    void commandLineExports() {
        // The database bytes are taken before both runs and compared after them. A leftover
        // "-journal" file next to the database would also mean that something wrote to it.
        const QByteArray before = fileBytes(m_base->path());
        for (const bool markdown : {false, true}) {
            const QString folder = m_out->filePath(markdown ? u"md"_s : u"网站"_s);
            QStringList arguments{m_base->path(), folder, u"--data"_s, m_base->dataDirectory()};
            if (markdown)
                arguments << u"--markdown"_s;
            QProcess tool;
            tool.start(QStringLiteral(LANJIAN_EXPORT_TOOL), arguments);
            QVERIFY(tool.waitForFinished(120000));
            QCOMPARE(tool.exitCode(), 0);
            QVERIFY(tool.readAllStandardError().isEmpty());
            // The counts in the message match those of the website export: 8 documents, 5
            // directories and 2 pictures and attachments.
            QVERIFY(QString::fromUtf8(tool.readAllStandardOutput())
                        .startsWith(u"已导出 8 篇文档、5 个目录到 "_s + folder +
                                    u"（含 2 个图片和附件）"_s));
            QVERIFY(
                QFileInfo(folder + (markdown ? u"/数学/代数/矩阵.md"_s : u"/数学/代数/矩阵.html"_s))
                    .isFile());
            QVERIFY(QFileInfo(folder + u"/Data/img/a.png"_s).isFile());
        }
        QVERIFY(fileBytes(m_base->path()) == before);
        QVERIFY(!QFileInfo::exists(m_base->path() + u"-journal"_s));
    }

    // Exit codes by cause: 1 for usage, 2 for an input that cannot be opened as a knowledge base,
    // 3 for a damaged one, 4 for an output that cannot be written.
    void commandLineFailures_data() {
        QTest::addColumn<QString>("knowledgeBase");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("no output folder") << u"kb"_s << QString() << 1 << u"用法"_s;
        QTest::newRow("no such file") << u"无.db"_s << u"out"_s << 2 << u"找不到知识库文件"_s;
        QTest::newRow("a folder") << u"folder"_s << u"out"_s << 2 << u"不是"_s;
        QTest::newRow("not a database") << u"text"_s << u"out"_s << 2 << u"无法打开知识库"_s;
        QTest::newRow("not a knowledge base")
            << u"no table"_s << u"out"_s << 2 << u"不是岚笺知识库"_s;
        QTest::newRow("damaged") << u"cut short"_s << u"out"_s << 3 << u"已损坏"_s;
        QTest::newRow("output not empty") << u"kb"_s << u"full"_s << 4 << u"不是空文件夹"_s;
        QTest::newRow("output below a file") << u"kb"_s << u"text/out"_s << 4 << u"无法"_s;
    }
    // Each failure exits with its code and says why on stderr; nothing is
    // left in the output's place.
    void commandLineFailures() {
        QFETCH(QString, knowledgeBase);
        QFETCH(QString, output);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // Each row rebuilds the same fixtures in m_out: a text file, an empty folder, a folder
        // with content, a knowledge base file without the table, and a copy of the base cut to
        // half its size. The snapshot lets the check at the end prove that the failed run changed
        // no file.
        const QString work = m_out->path();
        QFile text(work + u"/text"_s);
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("just text\n") > 0);
        text.close();
        QVERIFY(QDir(work).mkpath(u"folder"_s) && QDir(work).mkpath(u"full/kept"_s));
        QVERIFY(writeEmptyKnowledgeBaseFile(work + u"/no table"_s));
        QVERIFY(QFile::copy(m_base->path(), work + u"/cut short"_s));
        QVERIFY(QFile::resize(work + u"/cut short"_s, QFileInfo(m_base->path()).size() / 2));
        const QStringList before = filesBelow(work);

        // "kb" stands for the real knowledge base; every other name is taken inside the work
        // folder. With no output, the tool gets one argument and must print its usage.
        QStringList arguments{knowledgeBase == u"kb" ? m_base->path()
                                                     : work + u'/' + knowledgeBase};
        if (!output.isEmpty())
            arguments << work + u'/' + output;
        QProcess tool;
        tool.start(QStringLiteral(LANJIAN_EXPORT_TOOL), arguments);
        QVERIFY(tool.waitForFinished(120000));
        // A normal exit means the tool ended on its own instead of crashing, so its exit code and
        // message can be checked.
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        const QString error = QString::fromUtf8(tool.readAllStandardError());
        QVERIFY2(error.startsWith(u"lanjian-export: "_s) && error.contains(message),
                 qPrintable(error));
        QCOMPARE(tool.exitCode(), exitCode);
        QCOMPARE(filesBelow(work), before);
        QVERIFY(!QFileInfo::exists(work + u"/out"_s));
    }
};

QTEST_MAIN(ExportTest)
#include "tst_export.moc"
