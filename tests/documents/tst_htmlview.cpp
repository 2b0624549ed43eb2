/*
 * Checks how HtmlView shows pages and pictures and how clicked links reach the desktop, together
 * with the temp-page and welcome-page helpers. init gives every test function and data row a fresh
 * temporary run directory with an empty Data folder. showPage writes the HTML to the temp page
 * under that directory and then points the view at it. RecordingOpener, RecordingStatus and
 * ScriptedPrompts stand behind a LinkOpener and record what was opened, which status messages
 * appeared and which questions were asked, so each test compares those lists with what it expects.
 */
#include "documents/HtmlView.h"
#include "documents/LinkOpener.h"
#include "documents/LocalFile.h"
#include "documents/TempPage.h"
#include "interfaces/StatusView.h"
#include "interfaces/UrlOpener.h"
#include "resources/WebAddresses.h"
#include "resources/WelcomePage.h"
#include "tests/documents/support/TestFiles.h"
#include "tests/support/RecordingViews.h"
#include "tests/support/ScriptedPrompts.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Keeps each address in order instead of opening it, so a test can compare the whole list,
// including that nothing was opened.
class RecordingOpener : public UrlOpener {
public:
    QList<QUrl> opened;
    void openUrl(const QUrl& address) override { opened << address; }
};

// Keeps every resource the view asked for and what it got.
class RecordingView : public HtmlView {
public:
    // One picture request: the address the document asked for and the value loadResource returned
    // for it.
    struct Load {
        QUrl name;
        QVariant result;
    };
    // In request order, so the last entry belongs to the last picture laid out.
    QList<Load> loads;

    // Calls the real loader first so the view behaves as usual, then records only image requests;
    // stylesheets and other resources are left out of loads.
    QVariant loadResource(int type, const QUrl& name) override {
        const QVariant result = HtmlView::loadResource(type, name);
        if (type == QTextDocument::ImageResource)
            loads.append({name, result});
        return result;
    }
};

// Creates the parent directories first, so nested names such as 附件/报告.txt can be written; a failed
// open marks the test failed but returns only from this helper.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class HtmlViewTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so no row sees files left by another.
    void init();

    void welcomePageText();
    void tempPageIsTheTextAsUtf8();
    void failedTempPageWriteLeavesNoHalfFile();
    void unchangedAddressLoadsAgain();
    void pageIsReadAsUtf8WhateverItDeclares();
    void picturesComeFromLocalFilesOnly_data();
    void picturesComeFromLocalFilesOnly();
    void clickedLinks_data();
    void clickedLinks();
    void runnableFilesOpenOnlyAfterYes_data();
    void runnableFilesOpenOnlyAfterYes();
    void whatIsNoFileIsNotOpened();

private:
    void showPage(HtmlView& view, const QString& html);
    // Clicks the link with the text "the link" on a page holding it.
    void clickLink(HtmlView& view, const QString& href);

    // Replacing it in init destroys the previous QTemporaryDir, which removes that directory and
    // everything written into it.
    std::unique_ptr<QTemporaryDir> m_run;
    // The Data folder inside the run directory, where the temp page, pictures and attachments go.
    QString m_data;
};

void HtmlViewTest::init() {
    m_run = std::make_unique<QTemporaryDir>();
    QVERIFY(m_run->isValid());
    m_data = m_run->path() + u"/Data"_s;
    QVERIFY(QDir().mkpath(m_data));
}

void HtmlViewTest::showPage(HtmlView& view, const QString& html) {
    // The page is written before the address is set, so the view always reads the new text, even
    // when the address is the same as before.
    QVERIFY(writeTempPage(tempPage(m_run->path()), html));
    view.setAddress(tempPage(m_run->path()));
}

void HtmlViewTest::welcomePageText() {
    // Without a home page in the build, the link leads to the about page and
    // shows its address.
    QVERIFY(homePageAddress().isEmpty());
    // With no home page, both the link target and the visible link text are the about page path.
    const QString home = aboutPagePath;
    const QString shown = aboutPagePath;
    const QString expected =
        u"欢迎使用 <h1><font color=\"#FF0000\">岚笺学习机</font></h1><br/>\r\n"
        u"<br/>\r\n"
        u"使用它，你可以一边学习一边记录，将每一个知识点写成一篇文档。以后，你就可以随时回来翻阅、"
        u"查询和编辑。就像是一本由你亲手打造的电子字典一样方便快捷<br/>\r\n"
        u"<br/>\r\n"
        u"还等什么，赶快试试吧<br/>\r\n"
        u"<br/>\r\n"
        u"岚笺工作室 <a href=\""_s +
        home + u"\" target=\"_blank\">"_s + shown + u"</a>"_s;
    QCOMPARE(welcomePage(), expected);
}

void HtmlViewTest::tempPageIsTheTextAsUtf8() {
    const QString file = tempPage(m_run->path());
    // The temp page sits in the Data folder of the given run directory.
    QCOMPARE(file, m_run->path() + u"/Data/Temp.html"_s);
    // A longer text is written first so the next comparison also proves the file is truncated.
    QVERIFY(writeTempPage(file, u"a much longer text that will be replaced"_s));
    const QString text = u"第一行\r\n<b>二</b> 'x'"_s;
    QVERIFY(writeTempPage(file, text));
    QCOMPARE(readFile(file), text.toUtf8()); // no byte-order mark, nothing added, truncated
    // An empty text leaves an empty file rather than failing.
    QVERIFY(writeTempPage(file, QString()));
    QCOMPARE(readFile(file), QByteArray());
}

void HtmlViewTest::failedTempPageWriteLeavesNoHalfFile() {
    // Data missing: nothing is written anywhere.
    QTemporaryDir bare;
    // This directory has no Data folder, so the write fails, and the check below shows the folder
    // is not created either.
    QVERIFY(!writeTempPage(tempPage(bare.path()), u"text"_s));
    QVERIFY(!QFileInfo::exists(bare.path() + u"/Data"_s));
    // Temp.html taken by a directory: it stays as it was, and no stray file is left.
    const QString file = tempPage(m_run->path());
    // A non-empty directory at the temp page's path cannot be replaced by a file.
    QVERIFY(QDir().mkpath(file + u"/inside"_s));
    QVERIFY(!writeTempPage(file, u"text"_s));
    QVERIFY(QFileInfo(file + u"/inside"_s).isDir());
    // Data holds only the blocking directory afterwards, so no temporary sibling file is left
    // behind.
    QCOMPARE(QDir(m_data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{u"Temp.html"_s});
}

void HtmlViewTest::unchangedAddressLoadsAgain() {
    HtmlView view;
    showPage(view, u"first"_s);
    QCOMPARE(view.toPlainText(), u"first"_s);
    // Same address as the first call, yet the new text shows, so setAddress reloads
    // unconditionally.
    showPage(view, u"second"_s);
    QCOMPARE(view.toPlainText(), u"second"_s);
    showPage(view, u"second"_s);
    QCOMPARE(view.toPlainText(), u"second"_s);
    // Another box pointed at the same page keeps what it loaded until it is
    // given the address again.
    HtmlView other;
    // Writing the shared file for another view changes nothing in the first one until setAddress
    // is called on it again.
    showPage(other, u"third"_s);
    QCOMPARE(view.toPlainText(), u"second"_s);
}

void HtmlViewTest::pageIsReadAsUtf8WhateverItDeclares() {
    HtmlView view;
    // The file holds UTF-8 bytes while the meta tag declares another charset; the Chinese text
    // comes out intact only if the declaration is ignored.
    showPage(view, u"<meta charset=\"gb2312\">中文页面"_s);
    QCOMPARE(view.toPlainText().trimmed(), u"中文页面"_s);
}

void HtmlViewTest::picturesComeFromLocalFilesOnly_data() {
    QTest::addColumn<QString>("source");
    // The file column is where a copy of the picture is written, relative to Data.
    QTest::addColumn<QString>("file"); // under Data; empty: nothing is loaded
    QTest::newRow("bare name") << u"photo.png"_s << u"photo.png"_s;
    // Backslashes in the source are read as directory separators.
    QTest::newRow("old backslash path") << u"img\\photo.png"_s << u"img/photo.png"_s;
    QTest::newRow("Chinese folder") << u"图片\\照片.png"_s << u"图片/照片.png"_s;
    // The test turns this row's source into the absolute path of Data/photo.png before showing the
    // page.
    QTest::newRow("absolute path") << u"ABSOLUTE"_s << u"photo.png"_s;
    // Nothing is fetched from the network; the result is an empty byte array.
    QTest::newRow("web address") << u"http://127.0.0.1:9/photo.png"_s << QString();
    QTest::newRow("missing file") << u"nothing.png"_s << QString();
    // Both HTML entities and percent escapes are undone: &quot; becomes ", &amp; becomes &, %23
    // becomes #, %25 becomes % and %3F becomes ?, giving the file name written in the second
    // column.
    QTest::newRow("name with characters an address reads otherwise")
        << u"图片/C%23 &quot;R&amp;D&quot; 50%25%3F.png"_s << u"图片/C# \"R&D\" 50%?.png"_s;
}

void HtmlViewTest::picturesComeFromLocalFilesOnly() {
    QFETCH(QString, source);
    QFETCH(QString, file);
    const QByteArray picture = pngBytes(4, 4);
    // Data/photo.png exists in every row, so in the missing-file and web rows a picture sits
    // nearby under another name and still must not be used.
    writeFile(m_data + u"/photo.png"_s, picture);
    if (!file.isEmpty())
        writeFile(m_data + u'/' + file, picture);
    if (source == "ABSOLUTE"_L1)
        source = m_data + u"/photo.png"_s;

    RecordingView view;
    // The view needs a size before it can lay out the page.
    view.resize(200, 200);
    showPage(view, u"<p>before</p><img src=\""_s + source + u"\"><p>after</p>"_s);
    view.grab(); // lays the page out, which loads its pictures
    QVERIFY(!view.loads.isEmpty());
    // The page holds one picture, so the last recorded load is that picture's.
    const QVariant loaded = view.loads.last().result;
    if (file.isEmpty()) { // an empty byte array, so that the document reads nothing itself
        QCOMPARE(loaded, QVariant(QByteArray()));
    } else {
        // A loaded picture comes back as a pixmap; the 4 by 4 size and the red corner show it is
        // the file the test wrote.
        const QImage shown = loaded.value<QPixmap>().toImage();
        QCOMPARE(shown.size(), QSize(4, 4));
        QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::red));
    }
}

// Every DATA in a row is replaced by the absolute Data path before use.
void HtmlViewTest::clickedLinks_data() {
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("opened");  // the address handed to the desktop
    QTest::addColumn<QString>("message"); // the status line
    QTest::newRow("web") << u"http://example.com/a?b=1"_s << u"http://example.com/a?b=1"_s
                         << QString();
    QTest::newRow("secure web") << u"https://example.com/"_s << u"https://example.com/"_s
                                << QString();
    QTest::newRow("mail") << u"mailto:someone@example.com"_s << u"mailto:someone@example.com"_s
                          << QString();
    // A relative attachment with backslashes is resolved under Data.
    QTest::newRow("attachment in Data")
        << u"附件\\报告.txt"_s << u"DATA/附件/报告.txt"_s << QString();
    QTest::newRow("absolute attachment")
        << u"DATA/附件/报告.txt"_s << u"DATA/附件/报告.txt"_s << QString();
    QTest::newRow("attachment with characters an address reads otherwise")
        << u"附件/C%23 &quot;R&amp;D&quot; 50%25%3F.txt"_s << u"DATA/附件/C# \"R&D\" 50%?.txt"_s
        << QString();
    // A missing file opens nothing and puts its absolute path into the status message.
    QTest::newRow("missing attachment")
        << u"缺少.pdf"_s << QString() << u"找不到文件【DATA/缺少.pdf】"_s;
    QTest::newRow("old drive path")
        << u"C:\\docs\\report.pdf"_s << QString() << u"找不到文件【C:/docs/report.pdf】"_s;
    // Script, unknown-scheme and same-page links neither open anything nor show a message.
    QTest::newRow("script") << u"javascript:alert(1)"_s << QString() << QString();
    QTest::newRow("other scheme") << u"ftp://example.com/file"_s << QString() << QString();
    QTest::newRow("on this page") << u"#part"_s << QString() << QString();
}

void HtmlViewTest::clickedLinks() {
    QFETCH(QString, href);
    QFETCH(QString, opened);
    QFETCH(QString, message);
    // Both attachments exist in every row, so only the href decides whether they are found.
    writeFile(m_data + u"/附件/报告.txt"_s, "report");
    writeFile(m_data + u"/附件/C# \"R&D\" 50%?.txt"_s, "report");
    href.replace(u"DATA"_s, m_data);
    opened.replace(u"DATA"_s, m_data);
    message.replace(u"DATA"_s, m_data);

    RecordingOpener opener;
    RecordingStatus status;
    ScriptedPrompts prompts;
    LinkOpener links(opener, status, prompts);
    HtmlView view;
    view.setLinkOpener(&links);
    view.resize(300, 200);
    // The view must be shown and exposed before a mouse click can reach its viewport.
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    showPage(view,
             u"<p><a href=\""_s + href + u"\">the link</a></p><p><a name=\"part\">here</a></p>"_s);
    // Taken before the click, to prove afterwards that the page was not replaced.
    const QString page = view.toPlainText();

    const QTextCursor found = view.document()->find(u"the link"_s);
    QVERIFY(!found.isNull());
    QTextCursor inside(view.document());
    // Two characters into the link text, so the click falls inside the anchor rather than on its
    // edge.
    inside.setPosition(found.selectionStart() + 2);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.cursorRect(inside).center());

    QList<QUrl> expected;
    if (!opened.isEmpty())
        expected << (opened.startsWith(u'/') ? QUrl::fromLocalFile(opened) : QUrl(opened));
    QCOMPARE(opener.opened, expected);
    QCOMPARE(status.messages, message.isEmpty() ? QStringList() : QStringList{message});
    // The view never navigates.
    QCOMPARE(view.source(), QUrl::fromLocalFile(tempPage(m_run->path())));
    QCOMPARE(view.toPlainText(), page);
}

// Unlike clickedLinks, this escapes the href for HTML, so file names with & or quotes reach the
// document unchanged; callers must set a link opener first.
void HtmlViewTest::clickLink(HtmlView& view, const QString& href) {
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    showPage(view, u"<p><a href=\""_s + href.toHtmlEscaped() + u"\">the link</a></p>"_s);
    const QTextCursor found = view.document()->find(u"the link"_s);
    QVERIFY(!found.isNull());
    QTextCursor inside(view.document());
    inside.setPosition(found.selectionStart() + 2);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.cursorRect(inside).center());
}

void HtmlViewTest::runnableFilesOpenOnlyAfterYes_data() {
    QTest::addColumn<QString>("name"); // under Data
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("executable"); // with execute permission
    // Whether runsWhenOpened must report the file as runnable, which is also when a question is
    // expected.
    QTest::addColumn<bool>("asks");
    const QByteArray text = "notes\n";
    const QByteArray script = "#!/bin/sh\necho hi\n";
    const QByteArray launcher = "[Desktop Entry]\nType=Application\nExec=xterm\n";
    // Content beginning with an ELF header followed by zero bytes, for rows where the file type
    // must be told by content.
    const QByteArray elf = QByteArray("\x7f"
                                      "ELF\x02\x01\x01",
                                      7) +
                           QByteArray(120, '\0');
    QTest::newRow("text") << u"附件/说明.txt"_s << text << false << false;
    QTest::newRow("script text, not executable")
        << u"附件/install.txt"_s << script << false << false;
    QTest::newRow("executable bit") << u"附件/工具"_s << script << true << true;
    // The execute bit alone is enough to ask, even for a .txt name with plain text.
    QTest::newRow("executable bit on a text file") << u"附件/说明.txt"_s << text << true << true;
    QTest::newRow("desktop launcher") << u"附件/启动.desktop"_s << launcher << false << true;
    // Extensions are compared without regard to letter case.
    QTest::newRow("launcher, letter case") << u"附件/启动.DESKTOP"_s << launcher << false << true;
    QTest::newRow("shell script") << u"附件/run.sh"_s << script << false << true;
    QTest::newRow("AppImage") << u"附件/tool.AppImage"_s << elf << false << true;
    QTest::newRow("Windows program") << u"附件/setup.exe"_s << text << false << true;
    QTest::newRow("Windows script") << u"附件/start.bat"_s << text << false << true;
    QTest::newRow("Java archive") << u"附件/app.jar"_s << text << false << true;
    // An innocent extension does not hide program content.
    QTest::newRow("program by content") << u"附件/photo.dat"_s << elf << false << true;
}

void HtmlViewTest::runnableFilesOpenOnlyAfterYes() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, executable);
    QFETCH(bool, asks);
    const QString file = m_data + u'/' + name;
    writeFile(file, content);
    // Permissions are set explicitly, so the owner gets execute permission only in rows that ask
    // for it.
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    QVERIFY(QFile::setPermissions(file, permissions));
    QCOMPARE(runsWhenOpened(file), asks);

    // Each row is clicked twice, answering No and then Yes; rows that do not ask must open in both
    // rounds.
    for (const bool yes : {false, true}) {
        RecordingOpener opener;
        RecordingStatus status;
        ScriptedPrompts prompts;
        // An answer is queued only when a question is expected, and unusedAnswers then proves it
        // was consumed and nothing else was asked.
        if (asks)
            prompts.answerYesNo(yes);
        LinkOpener links(opener, status, prompts);
        HtmlView view;
        view.setLinkOpener(&links);
        clickLink(view, name);
        QCOMPARE(prompts.unusedAnswers(), 0);
        if (asks) {
            // A recorded question is the text, the title and the icon kind joined by '|'.
            QCOMPARE(prompts.asked(),
                     QStringList{u"【"_s + file +
                                 u"】是可执行的程序、脚本或启动器，打开它就会运行它。真的要打开吗？"
                                 u"|打开文件|question"_s});
        } else {
            QVERIFY(prompts.asked().isEmpty());
        }
        // Only Yes opens; without a question it opens at once.
        const QList<QUrl> opened{QUrl::fromLocalFile(file)};
        QCOMPARE(opener.opened, (!asks || yes) ? opened : QList<QUrl>());
        QVERIFY(status.messages.isEmpty());
    }
}

void HtmlViewTest::whatIsNoFileIsNotOpened() {
    const QString pipe = m_data + u"/管道"_s;
    // A named pipe readable and writable only by the owner.
    QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    QVERIFY(QDir().mkpath(m_data + u"/目录"_s));
    struct Case {
        QString href;
        QString opened;
        QString message;
    };
    // The pipe and /dev/zero are refused with a status message; a directory is opened without a
    // question.
    const QList<Case> cases{
        {u"管道"_s, {}, u"【"_s + pipe + u"】不是普通的文件，不能打开"_s},
        {u"/dev/zero"_s, {}, u"【/dev/zero】不是普通的文件，不能打开"_s},
        {u"目录"_s, m_data + u"/目录"_s, {}},
    };
    for (const Case& c : cases) {
        RecordingOpener opener;
        RecordingStatus status;
        ScriptedPrompts prompts;
        LinkOpener links(opener, status, prompts);
        HtmlView view;
        view.setLinkOpener(&links);
        clickLink(view, c.href);
        QCOMPARE(opener.opened,
                 c.opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl::fromLocalFile(c.opened)});
        QCOMPARE(status.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        QVERIFY(prompts.asked().isEmpty());
    }
}

QTEST_MAIN(HtmlViewTest)
#include "tst_htmlview.moc"
