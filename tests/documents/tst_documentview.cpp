/*
 * Tests DocumentView, which writes an item's body, or the welcome page when there is none, to a
 * temporary HTML page and loads that page into an HtmlView. Before each test, init builds a fresh
 * knowledge base with three items: item 1 with an empty body, item 2 whose body is one blank, and
 * directory 3 with a two-line body. Cleanup destroys everything in reverse order. Each result is
 * checked three ways: the bytes of the temporary page, the view's source URL, and the view's plain
 * text against what a separate HtmlView renders.
 */
#include "documents/DocumentView.h"
#include "documents/HtmlView.h"
#include "resources/WelcomePage.h"
#include "store/Statements.h"
#include "tests/support/TestKnowledgeBases.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Returns an empty array when the file cannot be opened, so a temporary page that was never
// written reads as empty.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a view shows of a text, for comparing pages.
QString rendered(const QString& html) {
    // Rendering through a fresh HtmlView applies the same whitespace handling as the view under
    // test, so expected texts need not be written out by hand.
    HtmlView view;
    view.setHtml(html);
    return view.toPlainText();
}

} // namespace

class DocumentViewTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void itemsWithoutBodyShowTheWelcomePage_data();
    void itemsWithoutBodyShowTheWelcomePage();
    void bodyIsShownUnchanged();
    void sameItemTwiceLoadsTwice();
    void previewLeavesTheViewAlone();
    void failedTempPageWriteIsSilent();

private:
    // m_view keeps a reference to *m_viewBox and works on m_base's record set, so cleanup resets
    // it first, then the box, then the base.
    std::unique_ptr<TestKnowledgeBase> m_base;
    std::unique_ptr<HtmlView> m_viewBox;
    std::unique_ptr<DocumentView> m_view;
};

void DocumentViewTest::init() {
    m_base = std::make_unique<TestKnowledgeBase>();
    QVERIFY(m_base->isReady());
    QVERIFY(m_base->addDocument(1, 0, u"空文档"_s));
    QVERIFY(m_base->addDocument(2, 0, u"空白"_s, u" "_s));
    QVERIFY(m_base->addDirectory(3, 0, u"目录"_s, u"<b>目录正文</b>\r\n第二行"_s));
    m_viewBox = std::make_unique<HtmlView>();
    // The temporary page lies under the run directory; bodyIsShownUnchanged checks that it is
    // Data/Temp.html there.
    m_view = std::make_unique<DocumentView>(m_base->runDirectory(),
                                            m_base->database().primaryRecordSet, *m_viewBox);
}

void DocumentViewTest::cleanup() {
    m_view.reset();
    m_viewBox.reset();
    m_base.reset();
}

void DocumentViewTest::itemsWithoutBodyShowTheWelcomePage_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("connected");
    // The rows cover an empty body, an ID not in the base, the ID 0, and a closed connection.
    QTest::newRow("empty body") << u"1"_s << true;
    QTest::newRow("no such item") << u"99"_s << true;
    QTest::newRow("no current item") << u"0"_s << true;
    // Item 3 has a body, so in this row only the closed connection can bring the welcome page.
    QTest::newRow("no open knowledge base") << u"3"_s << false;
}

void DocumentViewTest::itemsWithoutBodyShowTheWelcomePage() {
    QFETCH(QString, id);
    QFETCH(bool, connected);
    if (!connected)
        m_base->database().connection.close();
    m_view->showItem(id);
    QCOMPARE(readFile(m_view->tempPage()), welcomePage().toUtf8());
    // The view is pointed at the written file rather than given the HTML directly, so its source
    // is the temporary page's local URL.
    QCOMPARE(m_viewBox->source(), QUrl::fromLocalFile(m_view->tempPage()));
    QCOMPARE(m_viewBox->toPlainText(), rendered(welcomePage()));
}

void DocumentViewTest::bodyIsShownUnchanged() {
    QCOMPARE(m_view->tempPage(), m_base->runDirectory() + u"/Data/Temp.html"_s);
    m_view->showItem(u"3"_s); // a directory has a body too
    QCOMPARE(readFile(m_view->tempPage()), u"<b>目录正文</b>\r\n第二行"_s.toUtf8());
    // The body's CR LF shows as a single space in the plain text.
    QCOMPARE(m_viewBox->toPlainText(), u"目录正文 第二行"_s);
    // A body of one blank is a blank page, not the welcome page.
    m_view->showItem(u"2"_s);
    QCOMPARE(readFile(m_view->tempPage()), QByteArray(" "));
    QVERIFY(m_viewBox->toPlainText().trimmed().isEmpty());
}

void DocumentViewTest::sameItemTwiceLoadsTwice() {
    m_view->showItem(u"3"_s);
    // The body changes in the database between two calls with the same ID; the second call must
    // read it again.
    QVERIFY(m_base->execute(updateText(u"3"_s, u"新的正文"_s)));
    m_view->showItem(u"3"_s);
    QCOMPARE(m_viewBox->toPlainText(), u"新的正文"_s);
}

void DocumentViewTest::previewLeavesTheViewAlone() {
    HtmlView preview;
    m_view->showItem(u"3"_s);
    // showHtml writes the given text to the same temporary page but loads it into the view passed
    // in, so the main view keeps item 3's text.
    m_view->showHtml(preview, u"预览的文字"_s);
    QCOMPARE(readFile(m_view->tempPage()), u"预览的文字"_s.toUtf8());
    QCOMPARE(preview.toPlainText(), u"预览的文字"_s);
    QCOMPARE(m_viewBox->toPlainText(), u"目录正文 第二行"_s);
}

void DocumentViewTest::failedTempPageWriteIsSilent() {
    // Without the data directory the temporary page cannot be written; the matching warning is the
    // only report, the directory is not created again, and the view stays empty.
    QVERIFY(QDir(m_base->dataDirectory()).removeRecursively());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"No document for"_s));
    m_view->showItem(u"3"_s);
    QVERIFY(!QFileInfo::exists(m_base->dataDirectory()));
    QVERIFY(m_viewBox->toPlainText().isEmpty());
}

QTEST_MAIN(DocumentViewTest)
#include "tst_documentview.moc"
