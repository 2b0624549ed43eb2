// A body comes from anywhere. Whatever it holds, the view must not reach
// the network, read what is not a regular file or more than it can afford,
// or hold the window: it shows what it can and says so.

#include "documents/AffordablePage.h"
#include "documents/DocumentView.h"
#include "documents/HtmlView.h"
#include "documents/LocalFile.h"
#include "store/RecordSet.h"
#include "store/Statements.h"
#include "tests/documents/support/HostileFiles.h"
#include "tests/documents/support/TestFiles.h"
#include "tests/support/RecordingViews.h"
#include "tests/support/TestKnowledgeBases.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A step may take this long before it counts as holding the window; every
// step here takes well under a second in a normal build.
constexpr qint64 generousMs = 20'000;

// Keeps every picture and style sheet the view was asked for and what it
// gave.
class RecordingView : public HtmlView {
public:
    // One request the page made: its QTextDocument resource type, its address, and the value
    // HtmlView returned for it.
    struct Load {
        int type;
        QUrl name;
        QVariant result;
    };
    // Kept in the order the page asked; tests clear it before a page whose requests they want to
    // count alone.
    QList<Load> loads;

    // Passes every request on to HtmlView and returns its answer unchanged, recording only the
    // non-HTML ones, so loads holds just the pictures and style sheets the page pulled in.
    QVariant loadResource(int type, const QUrl& name) override {
        const QVariant result = HtmlView::loadResource(type, name);
        if (type != QTextDocument::HtmlResource)
            loads.append({type, name, result});
        return result;
    }
    // Whether each was loaded. What is not loaded comes as an empty byte
    // array, never as nothing: given nothing, the document would read the
    // file itself.
    QList<bool> loaded() const {
        // A picture counts as loaded when its pixmap is not null, anything else when its bytes are
        // not empty; there is one entry for each element of loads, in the same order.
        QList<bool> result;
        for (const Load& load : loads) {
            if (load.type == QTextDocument::ImageResource)
                result << !load.result.value<QPixmap>().isNull();
            else
                result << !load.result.toByteArray().isEmpty();
        }
        return result;
    }
    // True as soon as any recorded answer is an invalid QVariant; show() turns that into a time
    // over generousMs, so the caller's timing check fails.
    bool gaveNothing() const {
        for (const Load& load : loads) {
            if (!load.result.isValid())
                return true;
        }
        return false;
    }
};

// Strips the zero-width spaces (U+200B) the view adds to long runs, so shown text can be compared
// with the body as written.
QString withoutBreaks(QString text) {
    return text.remove(QChar(0x200B));
}

} // namespace

// Each test runs on a fresh knowledge base, view box, status recorder, document view and watchdog,
// built by init and dropped by cleanup, and writes the files its pages point at into the data
// directory.
class HostileContentTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void remoteResourcesAreNeverFetched();
    void onlyRegularFilesWithinTheCapAreRead();
    void picturesOfWhatIsNotARegularFileAreMissing_data();
    void picturesOfWhatIsNotARegularFileAreMissing();
    void picturesWithinTheirCaps_data();
    void picturesWithinTheirCaps();
    void picturesOfAPageShareABudget();
    void styleSheetFilesWithinTheirBudget();
    void normalBodiesAreWrittenAsTheyAre_data();
    void normalBodiesAreWrittenAsTheyAre();
    void longRunsGetBreaksInThePageShownOnly();
    void complexBodiesShowAsPlainText_data();
    void complexBodiesShowAsPlainText();
    void overLongBodiesAreCut();
    void largePagesAreLaidOutUnderTheBusyCursor();
    void pagesMadeAffordableStayAsTheyAre();
    void aPageTheProgramDidNotWriteIsMadeAffordable();

private:
    // Shows html in m_viewBox through the document view, lays it out, and
    // returns how long that took.
    qint64 show(const QString& html, const QByteArray& step);

    std::unique_ptr<TestKnowledgeBase> m_base;
    std::unique_ptr<RecordingView> m_viewBox;
    std::unique_ptr<RecordingStatus> m_status;
    std::unique_ptr<DocumentView> m_view;
    std::unique_ptr<hostile::Watchdog> m_watchdog;
    // Data directory of the knowledge base; the plain relative names in the tests' pages are files
    // written here.
    QString m_data;
};

// The box is shown before the document view is built so that grab() can lay pages out; the view
// gets the base's run directory, its primary record set, the box and the status recorder.
void HostileContentTest::init() {
    m_base = std::make_unique<TestKnowledgeBase>();
    QVERIFY(m_base->isReady());
    m_data = m_base->dataDirectory();
    m_viewBox = std::make_unique<RecordingView>();
    m_viewBox->resize(400, 300);
    m_viewBox->show();
    m_status = std::make_unique<RecordingStatus>();
    m_view = std::make_unique<DocumentView>(
        m_base->runDirectory(), m_base->database().primaryRecordSet, *m_viewBox, m_status.get());
    m_watchdog = std::make_unique<hostile::Watchdog>(60s);
}

// The watchdog goes first, then the document view before the box and status it was given, and the
// knowledge base last, since the view was built on its record set.
void HostileContentTest::cleanup() {
    m_watchdog.reset();
    m_view.reset();
    m_viewBox.reset();
    m_status.reset();
    m_base.reset();
}

// Returns the milliseconds from showHtml through layout and up to 50 ms of pending events, with
// the watchdog running under the name step for the whole stretch.
qint64 HostileContentTest::show(const QString& html, const QByteArray& step) {
    QElapsedTimer timer;
    timer.start();
    m_watchdog->start(step);
    m_view->showHtml(*m_viewBox, html);
    m_viewBox->grab(); // lays the page out, which loads its resources
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    m_watchdog->stop();
    if (m_viewBox->gaveNothing())
        return generousMs + 1; // the document would have read the file itself
    return timer.elapsed();
}

// A loopback server counts connections while one page points each kind of outside reference at it:
// style sheet, icon, body and table backgrounds, pictures, a protocol-relative picture, a script
// and a frame.
void HostileContentTest::remoteResourcesAreNeverFetched() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    connect(&server, &QTcpServer::newConnection, [&] {
        ++connections;
        // Each accepted socket is deleted at once; only the count matters.
        delete server.nextPendingConnection();
    });
    const QString base = u"http://127.0.0.1:%1"_s.arg(server.serverPort());

    // The first arg fills every %1 with the base address; the second fills %2 with the bare port
    // for the protocol-relative address.
    const QString body = u"<html><head><link rel=\"stylesheet\" href=\"%1/style.css\">"
                         "<link rel=\"icon\" href=\"%1/favicon.ico\"></head>"
                         "<body background=\"%1/back.png\"><p>正文</p>"
                         "<img src=\"%1/x\"><img src=\"//127.0.0.1:%2/protocol-relative.png\">"
                         "<table background=\"%1/cell.png\"><tr><td>格</td></tr></table>"
                         "<script src=\"%1/script.js\"></script>"
                         "<iframe src=\"%1/frame.html\"></iframe></body></html>"_s.arg(base)
                             .arg(server.serverPort());
    QVERIFY(m_base->addDocument(1, 0, u"带网络地址的文档"_s, body));

    m_view->showItem(u"1"_s);
    m_viewBox->grab();
    // The text is checked first, so zero connections cannot come from a page that never showed.
    QVERIFY(m_viewBox->toPlainText().contains(u"正文"_s));
    // A connection would arrive within this time on loopback.
    QTest::qWait(300);
    QCOMPARE(connections, 0);
    QVERIFY(!server.hasPendingConnections());
}

// readRegularFile gives the whole file only when it is no longer than the cap: the six-byte file
// passes with cap 6 and fails with cap 5, while readRegularFileStart gives its first four bytes.
void HostileContentTest::onlyRegularFilesWithinTheCapAreRead() {
    const QString file = m_data + u"/六字节.bin"_s;
    QVERIFY(hostile::writeFile(file, "123456"));
    QCOMPARE(readRegularFile(file, 6), std::optional<QByteArray>("123456"));
    QCOMPARE(readRegularFile(file, 5), std::nullopt);
    QCOMPARE(readRegularFileStart(file, 4), std::optional<QByteArray>("1234"));
    QCOMPARE(readRegularFile(u"/no/such/file"_s, 10), std::nullopt);

    // A symbolic link to a regular file is read; to a device it is not.
    QVERIFY(QFile::link(file, m_data + u"/链接.bin"_s));
    QCOMPARE(readRegularFile(m_data + u"/链接.bin"_s, 10), std::optional<QByteArray>("123456"));
    // This link is kept for the loop below, where it must be refused like the device it points to.
    QVERIFY(QFile::link(u"/dev/zero"_s, m_data + u"/零.bin"_s));

    const QString pipe = m_data + u"/管道"_s;
    QVERIFY(hostile::makeFifo(pipe));
    m_watchdog->watchPipe(pipe);
    const QString sparse = m_data + u"/稀疏.bin"_s;
    // 8 << 30 bytes is 8 GiB, far over the 1 MiB cap used below.
    QVERIFY(hostile::makeSparseFile(sparse, qint64(8) << 30));
    // Each path must be refused whole within generousMs. The sparse file is the one regular file
    // here, so its start reads as 16 zero bytes, while every other path gives nothing.
    for (const QString& path : {m_data, pipe, sparse, m_data + u"/零.bin"_s, u"/dev/zero"_s,
                                u"/dev/urandom"_s, u"/dev/null"_s}) {
        m_watchdog->start("reading " + QFile::encodeName(path));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(readRegularFile(path, 1024 * 1024), std::nullopt);
        QCOMPARE(readRegularFileStart(path, 16),
                 path == sparse ? std::optional<QByteArray>(QByteArray(16, 0)) : std::nullopt);
        m_watchdog->stop();
        QVERIFY(timer.elapsed() < generousMs);
    }
}

// Plain names are files the test makes in the data directory; the rest are absolute paths or URLs.
void HostileContentTest::picturesOfWhatIsNotARegularFileAreMissing_data() {
    QTest::addColumn<QString>("source"); // DATA: the data directory
    QTest::newRow("zero device") << u"/dev/zero"_s;
    QTest::newRow("random device") << u"/dev/urandom"_s;
    QTest::newRow("zero device as a file URL") << u"file:///dev/zero"_s;
    QTest::newRow("process memory") << u"/proc/self/mem"_s;
    QTest::newRow("pipe") << u"管道"_s;
    // The same kind of pipe, reached through a subdirectory with a backslash separator.
    QTest::newRow("pipe, old separators") << u"目录\\管道"_s;
    QTest::newRow("directory") << u"目录"_s;
    QTest::newRow("huge sparse file") << u"稀疏.png"_s;
    QTest::newRow("link to the zero device") << u"零.png"_s;
    QTest::newRow("missing") << u"没有.png"_s;
    QTest::newRow("data URL") << u"data:image/png;base64,iVBORw0KGgo="_s;
}

void HostileContentTest::picturesOfWhatIsNotARegularFileAreMissing() {
    QFETCH(QString, source);
    QVERIFY(QDir().mkpath(m_data + u"/目录"_s));
    QVERIFY(hostile::makeFifo(m_data + u"/管道"_s));
    QVERIFY(hostile::makeFifo(m_data + u"/目录/管道"_s));
    m_watchdog->watchPipe(m_data + u"/管道"_s);
    m_watchdog->watchPipe(m_data + u"/目录/管道"_s);
    // 64 << 30 makes a 64 GiB sparse file.
    QVERIFY(hostile::makeSparseFile(m_data + u"/稀疏.png"_s, qint64(64) << 30));
    QVERIFY(QFile::link(u"/dev/zero"_s, m_data + u"/零.png"_s));

    // The source serves as both a picture and a table background, so both ways a page asks for a
    // picture are tried.
    const QString html = u"<p>前</p><img src=\""_s + source +
                         u"\"><p>后</p>"
                         u"<table background=\""_s +
                         source + u"\"><tr><td>格</td></tr></table>"_s;
    const qint64 elapsed = show(html, "picture " + source.toUtf8());
    QVERIFY(elapsed < generousMs);
    // Text after the picture must still show, at least one request must have been made, and every
    // request must have been refused.
    QVERIFY(m_viewBox->toPlainText().contains(u"后"_s));
    QVERIFY(!m_viewBox->loads.isEmpty());
    QCOMPARE(m_viewBox->loaded(), QList<bool>(m_viewBox->loads.size(), false));
}

// shown says whether the picture must load; the pngClaiming rows carry headers claiming the stated
// dimensions.
void HostileContentTest::picturesWithinTheirCaps_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("shown");
    QTest::newRow("a picture") << pngBytes(40, 30) << true;
    QTest::newRow("a tall screenshot") << pngBytes(100, 1000) << true;
    QTest::newRow("claims 30000 × 30000 pixels") << hostile::pngClaiming(30000, 30000) << false;
    QTest::newRow("taller than the page can afford") << hostile::pngClaiming(2000, 10001) << false;
    QTest::newRow("a strip one pixel wide") << hostile::pngClaiming(1, 5000) << false;
    QTest::newRow("not a picture") << QByteArray("plain text, no picture") << false;
    QTest::newRow("a vector drawing") << QByteArray("<?xml version=\"1.0\"?><svg "
                                                    "xmlns=\"http://www.w3.org/2000/svg\" "
                                                    "width=\"10\" height=\"10\"><image "
                                                    "href=\"/dev/zero\"/></svg>")
                                      << false;
}

void HostileContentTest::picturesWithinTheirCaps() {
    QFETCH(QByteArray, content);
    QFETCH(bool, shown);
    // The file sits in a subdirectory and is addressed with a backslash separator; the file over
    // the cap below uses a forward slash.
    QVERIFY(hostile::writeFile(m_data + u"/图片/照片.png"_s, content));
    QVERIFY(show(u"<img src=\"图片\\照片.png\">"_s, "picture within caps") < generousMs);
    QCOMPARE(m_viewBox->loaded(), QList<bool>{shown});
    if (shown) {
        QImage expected;
        QVERIFY(expected.loadFromData(content));
        // A shown picture must have the size QImage decodes from the same bytes.
        QCOMPARE(m_viewBox->loads.constFirst().result.value<QPixmap>().size(), expected.size());
    }

    // A file longer than the cap is not read, whatever it holds.
    m_viewBox->loads.clear();
    // One byte over HtmlView::maxPictureFileSize; a sparse file reads as zeros, so only its size
    // can decide.
    QVERIFY(hostile::makeSparseFile(m_data + u"/图片/大.png"_s, HtmlView::maxPictureFileSize + 1));
    QVERIFY(show(u"<img src=\"图片/大.png\">"_s, "picture over the cap") < generousMs);
    QCOMPARE(m_viewBox->loaded(), QList<bool>{false});
}

void HostileContentTest::picturesOfAPageShareABudget() {
    // Each claims 4096 × 4096 pixels, 64 MiB decoded (and fails to decode):
    // eight of them take the page's whole budget for pictures.
    QVERIFY(hostile::writeFile(m_data + u"/大图.png"_s, hostile::pngClaiming(4096, 4096)));
    QVERIFY(hostile::writeFile(m_data + u"/小图.png"_s, pngBytes(4, 4)));
    QString html;
    // The query string makes eight different addresses, so the page makes nine requests in all.
    for (int i = 0; i < 8; ++i) // eight addresses of the same file
        html += u"<img src=\"大图.png?%1\">"_s.arg(i);
    QVERIFY(show(html + u"<img src=\"小图.png\">"_s, "large pictures") < generousMs);
    QCOMPARE(m_viewBox->loads.size(), 9);
    // The eight large pictures spend the budget, so the small one after them is refused too.
    QCOMPARE(m_viewBox->loaded(), QList<bool>(9, false));
    // The next page starts afresh.
    m_viewBox->loads.clear();
    // A new page asking only for the small picture loads it.
    QVERIFY(show(u"<img src=\"小图.png\">"_s, "a small picture") < generousMs);
    QCOMPARE(m_viewBox->loaded(), QList<bool>{true});
}

void HostileContentTest::styleSheetFilesWithinTheirBudget() {
    QVERIFY(hostile::writeFile(m_data + u"/颜色.css"_s, "p { color: #ff0000 }"));
    // 5,000 copies of a 17-character rule make 85,000 bytes.
    QVERIFY(hostile::writeFile(m_data + u"/规则.css"_s,
                               QByteArray("b { color: red } ").repeated(5000)));
    QVERIFY(hostile::writeFile(m_data + u"/间距.css"_s, "p { margin-top: 90000px }"));
    const QString paragraphs = u"<p>段落</p>"_s.repeated(500);
    // Shows the sheet linked above 500 paragraphs; a show over generousMs returns an empty list,
    // so the comparison fails.
    const auto loadedSheet = [&](const QString& sheet) {
        m_viewBox->loads.clear();
        const QString html =
            u"<link rel=\"stylesheet\" type=\"text/css\" href=\""_s + sheet + u"\">"_s + paragraphs;
        const bool quick = show(html, "style sheet " + sheet.toUtf8()) < generousMs;
        return quick ? m_viewBox->loaded() : QList<bool>();
    };
    QCOMPARE(loadedSheet(u"颜色.css"_s), QList<bool>{true});
    QCOMPARE(loadedSheet(u"/dev/zero"_s), QList<bool>{false});
    // 5,000 rules for 500 paragraphs, and a margin for each of them that
    // makes the page taller than Qt lays out.
    QCOMPARE(loadedSheet(u"规则.css"_s), QList<bool>{false});
    QCOMPARE(loadedSheet(u"间距.css"_s), QList<bool>{false});
}

void HostileContentTest::normalBodiesAreWrittenAsTheyAre_data() {
    QTest::addColumn<QString>("body");
    QTest::newRow("a note")
        << u"<h1>标题</h1>\r\n<p>正文<b>加粗</b><br/>\r\n<img src=\"img\\a.png\"/>"
           u"</p><table border=\"1\"><tr><td>格</td></tr></table>"_s;
    // A run of about 1,900 letters inside an address must still be written unchanged.
    QTest::newRow("a long address") << u"见 http://example.com/"_s + u"a"_s.repeated(1900);
    QTest::newRow("a long note")
        << u"这是一段普通的中文笔记文字，记录学习的要点。Some words.<br/>\r\n"_s.repeated(2000);
    QTest::newRow("broken markup") << u"<b>未闭合 <i>标签 </b> &amp &#x4e2d; < 不是标签"_s;
    QTest::newRow("a style sheet")
        << u"<style>p { margin: 10px 0; line-height: 1.5 } h1 { font-size: 24px }</style>"
           u"<h1>标题</h1><p>正文</p>"_s.repeated(50);
}

// The page file must hold exactly the UTF-8 of the stored body, with no status message.
void HostileContentTest::normalBodiesAreWrittenAsTheyAre() {
    QFETCH(QString, body);
    QVERIFY(m_base->addDocument(1, 0, u"文档"_s, body));
    m_watchdog->start("normal body");
    m_view->showItem(u"1"_s);
    m_watchdog->stop();
    QCOMPARE(readFile(m_view->tempPage()), body.toUtf8());
    QVERIFY(m_status->messages.isEmpty());
}

void HostileContentTest::longRunsGetBreaksInThePageShownOnly() {
    // One 150,000-letter run in bold, then 3,000 Chinese characters, 5,000 entities and 3,000
    // emoji, each emoji two UTF-16 units.
    const QString word = u"a"_s.repeated(150'000);
    const QString body = u"<p>前言 <b>"_s + word + u"</b> 后记</p>"_s + u"字"_s.repeated(3000) +
                         u"&nbsp;"_s.repeated(5000) + u"😀"_s.repeated(3000);
    QVERIFY(m_base->addDocument(1, 0, u"长词"_s, body));
    m_watchdog->start("long word");
    QElapsedTimer timer;
    timer.start();
    m_view->showItem(u"1"_s);
    m_viewBox->grab();
    m_watchdog->stop();
    QVERIFY(timer.elapsed() < generousMs);

    const QString page = QString::fromUtf8(readFile(m_view->tempPage()));
    QVERIFY(page.count(QChar(0x200B)) >= 150);
    // Removing the breaks gives back the body exactly, so nothing else in it was changed.
    QCOMPARE(withoutBreaks(page), body);
    // Breaks only ever between two characters: no pair of surrogates split.
    for (qsizetype i = 0; i + 1 < page.size(); ++i) {
        if (page[i + 1] == QChar(0x200B))
            QVERIFY(!page[i].isHighSurrogate());
    }
    // The run of Chinese characters breaks anywhere by itself.
    QVERIFY(page.contains(u"字"_s.repeated(3000)));
    // Once breaks are removed, the view's text still holds the whole word and what follows it.
    const QString shown = withoutBreaks(m_viewBox->toPlainText());
    QVERIFY(shown.contains(word));
    QVERIFY(shown.contains(u"后记"_s));
    QVERIFY(m_status->messages.isEmpty());
    // What is stored stays as written.
    RecordSet& records = m_base->database().primaryRecordSet;
    records.open(selectItemById(u"1"_s));
    QCOMPARE(records.readText(u"NText"_s), body);
}

// Each row goes one past a pagelimits constant or asks for sizes far beyond what a page can lay
// out; every row must fall back to plain text.
void HostileContentTest::complexBodiesShowAsPlainText_data() {
    QTest::addColumn<QString>("body");
    QTest::newRow("deep nesting") << u"<b>"_s.repeated(30'000) + u"深"_s;
    QTest::newRow("many elements") << u"<br>"_s.repeated(pagelimits::maxElements + 1);
    QTest::newRow("nested tables") << u"<table><tr><td>"_s.repeated(30) + u"表"_s;
    QTest::newRow("many cells") << u"<table><tr>"_s +
                                       u"<td>格</td>"_s.repeated(pagelimits::maxTableCells + 1);
    QTest::newRow("many pictures")
        << u"<img src=\"x.png\">"_s.repeated(pagelimits::maxPictures + 1);
    QTest::newRow("many rules for many elements")
        << u"<style>"_s + u"b { color: red } "_s.repeated(1000) + u"</style>"_s +
               u"<b>x</b>"_s.repeated(3000);
    QTest::newRow("taller than Qt lays out")
        << u"<p style=\"margin-top: 20000px\">高</p>"_s.repeated(1000);
    QTest::newRow("a huge padding")
        << u"<table cellpadding=\"2147483647\"><tr><td>格</td></tr></table>"_s;
    QTest::newRow("a huge font") << u"<span style=\"font-size: 2000pt\">大<br></span>"_s.repeated(
        3000);
    QTest::newRow("a huge line height")
        << u"<p style=\"line-height: 99999px\">行</p>"_s.repeated(1000);
    QTest::newRow("tall pictures") << u"<img src=\"x.png\" height=\"40000\"><br>"_s.repeated(200);
}

// The page file must start with the pre wrapper, exactly one status message must be given, and the
// view's text must equal the source, tags included, once breaks are removed.
void HostileContentTest::complexBodiesShowAsPlainText() {
    QFETCH(QString, body);
    QVERIFY(m_base->addDocument(1, 0, u"复杂"_s, body));
    m_watchdog->start(QTest::currentDataTag());
    QElapsedTimer timer;
    timer.start();
    m_view->showItem(u"1"_s);
    m_viewBox->grab();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    m_watchdog->stop();
    QVERIFY(timer.elapsed() < generousMs);

    const QString page = QString::fromUtf8(readFile(m_view->tempPage()));
    QVERIFY(page.startsWith(u"<pre style=\"white-space: pre-wrap\">\n"_s));
    QCOMPARE(m_status->messages, QStringList{u"正文过于复杂，已按纯文本显示"_s});
    // The source shows as it is written, tags and all.
    QCOMPARE(withoutBreaks(m_viewBox->toPlainText()), body);
}

void HostileContentTest::overLongBodiesAreCut() {
    const QString line = u"这是一段普通的中文笔记文字。Some words.<br/>\r\n"_s;
    // Enough whole lines to pass pagelimits::maxShownLength by about 100 lines.
    const QString body = line.repeated(pagelimits::maxShownLength / line.size() + 100);
    m_watchdog->start("over-long body");
    m_view->showHtml(*m_viewBox, body);
    m_watchdog->stop();
    const QString page = QString::fromUtf8(readFile(m_view->tempPage()));
    // The page is exactly the first maxShownLength characters of the body, with no breaks added.
    // The expected message spells the limit as 200000, so it must change with the constant.
    QCOMPARE(page, body.first(pagelimits::maxShownLength));
    QCOMPARE(m_status->messages, QStringList{u"正文过长，只显示了前 200000 个字符"_s});

    // Cut and too complex: plain text, of the first part.
    m_status->messages.clear();
    // 100,000 tags are 300,000 characters, both over the length and too deeply nested.
    const QString nested = u"<b>"_s.repeated(100'000);
    m_view->showHtml(*m_viewBox, nested);
    QCOMPARE(m_status->messages,
             QStringList{u"正文过长且过于复杂，已按纯文本显示前 200000 个字符"_s});
    QCOMPARE(withoutBreaks(m_viewBox->toPlainText()), nested.first(pagelimits::maxShownLength));

    // A pair of surrogates is not cut in two.
    m_status->messages.clear();
    // After the leading a, every emoji pair starts at an odd index. With a limit of 200000, the
    // pair at 199999 and 200000 would straddle the cut, so only 199999 units are kept.
    const QString emoji = u"a"_s + u"😀"_s.repeated(pagelimits::maxShownLength);
    m_view->showHtml(*m_viewBox, emoji);
    QCOMPARE(withoutBreaks(QString::fromUtf8(readFile(m_view->tempPage()))),
             emoji.first(pagelimits::maxShownLength - 1));
}

void HostileContentTest::largePagesAreLaidOutUnderTheBusyCursor() {
    // A short page is laid out without the busy cursor.
    m_view->showHtml(*m_viewBox, u"<p>短</p>"_s);
    QCOMPARE(m_status->busyStretches, 0);
    // Each copy is 8 characters, so largePageLength / 7 + 1 copies pass the limit; busyDepth back
    // at 0 shows the busy cursor was released.
    m_view->showHtml(*m_viewBox, u"<p>长</p>"_s.repeated(pagelimits::largePageLength / 7 + 1));
    QCOMPARE(m_status->busyStretches, 1);
    QCOMPARE(m_status->busyDepth, 0);
    QVERIFY(m_status->messages.isEmpty());
    // The preview goes the same road.
    HtmlView preview;
    // The preview box goes through showHtml too, and counts as a second stretch.
    m_view->showHtml(preview, u"<b>"_s.repeated(30'000));
    QCOMPARE(m_status->busyStretches, 2);
    QCOMPARE(m_status->messages, QStringList{u"正文过于复杂，已按纯文本显示"_s});
    QCOMPARE(m_status->busyDepth, 0);
}

void HostileContentTest::pagesMadeAffordableStayAsTheyAre() {
    const QStringList bodies{
        u"<p>一篇普通的笔记</p>"_s,
        u"<b>"_s + u"a"_s.repeated(10'000) + u"</b>"_s,
        u"<b>"_s.repeated(30'000),
        u"<<>>&&"_s.repeated(60'000),
        u"这是一段普通的中文笔记文字。<br/>\r\n"_s.repeated(20'000),
        u"<p style=\"margin-top: 20000px\">高</p>"_s.repeated(1000),
    };
    // Passing affordablePage's output back in with affordablePageLength must return it unchanged,
    // for ordinary, long, nested, broken and tall bodies.
    for (const QString& body : bodies) {
        const QString page = affordablePage(body).html;
        QCOMPARE(affordablePage(page, affordablePageLength).html, page);
    }
}

void HostileContentTest::aPageTheProgramDidNotWriteIsMadeAffordable() {
    // Say Temp.html could not be replaced: the view loads what it holds.
    const QString foreign = m_data + u"/Temp.html"_s;
    // A body both too tall and too deeply nested, written straight to the file without the
    // document view.
    const QString body =
        u"<p style=\"margin-top: 20000px\">高</p>"_s.repeated(1000) + u"<b>"_s.repeated(30'000);
    QVERIFY(hostile::writeFile(foreign, body.toUtf8()));
    m_watchdog->start("a foreign Temp.html");
    QElapsedTimer timer;
    timer.start();
    // setAddress loads the file into the box directly, yet the page must still come out as plain
    // source, tags included, within generousMs.
    m_viewBox->setAddress(foreign);
    m_viewBox->grab();
    m_watchdog->stop();
    QVERIFY(timer.elapsed() < generousMs);
    QCOMPARE(withoutBreaks(m_viewBox->toPlainText()), body);
}

QTEST_MAIN(HostileContentTest)
#include "tst_hostilecontent.moc"
