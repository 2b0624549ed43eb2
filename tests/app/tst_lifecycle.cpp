/*
 * Tests the main window's life from creation to close. It covers where the window is placed from
 * stored settings or defaults, which knowledge base opens at start, what close writes to the
 * settings file, and the items that act on the window and the about page. Each slot gets a fresh
 * ShellFixture. createWindow builds the window without showing it, so its placement can be read
 * before the platform moves it. Showing it is when the last knowledge base opens. Settings are
 * written as raw bytes before the window exists, and read back as bytes or through Settings.
 */
#include "app/Settings.h"
#include "app/WindowPlacement.h"
#include "documents/TempPage.h"
#include "resources/WebAddresses.h"
#include "resources/WelcomePage.h"
#include "tests/app/support/ShellFixture.h"
#include "tests/support/TestKnowledgeBases.h"

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Receives the addresses the program asks the desktop to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Filled in call order, so two triggers of the same item give two entries.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this slot by its name, "open", for each file address it is asked to
    // open.
    void open(const QUrl& url) { opened << url; }
};

class LifecycleTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellFixture> m_shell;

    // Reads the flag from the window itself, not from the menu item, whose check state is tested
    // on its own.
    bool staysOnTop() { return m_shell->window().windowFlags().testFlag(Qt::WindowStaysOnTopHint); }
    // Part 1 of the status bar holds the knowledge base's file name.
    QString fileNamePart() { return m_shell->window().controls().statusParts[1]->text(); }
    // The design's 840 by 478 client area plus the menu bar's height, centred on the screen's
    // available area: the place used when no stored bounds apply.
    QRect designBounds() {
        MainWindow& window = m_shell->window();
        QRect bounds(QPoint(), QSize(840, 478 + window.menuBar()->sizeHint().height()));
        bounds.moveCenter(window.screen()->availableGeometry().center());
        return bounds;
    }

private slots:
    void init() { m_shell = std::make_unique<ShellFixture>(); }
    void cleanup() { m_shell.reset(); }

    // Places are checked as the program sets them, before the window is
    // shown: the offscreen platform then moves a frame that leaves its
    // small screen.
    void firstStartWithoutSettings() {
        // With no settings file, the window takes 200, 200, 850, 500 before it is shown.
        QCOMPARE(m_shell->createWindow().geometry(), QRect(200, 200, 850, 500));
        MainWindow& window = m_shell->showWindow();
        QVERIFY(!window.isMaximized());
        QVERIFY(!staysOnTop());
        QVERIFY(!window.menus().staysOnTop->isChecked());
        // Showing the window creates the Data folder under the run directory.
        QVERIFY(QFileInfo(m_shell->runDirectory() + QStringLiteral("/Data")).isDir());
        // The start-up open of runDirectory + "/" fails and shows nothing.
        QVERIFY(!m_shell->context().database().connection.isConnected());
        // A failed open leaves both the file-name part and the message part blank.
        QCOMPARE(fileNamePart(), QString());
        QCOMPARE(window.controls().statusParts[3]->text(), QString());
        // Starting and showing the window alone writes no settings file.
        QVERIFY(!m_shell->settingsExist());
    }

    void storedPlacement_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("onTop");
        // 真 turns the on-top flag on, and the stored bounds are used as they are.
        QTest::newRow("geometry and on top")
            << QByteArray("[岚笺学习机]\n左边=120\n顶边=90\n宽度=900\n高度=560\n置顶=真\n")
            << QRect(120, 90, 900, 560) << true;
        // 最大化=true and 置顶=1 both count as off, so the window is neither maximised nor on top, and
        // the stored bounds apply.
        QTest::newRow("only 真 sets a flag")
            << QByteArray(
                   "[岚笺学习机]\n最大化=true\n左边=10\n顶边=20\n宽度=700\n高度=400\n置顶=1\n")
            << QRect(10, 20, 700, 400) << false;
        // 左 reads as 0 and 30px as 30, while the missing width and height fall back to 850 by 500.
        QTest::newRow("non-numeric coordinate reads 0")
            << QByteArray("[岚笺学习机]\n左边=左\n顶边=30px\n") << QRect(0, 30, 850, 500) << false;
        // The offscreen platform's one screen is 800 by 800.
        QTest::newRow("off the screen: moved onto it, made to fit")
            << QByteArray("[岚笺学习机]\n左边=5000\n顶边=4000\n宽度=850\n高度=500\n")
            << QRect(0, 300, 800, 500) << false;
    }
    // Geometry is compared before showing, and the maximised state and both forms of the on-top
    // flag after it. In the off-screen row, the 850 width is narrowed to 800 at left 0, and the
    // top comes back to 800 - 500 = 300.
    void storedPlacement() {
        QFETCH(QByteArray, settings);
        QFETCH(QRect, geometry);
        QFETCH(bool, onTop);
        m_shell->writeSettings(settings);
        QCOMPARE(m_shell->createWindow().geometry(), geometry);
        MainWindow& window = m_shell->showWindow();
        QVERIFY(!window.isMaximized());
        QCOMPARE(staysOnTop(), onTop);
        QCOMPARE(window.menus().staysOnTop->isChecked(), onTop);
    }

    // Stored bounds are kept while a user can take hold of the window's top
    // edge on some screen; otherwise the window goes onto the nearest one.
    void placementWithinReach_data() {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("placed");
        const QRect wide(0, 0, 1920, 1080);
        const QRect right(1920, 0, 1280, 1024);
        // Fully on its only screen, so the bounds are kept unchanged.
        QTest::newRow("on its screen")
            << QRect(100, 100, 800, 500) << QList{wide} << QRect(100, 100, 800, 500);
        // The top edge at y 1000 lies inside the 1080-high screen, starting at x 1800 inside its
        // width. So the bounds stay, though most of the window is off the screen.
        QTest::newRow("mostly off, top edge within reach")
            << QRect(1800, 1000, 800, 500) << QList{wide} << QRect(1800, 1000, 800, 500);
        QTest::newRow("on the second screen")
            << QRect(2500, 300, 600, 400) << QList{wide, right} << QRect(2500, 300, 600, 400);
        // With only the first screen left, the window is pushed left until its right edge meets
        // 1920: 1920 - 600 = 1320. The top stays.
        QTest::newRow("second screen unplugged")
            << QRect(2500, 300, 600, 400) << QList{wide} << QRect(1320, 300, 600, 400);
        // Only 20 of the top edge's 800 pixels lie on the screen, and this row expects a move to
        // 1920 - 800 = 1120.
        QTest::newRow("only a sliver of the top edge shown")
            << QRect(1900, 200, 800, 500) << QList{wide} << QRect(1120, 200, 800, 500);
        // The top is moved down to the screen's top at 0, while the left edge and size stay.
        QTest::newRow("top edge above every screen")
            << QRect(300, -600, 800, 500) << QList{wide} << QRect(300, 0, 800, 500);
        // The rectangle lies left of both screens. It is fitted to the nearer 1920 by 1080 screen,
        // at that screen's origin.
        QTest::newRow("bigger than the nearest screen")
            << QRect(-3000, 50, 2400, 1400) << QList{wide, right} << QRect(0, 0, 1920, 1080);
        // Below and right of the second screen, which spans 1920 to 3200 across and 0 to 1024
        // down. The window is pulled in to 3200 - 400 = 2800 and 1024 - 300 = 724.
        QTest::newRow("nearest of two")
            << QRect(3300, 1200, 400, 300) << QList{wide, right} << QRect(2800, 724, 400, 300);
    }
    void placementWithinReach() {
        QFETCH(QRect, stored);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, placed);
        // reachableBounds depends only on the stored rectangle and the screen list, so no window
        // is needed.
        QCOMPARE(reachableBounds(stored, screens), placed);
    }

    // A knowledge base given to the program (its command line) opens at the
    // start instead of the last one, and is recorded as 打开知识库 records
    // a chosen one.
    void givenKnowledgeBaseOpensAtStart() {
        // The base lies outside the run directory, so it can only come from the argument, not from
        // the stored name.
        QTemporaryDir elsewhere;
        const QString path = elsewhere.filePath(QStringLiteral("别处的.db"));
        QVERIFY(createKnowledgeBaseFile(path));
        m_shell->writeSettings("[岚笺学习机]\n知识库=上次.db\n");
        // openAtStart is called before the window is shown, and the stored 上次.db is never opened.
        m_shell->createWindow().openAtStart(path);
        m_shell->showWindow();
        // Polls until the status bar shows the given base's name.
        QTRY_COMPARE(fileNamePart(), QStringLiteral("别处的.db"));
        QVERIFY(m_shell->context().database().connection.isConnected());
        // The stored value is the bare file name without its folder.
        QCOMPARE(m_shell->settings().readText(knowledgeBaseKey, QString()),
                 QStringLiteral("别处的.db"));
    }

    // Maximised, the stored bounds are not read: restoring gives the
    // design's place and size.
    void maximisedReadsNoGeometry() {
        // The stored bounds 5, 6, 300, 200 must be ignored because the maximised flag is 真.
        m_shell->writeSettings("[岚笺学习机]\n最大化=真\n左边=5\n顶边=6\n宽度=300\n高度=200\n");
        m_shell->createWindow();
        // Even before showing, the window already has the design bounds.
        QCOMPARE(m_shell->window().geometry(), designBounds());
        MainWindow& window = m_shell->showWindow();
        QTRY_VERIFY(window.isMaximized());
        // normalGeometry is what restoring gives, so it must be the design bounds, not the stored
        // ones.
        QCOMPARE(window.normalGeometry(), designBounds());
    }

    void closeWritesNormalBounds() {
        // A comment line before the section must survive the rewrite on close.
        m_shell->writeSettings("; 保留\n[岚笺学习机]\n知识库=a.db\n");
        MainWindow& window = m_shell->showWindow();
        window.setGeometry(150, 160, 870, 520);
        QVERIFY(window.close());
        const Settings settings = m_shell->settings();
        // Existing lines keep their place, and the new keys follow in this order, with 假 because
        // the window was not maximised.
        QCOMPARE(m_shell->settingsBytes(),
                 QByteArray("; 保留\n[岚笺学习机]\n知识库=a.db\n最大化=假\n左边=150\n顶边=160\n"
                            "宽度=870\n高度=520\n"));
    }

    void closeWhileMaximisedRewritesOnlyTheFlag() {
        // CRLF line ends must come back unchanged.
        const QByteArray before =
            "[岚笺学习机]\r\n最大化=假\r\n左边=11\r\n顶边=22\r\n宽度=833\r\n高度=444\r\n";
        m_shell->writeSettings(before);
        MainWindow& window = m_shell->showWindow();
        window.showMaximized();
        QTRY_VERIFY(window.isMaximized());
        QVERIFY(window.close());
        // Only the flag's value changes. The stored bounds keep their old numbers rather than the
        // maximised size, and the line ends stay CRLF.
        QByteArray after = before;
        after.replace("最大化=假", "最大化=真");
        QCOMPARE(m_shell->settingsBytes(), after);
    }

    // A minimised window writes the bounds it comes back to, also when it
    // was maximised before (a minimised window counts as not maximised).
    void closeWhileMinimisedWritesRestoredBounds() {
        MainWindow& window = m_shell->showWindow();
        window.setGeometry(140, 130, 800, 450);
        window.showMaximized();
        QTRY_VERIFY(window.isMaximized());
        // Both state bits are set, so the window is minimised over a maximised state.
        window.setWindowState(Qt::WindowMinimized | Qt::WindowMaximized);
        QTRY_VERIFY(window.isMinimized());
        QVERIFY(window.close());
        const Settings settings = m_shell->settings();
        // Minimised counts as not maximised, so 假 is written along with the bounds that were set
        // before maximising.
        QCOMPARE(settings.readText(maximisedKey, QString()), QStringLiteral("假"));
        QCOMPARE(settings.readInteger(leftKey, QString()), 140);
        QCOMPARE(settings.readInteger(topKey, QString()), 130);
        QCOMPARE(settings.readInteger(widthKey, QString()), 800);
        QCOMPARE(settings.readInteger(heightKey, QString()), 450);
    }

    void closeWhileEditingIsRefused() {
        m_shell->writeSettings("[岚笺学习机]\n左边=1\n");
        MainWindow& window = m_shell->showWindow();
        // Page 1 of the right pages is the edit page.
        window.controls().rightPages->setCurrentIndex(1);
        QVERIFY(window.isEditing());
        // close returns false, the window stays visible, the warning goes to the message part, and
        // the settings file is left untouched.
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QCOMPARE(window.controls().statusParts[3]->text(),
                 QStringLiteral("【保护】你目前正处于编辑模式，请先保存或返回"));
        QCOMPARE(m_shell->settingsBytes(), QByteArray("[岚笺学习机]\n左边=1\n"));

        // Back on the view page, the same close goes through.
        window.controls().rightPages->setCurrentIndex(0);
        QVERIFY(window.close());
    }

    // The flag is written at once, each time the item is chosen.
    void staysOnTopTwice() {
        MainWindow& window = m_shell->showWindow();
        QAction* item = window.menus().staysOnTop;
        // Changing window flags can hide a Qt window, so each step also checks that the window is
        // still visible.
        item->trigger();
        QVERIFY(item->isChecked());
        QVERIFY(staysOnTop());
        QVERIFY(window.isVisible());
        // The value is written while the window stays open.
        QCOMPARE(m_shell->settings().readText(staysOnTopKey, QString()), QStringLiteral("真"));
        item->trigger();
        QVERIFY(!item->isChecked());
        QVERIFY(!staysOnTop());
        QVERIFY(window.isVisible());
        // The second choice rewrites the same key to 假 instead of adding a line, and nothing else
        // has been written.
        QCOMPARE(m_shell->settingsBytes(), QByteArray("[岚笺学习机]\n置顶=假\n"));
    }

    // Without a home page in the build, both items open the about page
    // shipped with the program, written under Data/ where the welcome page's
    // link finds it; it tells the version, the licence and where the files are.
    void aboutItemsOpenTheAboutPage() {
        // The rest of the slot expects a build with no home page address.
        QVERIFY(homePageAddress().isEmpty());
        UrlRecorder recorder;
        // Routes file addresses to the recorder, by slot name, instead of to the desktop.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
        MainWindow& window = m_shell->createWindow();
        const QString page = m_shell->runDirectory() + QStringLiteral("/Data/") + aboutPagePath;
        QVERIFY(QFile::exists(page));
        // The page is deleted first, so finding it afterwards shows that the items write it again.
        QVERIFY(QFile::remove(page));
        window.menus().aboutProgram->trigger();
        window.menus().aboutMaker->trigger();
        // Unset before any comparison can return early, so no handler is left pointing at the
        // local recorder.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(recorder.opened,
                 QList<QUrl>({QUrl::fromLocalFile(page), QUrl::fromLocalFile(page)}));

        QFile file(page);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // Each string must appear in the page: the title, version and licence, the native paths of
        // the backup and drafts folders under Data, and two further texts.
        for (const QString& told :
             {QStringLiteral("<title>关于 岚笺学习机</title>"), QStringLiteral("版本 1.1"),
              QStringLiteral("GPL-3.0-or-later"),
              QDir::toNativeSeparators(m_shell->runDirectory() + QStringLiteral("/Data/backup")),
              QDir::toNativeSeparators(m_shell->runDirectory() + QStringLiteral("/Data/drafts")),
              QStringLiteral("Shift+F10"), QStringLiteral("LANJIAN_HOME_PAGE")})
            QVERIFY2(text.contains(told), qPrintable(told));
        // No template marker is left unfilled, and the page carries no script in any letter case.
        QVERIFY(!text.contains(QStringLiteral("{{")));
        QVERIFY(!text.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
        // The welcome page's link, resolved against TempPage, is that page.
        QVERIFY(welcomePage().contains(QStringLiteral("<a href=\"") + aboutPagePath + u'"'));
        // A relative link resolves against the temporary page's folder, which must be the folder
        // the about page was written to.
        const QUrl temp = QUrl::fromLocalFile(tempPage(m_shell->runDirectory()));
        QCOMPARE(temp.resolved(QUrl(aboutPagePath)), QUrl::fromLocalFile(page));
    }

    // The knowledge base named in Setting.ini opens at the first activation,
    // and only then.
    void firstActivationOpensTheLastKnowledgeBase() {
        // The base sits in the run directory, under the name the settings store.
        QVERIFY(createKnowledgeBaseFile(m_shell->runDirectory() + QStringLiteral("/上次.db")));
        m_shell->writeSettings("[岚笺学习机]\n知识库=上次.db\n");
        MainWindow& window = m_shell->createWindow();
        const DatabaseConnection& connection = m_shell->context().database().connection;
        // Creating the window alone opens nothing.
        QVERIFY(!connection.isConnected());
        m_shell->showWindow();
        QVERIFY(connection.isConnected());
        QCOMPARE(fileNamePart(), QStringLiteral("上次.db"));
        // A successful open ends with this message in the message part.
        QCOMPARE(window.controls().statusParts[3]->text(), QStringLiteral("目录索引完毕"));
        // The statement count after the open is the baseline, since a second open would run more
        // statements.
        const quint64 statementsAfterOpening = connection.statementCount();

        // Activating another window and then this one makes a second activation.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(connection.statementCount(), statementsAfterOpening);

        QVERIFY(window.close());
        // Closing the window also closes the connection.
        QVERIFY(!m_shell->context().database().connection.isConnected());
    }

    // A FIFO in the place of the last knowledge base fails at once and shows
    // nothing, as a missing file does. Should the open wait for a writer, a
    // watchdog feeds it end-of-file after a generous while, so that the test
    // fails instead of hanging.
    void fifoInPlaceOfTheKnowledgeBaseShowsNothing() {
        const QByteArray fifo =
            QFile::encodeName(m_shell->runDirectory() + QStringLiteral("/管道.db"));
        // mkfifo returns 0 on success.
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        m_shell->writeSettings("[岚笺学习机]\n知识库=管道.db\n");
        // Both flags are shared with the watchdog thread, hence atomic.
        std::atomic<bool> opening{true};
        std::atomic<bool> fed{false};
        std::thread watchdog([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            // Waits up to 60 seconds in 50 ms steps, and stops early once the window has been
            // shown.
            while (opening && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // Past the deadline, keeps opening the write end until the main thread is done.
            while (opening) {
                // A non-blocking write-only open of a FIFO only succeeds while some process has it
                // open for reading. So success means the program is waiting on it, and closing the
                // writer at once hands that reader end-of-file.
                if (const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
                    writer >= 0) {
                    fed = true;
                    ::close(writer);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        // Showing the window runs the start-up open of 管道.db.
        MainWindow& window = m_shell->showWindow();
        opening = false;
        watchdog.join();
        // fed is only set if the open was still blocked after 60 seconds.
        QVERIFY2(!fed, "the start-up open waited on the FIFO");
        QVERIFY(!m_shell->context().database().connection.isConnected());
        QCOMPARE(fileNamePart(), QString());
        QCOMPARE(window.controls().statusParts[3]->text(), QString());
        // A failed open makes no backup folder.
        QVERIFY(!QFileInfo::exists(m_shell->runDirectory() + QStringLiteral("/Data/backup")));
    }
};

QTEST_MAIN(LifecycleTest)
#include "tst_lifecycle.moc"
