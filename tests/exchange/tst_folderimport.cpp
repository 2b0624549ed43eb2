/*
 * Tests folder import into a knowledge base. Before each test, init rebuilds a fresh base and a
 * fixture tree of notes, pictures, links and files that should be rejected. importInto runs
 * importFolder with either the scripted progress dialog or a given Progress. Each test then checks
 * the returned outcome counts against the rows read back through the shared primary record set,
 * and against the files copied under the data directory's 导入 folder.
 */
#include "exchange/FolderImport.h"
#include "store/Statements.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestKnowledgeBases.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// One stored row as read back. A default item, with id 0 and type -1, is what child returns when
// no title matches.
struct StoredItem {
    int id = 0;
    QString title;
    QString summary;
    QString body;
    int type = -1;
};

// Encodes a 2×2 red picture as PNG in memory. The copy check compares a copied file with a second
// call, so it relies on the encoder giving the same bytes each time.
QByteArray tinyPng() {
    QImage picture(2, 2, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return buffer.data();
}

// Creates any missing parent folders first, so fixture paths can be nested. A failed QVERIFY here
// ends only this helper, but the calling test is still marked failed.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Progress that makes the knowledge base refuse every write once the step
// at failingStep is reported, as a file found damaged meanwhile does.
class FailingProgress : public Progress {
public:
    // advance always returns true, so this never cancels. The import fails only through the
    // refused writes.
    FailingProgress(DatabaseConnection& connection, qsizetype failingStep)
        : m_connection(connection), m_failingStep(failingStep) {}
    bool advance(qsizetype done, qsizetype, const QString&) override {
        // Equality means the refusal is switched on once, when exactly failingStep steps are
        // reported done.
        if (done == m_failingStep)
            m_connection.refuseWritesToDamagedFile(u"test"_s);
        return true;
    }

private:
    DatabaseConnection& m_connection;
    qsizetype m_failingStep;
};

} // namespace

// Importing a folder of notes into a knowledge base: what becomes which item,
// the pictures, the files left out, and nothing at all after a cancel or a
// failure.
class FolderImportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestKnowledgeBase> m_base;
    // Holds the fixture root and also files placed beside it, so that paths and links can point
    // outside the imported folder.
    std::unique_ptr<QTemporaryDir> m_folders;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    // The folder handed to importFolder; foldersWithoutNotes points it elsewhere.
    QString m_root;

    // The stored children of the item, in the order of their IDs.
    QList<StoredItem> children(int parentId) {
        // Opening the shared record set replaces whatever it held before. Nested calls such as
        // children(child(...).id) work only because the inner call finishes before the outer one
        // opens.
        RecordSet& rows = m_base->database().primaryRecordSet;
        rows.open(selectChildren(QString::number(parentId)));
        QList<StoredItem> items;
        // Steps through exactly recordCount rows instead of testing for an end.
        for (int count = rows.recordCount(); count > 0; --count, rows.moveNext())
            items.append({rows.readInteger(u"ID"_s), rows.readText(u"NTitle"_s),
                          rows.readText(u"NKey"_s), rows.readText(u"NText"_s),
                          rows.readInteger(u"NType"_s)});
        // Sorting by ID makes the order independent of the query; new IDs are handed out folders
        // first, so order checks rely on this sort.
        std::sort(items.begin(), items.end(),
                  [](const StoredItem& a, const StoredItem& b) { return a.id < b.id; });
        return items;
    }
    StoredItem child(int parentId, const QString& title) {
        for (const StoredItem& item : children(parentId)) {
            if (item.title == title)
                return item;
        }
        return {};
    }
    QStringList titles(int parentId) {
        QStringList result;
        for (const StoredItem& item : children(parentId))
            result << item.title;
        return result;
    }
    // Paths are relative to the data directory, so they start with 导入/. They are sorted so
    // comparisons are stable, and the list is empty when no 导入 folder exists.
    QStringList importedFiles() {
        QStringList files;
        QDirIterator it(m_base->dataDirectory() + u"/导入"_s, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(m_base->dataDirectory()).relativeFilePath(it.next());
        files.sort();
        return files;
    }
    FolderImportOutcome importInto(int parentId, Progress& progress) {
        return importFolder(m_base->database(), m_root, QString::number(parentId),
                            m_base->dataDirectory(), progress);
    }
    // The scripted dialog records each reported step and can cancel after a set number.
    FolderImportOutcome importInto(int parentId) {
        return importInto(parentId, *m_prompts->showProgress(u"导入"_s));
    }
    // The connection must still be open after a rollback, and no picture copy may be left behind.
    void verifyNothingAdded() {
        QCOMPARE(m_base->database().connection.isConnected(), true);
        RecordSet& rows = m_base->database().primaryRecordSet;
        rows.open(selectLastId());
        QCOMPARE(rows.recordCount(), 1);
        QCOMPARE(importedFiles(), QStringList());
    }

private slots:
    // 笔记/
    //   数学/            _index.md names it 数学笔记
    //     代数.md        front matter; two pictures
    //     img/图 1.png
    //     几何/三角形.txt CRLF
    //     循环 -> 笔记    a link loop
    //   空目录/
    //   Data/img/a.png   pictures only: no directory
    //   说明.txt 网页.html utf16.txt gbk.txt 二进制.txt 大文件.txt
    //   链接.txt -> 说明.txt, 外链 -> outside, .隐藏.md, 其他.pdf
    void init() {
        m_prompts = std::make_unique<ScriptedPrompts>();
        m_base = std::make_unique<TestKnowledgeBase>();
        QVERIFY(m_base->isReady());
        // Directory 5 under the root is the usual import target, so the new IDs start at 6.
        QVERIFY(m_base->addDirectory(5, 0, u"已有目录"_s));
        m_folders = std::make_unique<QTemporaryDir>();
        m_root = m_folders->path() + u"/笔记"_s;
        const QByteArray png = tinyPng();
        // Front matter in _index.md gives the folder its title and summary instead of its name.
        writeFile(m_root + u"/数学/_index.md"_s,
                  "---\ntitle: \"数学笔记\"\nsummary: \"代数与几何\"\n---\n# 概览\n");
        writeFile(m_root + u"/数学/代数.md"_s,
                  "---\ntitle: \"代数 \\\"基础\\\"\"\nsummary: \"群、环\"\n---\n**群**\n\n"
                  "![图](img/图%201.png)\n\n![导出](../Data/img/a.png)\n");
        writeFile(m_root + u"/数学/img/图 1.png"_s, png);
        writeFile(m_root + u"/数学/几何/三角形.txt"_s, "内角和\r\n180°\r\n");
        // A link back to the root; following it would recurse forever, so it must be counted as a
        // link and skipped.
        QVERIFY(QFile::link(m_root, m_root + u"/数学/循环"_s));
        QVERIFY(QDir().mkpath(m_root + u"/空目录"_s));
        writeFile(m_root + u"/Data/img/a.png"_s, png);
        writeFile(m_root + u"/说明.txt"_s, "第一行\n<第二行> & 三\n");
        writeFile(m_folders->path() + u"/外面.png"_s, png);
        // Backslash paths are resolved, while web addresses, absolute paths and paths leaving the
        // root must stay untouched.
        writeFile(m_root + u"/网页.html"_s,
                  "<html><head><title>不用的标题</title></head><body><p>你好</p>"
                  "<img src=\"Data\\img\\a.png\"><img src=\"http://example.org/y.png\">"
                  "<img src=\"/etc/hostname\"><img src=\"../外面.png\"></body></html>");
        // A byte order mark followed by UTF-16LE text with a CRLF in the middle.
        writeFile(m_root + u"/utf16.txt"_s,
                  "\xFF\xFE" +
                      QByteArray(QStringEncoder(QStringEncoder::Utf16LE)(u"宽字符\r\n第二行"_s)));
        writeFile(m_root + u"/gbk.txt"_s, QByteArray(QStringEncoder("GBK")(u"国标码"_s)));
        // A PNG signature with NUL bytes, expected to count as unreadable.
        writeFile(m_root + u"/二进制.txt"_s, QByteArray("\x89PNG\0\0", 6));
        QFile large(m_root + u"/大文件.txt"_s);
        // One byte over the limit, so it counts as too large.
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(maxImportedFileBytes + 1));
        // A link to a file inside the root is imported as its own document, 链接. The link to the
        // outside folder is not.
        QVERIFY(QFile::link(m_root + u"/说明.txt"_s, m_root + u"/链接.txt"_s));
        QVERIFY(QFile::link(m_folders->path(), m_root + u"/外链"_s));
        // Hidden and non-note files are expected to be left out without being counted.
        writeFile(m_root + u"/.隐藏.md"_s, "hidden");
        writeFile(m_root + u"/其他.pdf"_s, "%PDF-1.4");
    }

    void importsTheFolderTree() {
        const FolderImportOutcome outcome = importInto(5);
        QCOMPARE(outcome.result, FolderImportOutcome::Result::Imported);
        // The three folders are 数学, 几何 and 空目录. Data holds pictures only and gets no directory.
        QCOMPARE(outcome.directories, 3);
        QCOMPARE(outcome.documents, 7);
        QCOMPARE(outcome.copiedFiles, 2);
        QCOMPARE(outcome.tooLarge, 1);
        QCOMPARE(outcome.unreadable, 1);
        QCOMPARE(outcome.links, 2);
        // Every folder and file to import is one step.
        QCOMPARE(m_prompts->progressSteps().size(), 12);
        // The first report shows 0 of 12 steps done and names the folder by its file name, not its
        // front-matter title.
        QCOMPARE(m_prompts->progressSteps().first(), u"0/12 数学"_s);

        // Folders first, then files; the new IDs follow the highest one.
        const QList<StoredItem> top = children(5);
        // Files among themselves are compared sorted, because only folders coming first is
        // asserted.
        QStringList sortedTitles = titles(5);
        sortedTitles.sort();
        QCOMPARE(sortedTitles, QStringList({u"gbk"_s, u"utf16"_s, u"数学笔记"_s, u"空目录"_s,
                                            u"网页"_s, u"说明"_s, u"链接"_s}));
        QCOMPARE(top.first().title, u"数学笔记"_s);
        QCOMPARE(top.first().id, 6);
        QCOMPARE(top[1].title, u"空目录"_s);

        const StoredItem math = top.first();
        // Type 0 is a directory and type 1 a document, as 代数 and 几何 show below.
        QCOMPARE(math.type, 0);
        QCOMPARE(math.summary, u"代数与几何"_s);
        // The _index.md body is stored as HTML rendered from its Markdown.
        QVERIFY2(math.body.contains(u"<h1"_s) && math.body.contains(u"概览"_s),
                 qPrintable(math.body));
        // 几何 comes before 代数 because folders get lower IDs than files.
        QCOMPARE(titles(math.id), QStringList({u"几何"_s, u"代数 \"基础\""_s}));
        const StoredItem algebra = child(math.id, u"代数 \"基础\""_s);
        QCOMPARE(algebra.type, 1);
        QCOMPARE(algebra.summary, u"群、环"_s);
        // Links are rewritten to paths under 导入/笔记 relative to the data directory. %20 becomes a
        // space, and ../Data is resolved against the note's folder.
        QVERIFY2(algebra.body.contains(u"src=\"导入/笔记/数学/img/图 1.png\""_s) &&
                     algebra.body.contains(u"src=\"导入/笔记/Data/img/a.png\""_s),
                 qPrintable(algebra.body));
        const StoredItem geometry = child(math.id, u"几何"_s);
        QCOMPARE(geometry.type, 0);
        // Text files are escaped, and each line end, CR included, becomes <br/> plus a newline.
        QCOMPARE(child(geometry.id, u"三角形"_s).body, u"内角和<br/>\n180°<br/>\n"_s);
        QCOMPARE(children(child(5, u"空目录"_s).id).size(), 0);

        QCOMPARE(child(5, u"说明"_s).body, u"第一行<br/>\n&lt;第二行&gt; &amp; 三<br/>\n"_s);
        QCOMPARE(child(5, u"链接"_s).body, child(5, u"说明"_s).body);
        // The byte order mark is dropped. A last line without a newline gets no trailing <br/>.
        QCOMPARE(child(5, u"utf16"_s).body, u"宽字符<br/>\n第二行"_s);
        QCOMPARE(child(5, u"gbk"_s).body, u"国标码"_s);
        // An HTML file is stored as it is, but for the pictures inside the
        // folder; web addresses, absolute paths and places outside stay.
        const StoredItem page = child(5, u"网页"_s);
        // HTML gets no summary, and its title comes from the file name, not from <title>.
        QCOMPARE(page.summary, QString());
        QCOMPARE(page.body,
                 u"<html><head><title>不用的标题</title></head><body><p>你好</p>"
                 "<img src=\"导入/笔记/Data/img/a.png\"><img src=\"http://example.org/y.png\">"
                 "<img src=\"/etc/hostname\"><img src=\"../外面.png\"></body></html>"_s);

        // Each picture copied once, to its place in the folder.
        QCOMPARE(importedFiles(),
                 QStringList({u"导入/笔记/Data/img/a.png"_s, u"导入/笔记/数学/img/图 1.png"_s}));
        QFile copied(m_base->dataDirectory() + u"/导入/笔记/数学/img/图 1.png"_s);
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), tinyPng());
    }

    // A second import of the same folder gets pictures of its own; the
    // earlier ones are never written over.
    void importsAgainBesideTheEarlierPictures() {
        QCOMPARE(importInto(0).result, FolderImportOutcome::Result::Imported);
        // The picture is changed between the imports to show which copy each import wrote.
        writeFile(m_root + u"/数学/img/图 1.png"_s, "changed");
        QCOMPARE(importInto(0).result, FolderImportOutcome::Result::Imported);
        // Two pictures from each import.
        QCOMPARE(importedFiles().size(), 4);
        QFile first(m_base->dataDirectory() + u"/导入/笔记/数学/img/图 1.png"_s);
        QVERIFY(first.open(QIODevice::ReadOnly));
        QCOMPARE(first.readAll(), tinyPng());
        // The second import's copies go under a numbered sibling folder.
        QFile second(m_base->dataDirectory() + u"/导入/笔记 (2)/数学/img/图 1.png"_s);
        QVERIFY(second.open(QIODevice::ReadOnly));
        QCOMPARE(second.readAll(), QByteArray("changed"));
        // Both imports have an item titled 数学笔记; child returns the lower ID, which belongs to the
        // first import, and that item still points at the first copy.
        QVERIFY(child(child(0, u"数学笔记"_s).id, u"代数 \"基础\""_s)
                    .body.contains(u"src=\"导入/笔记/数学/img/图 1.png\""_s));
    }

    // Cancelled or failed after the pictures of 代数.md were copied (step
    // 3): no item is added and the copies are gone again.
    void cancelledOrFailedImportAddsNothing_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled") << true;
        QTest::newRow("write refused") << false;
    }
    void cancelledOrFailedImportAddsNothing() {
        QFETCH(bool, cancel);
        FolderImportOutcome outcome;
        if (cancel) {
            m_prompts->cancelProgressAfter(6);
            outcome = importInto(5);
        } else {
            // Writes are refused once five steps are done, while progress itself never cancels.
            FailingProgress failing(m_base->database().connection, 5);
            outcome = importInto(5, failing);
        }
        QCOMPARE(outcome.result, cancel ? FolderImportOutcome::Result::Cancelled
                                        : FolderImportOutcome::Result::Failed);
        // No document is counted even though several were processed before the stop.
        QCOMPARE(outcome.documents, 0);
        verifyNothingAdded();
        // The 导入 folder itself is removed, not only its contents.
        QVERIFY(!QFileInfo::exists(m_base->dataDirectory() + u"/导入"_s));
    }

    // A picture that cannot be copied fails the import, with the reason.
    void failedPictureCopyAddsNothing() {
        // A plain file named 导入 stops the picture folder from being created.
        writeFile(m_base->dataDirectory() + u"/导入"_s, "a file in the way");
        const FolderImportOutcome outcome = importInto(5);
        QCOMPARE(outcome.result, FolderImportOutcome::Result::Failed);
        // The failure names the picture by its path relative to the imported folder.
        QVERIFY2(outcome.failure.contains(u"无法复制文件【数学/img/图 1.png】"_s),
                 qPrintable(outcome.failure));
        RecordSet& rows = m_base->database().primaryRecordSet;
        rows.open(selectLastId());
        QCOMPARE(rows.recordCount(), 1);
        // The blocking file is left where it was.
        QVERIFY(QFileInfo(m_base->dataDirectory() + u"/导入"_s).isFile());
    }

    // Items below a directory deleted meanwhile would be out of reach.
    void importIntoAGoneDirectoryAddsNothing() {
        // Item 7 is a document and item 6 does not exist, so neither can take children; both get
        // the same refusal.
        QVERIFY(m_base->addDocument(7, 0, u"文档"_s));
        for (int gone : {6, 7}) {
            const FolderImportOutcome outcome = importInto(gone);
            QCOMPARE(outcome.result, FolderImportOutcome::Result::Failed);
            QCOMPARE(outcome.failure, u"要导入到的目录已不存在，请刷新目录后再试"_s);
        }
        // Only the two existing top-level items remain.
        QCOMPARE(titles(0), QStringList({u"已有目录"_s, u"文档"_s}));
        QCOMPARE(importedFiles(), QStringList());
    }

    void foldersWithoutNotes() {
        const QString empty = m_folders->path() + u"/空"_s;
        QVERIFY(QDir().mkpath(empty));
        writeFile(m_folders->path() + u"/只有图片/a.png"_s, tinyPng());
        for (const QString& folder : {empty, m_folders->path() + u"/只有图片"_s}) {
            m_root = folder;
            // Neither an empty folder nor one with only pictures has notes, so nothing is imported
            // or copied.
            QCOMPARE(importInto(0).result, FolderImportOutcome::Result::NothingToImport);
        }
        m_root = m_folders->path() + u"/不存在"_s;
        // A missing folder is reported as unreadable, not as empty.
        QCOMPARE(importInto(0).result, FolderImportOutcome::Result::Unreadable);
        verifyNothingAdded();
    }
};

// Creates the application and runs every private slot, calling init before each one.
QTEST_MAIN(FolderImportTest)
#include "tst_folderimport.moc"
