/*
 * Drives the real main window through edit sessions and checks the draft file at the path
 * draftFilePath derives from the run's data directory and the knowledge-base path. The draft is
 * written after typing or on focus loss, removed when a session ends, offered after a restart, and
 * then resumed or discarded; unreadable drafts are moved aside. Each test starts from init's
 * knowledge base, a directory holding one document. Drafts are read back with decodeDraft or
 * planted with writeDraft. Answers to prompts are queued on m_shell->prompts() before the action
 * that asks, so answerYesNo must come before restart or the back click.
 */
#include "documents/Drafts.h"
#include "interfaces/DataDirectory.h"
#include "store/KnowledgeBase.h"
#include "tests/app/support/WindowTest.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Question the window asks at startup when it finds a draft; tests compare it with the last prompt
// the scripted prompts recorded.
const QString offer = u"发现上次未保存的编辑内容，是否恢复？|恢复编辑|question"_s;
// Status-line message expected after resuming a draft whose target or parent no longer matches the
// knowledge base.
const QString movedToTopLevel = u"上次编辑的条目或其上级已不存在，已改为在顶层添加，请检查后保存"_s;

// A file that can't be opened reads as empty bytes rather than failing, so a missing draft goes
// through the same decode as an empty one.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncate so that bytes from an earlier, longer file can't trail the new contents; the size
// comparison catches a short write.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// The drafts of unsaved edit sessions on the real main window: written while
// the user types and when the window loses the focus, removed when the
// session ends, offered at the next start, resumed or discarded; damaged
// drafts and drafts of items gone meanwhile do no harm.
class DraftsTest : public WindowTest {
    Q_OBJECT

    int m_directoryA = 0;
    // Row ID that init gets for 文档乙; target IDs in drafts are built from it with QString::number.
    int m_documentB = 0;
    // Stored body of 文档乙, with CRLF between paragraphs; tests compare the stored body with it to
    // show that a draft left the item untouched.
    const QString m_bodyB = u"<p>乙的正文</p>\r\n<p>第二段</p>"_s;

    const MainWindowControls& controls() { return m_window->controls(); }
    // Asked of the shell's window rather than through m_window, which restart drops and recreates.
    bool editing() { return m_shell->window().isEditing(); }

    // Recomputed on each call from the current run directory and knowledge-base path, so it still
    // points at the right file after restart.
    QString draftFile() {
        return draftFilePath(dataDirectoryOf(m_shell->runDirectory()), m_file->path());
    }
    // Callers either check has_value or rely on an earlier check that the file exists before
    // dereferencing.
    std::optional<Draft> draftOnDisk() { return decodeDraft(contentsOf(draftFile())); }

    // A draft of this knowledge base as a session would leave it.
    Draft draftOf(const EditSnapshot& session) {
        // The canonical path is the same form the window writes (typingWritesADraft compares it),
        // so a planted draft is matched to this knowledge base at the next start.
        return {.knowledgeBase = canonicalPathOf(m_file->path()),
                .written = QDateTime::currentDateTimeUtc(),
                .session = session};
    }
    // A Modify session on 文档乙 carrying the item's current time, so its target still matches; the
    // body uses CRLF and lineBreak records it. goneTargetsAreOfferedAtTheTopLevel alters the mode,
    // targetId and targetTime of this snapshot.
    EditSnapshot modifyB() {
        return {.mode = EditMode::Modify,
                .targetId = QString::number(m_documentB),
                .targetTime = m_file->row(m_documentB)->time,
                .parentText = u"目录甲"_s,
                .name = u"文档乙（草稿）"_s,
                .summary = u"草稿的摘要"_s,
                .body = u"草稿的正文\r\n第二行"_s,
                .lineBreak = u"\r\n"_s};
    }

    // Clicks first so that box has the focus when the text is typed.
    void typeInto(QWidget* box, const QString& text) {
        WindowDriver::click(box);
        WindowDriver::typeText(box, text);
    }

    // Another window takes the focus, then the main window gets it back.
    void loseFocus() {
        // Local window, destroyed on return; it is closed before the main window is reactivated so
        // the focus goes back there.
        QWidget other;
        other.show();
        other.activateWindow();
        // Waits until the main window has really lost activation, which is what the immediate
        // draft write reacts to.
        QVERIFY(QTest::qWaitForWindowActive(&other));
        other.close();
        m_shell->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_shell->window()));
    }

    // The program ends with the window as it is and starts again in the
    // same run directory; its first activation opens the knowledge base.
    void restart() {
        // m_window is dropped before the shell ends the window it drives, and showWindow then
        // starts a new one in the same run directory.
        m_window.reset();
        m_shell->endWindow();
        showWindow();
    }

private slots:
    // 笔记.db: 目录甲 ⊃ 文档乙 (its body with CRLF line breaks); open, and
    // named in Setting.ini for the next start.
    void init() {
        startRun(u"笔记.db"_s);
        m_directoryA = m_file->addDirectory(0, u"目录甲"_s);
        m_documentB = m_file->addDocument(m_directoryA, u"文档乙"_s, u"乙的摘要"_s, m_bodyB);
        showWindow();
        // Only the first window is opened explicitly; after restart, the knowledge base is opened
        // by the window's first activation.
        m_window->openKnowledgeBase(m_file->path());
    }

    // Typing writes a draft a moment later with everything needed to go on;
    // the start of a session alone writes none.
    void typingWritesADraft() {
        // Starts an AddDocument session below 目录甲 through the tree's context menu.
        m_window->clickItem(u"目录甲"_s, Qt::RightButton);
        m_window->chooseFromContextMenu(m_window->menus().contextMenu.addDocument);
        QVERIFY(editing());
        typeInto(controls().nameBox, u"新文档"_s);
        typeInto(controls().keyBox, u"新的摘要"_s);
        typeInto(controls().codeBox, u"第一行"_s);
        // Return in the code box becomes <br/> plus a line break in the body; this new document
        // has no earlier body, so the recorded break is \n, unlike the CRLF of 文档乙.
        QTest::keyClick(controls().codeBox, Qt::Key_Return);
        WindowDriver::typeText(controls().codeBox, u"第二行"_s);
        // Polls for up to ten seconds, because the draft comes a moment after typing rather than
        // with each key.
        QTRY_VERIFY_WITH_TIMEOUT(draftOnDisk().has_value(), 10000);

        const Draft draft = *draftOnDisk();
        QCOMPARE(draft.knowledgeBase, canonicalPathOf(m_file->path()));
        // In an AddDocument session the target is the parent directory: its ID and its time, with
        // parentText holding its name.
        const EditSnapshot expected{.mode = EditMode::AddDocument,
                                    .targetId = QString::number(m_directoryA),
                                    .targetTime = m_file->row(m_directoryA)->time,
                                    .parentText = u"目录甲"_s,
                                    .name = u"新文档"_s,
                                    .summary = u"新的摘要"_s,
                                    .body = u"第一行<br/>\n第二行"_s,
                                    .lineBreak = u"\n"_s};
        QVERIFY(draft.session == expected);
        // written is in UTC; under a minute old leaves room for a slow run.
        QVERIFY(draft.written.secsTo(QDateTime::currentDateTimeUtc()) < 60);

        // A session whose texts are as they were at its start writes none.
        WindowDriver::click(controls().addButton);
        QVERIFY(!editing());
        QVERIFY(!QFile::exists(draftFile()));
        // Expands 目录甲 so that 文档乙 can be clicked.
        m_window->toggleItem(u"目录甲"_s);
        m_window->clickItem(u"文档乙"_s, Qt::RightButton);
        m_window->chooseFromContextMenu(m_window->menus().contextMenu.edit);
        QVERIFY(editing());
        // The texts still equal those loaded for editing, so focus loss must not write.
        loseFocus();
        QVERIFY(!QFile::exists(draftFile()));
    }

    // While the user goes on typing without a pause, the draft is written
    // all the same within a few seconds.
    void steadyTypingIsWrittenWithinSeconds() {
        m_window->menus().addDocument->trigger();
        WindowDriver::click(controls().codeBox);
        QString typed;
        // At most 60 keys, 200 ms apart (about 12 seconds), stopping as soon as a draft appears;
        // the typing never pauses, so the loop only ends early if a write happens while typing
        // goes on.
        for (int key = 0; key < 60 && !QFile::exists(draftFile()); ++key) {
            WindowDriver::typeText(controls().codeBox, u"字"_s);
            typed += u"字"_s;
            QTest::qWait(200);
        }
        QVERIFY(QFile::exists(draftFile()));
        // The draft may lag behind the last keys, so it must be a nonempty prefix of what was
        // typed rather than all of it.
        QVERIFY(typed.startsWith(draftOnDisk()->session.body));
        QVERIFY(!draftOnDisk()->session.body.isEmpty());
    }

    // Losing the focus writes at once; with nothing changed since, it writes
    // nothing again.
    void focusLossWritesAtOnce() {
        // An AddDirectory session at the top level.
        m_window->menus().addDirectory->trigger();
        typeInto(controls().nameBox, u"新目录"_s);
        loseFocus();
        // No polling here: the write on focus loss must be done by the time loseFocus returns.
        QVERIFY(draftOnDisk());
        QCOMPARE(draftOnDisk()->session.name, u"新目录"_s);
        QCOMPARE(draftOnDisk()->session.mode, EditMode::AddDirectory);

        // Removing the file by hand shows whether the next focus loss writes again; with no change
        // since the last write, it must not.
        QVERIFY(QFile::remove(draftFile()));
        loseFocus();
        QVERIFY(!QFile::exists(draftFile()));
        // After a real change, the next focus loss writes the whole name, the old text followed by
        // the new.
        typeInto(controls().nameBox, u"二"_s);
        loseFocus();
        QCOMPARE(draftOnDisk()->session.name, u"新目录二"_s);
    }

    // A successful save and a confirmed 返回 remove the draft; a declined
    // 返回 and a save that fails keep it.
    void sessionEndsRemoveTheDraft_data() {
        // ending chooses how the session ends; kept says whether the session and the draft both
        // survive it.
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("kept");
        QTest::newRow("saved") << u"save"_s << false;
        QTest::newRow("back, confirmed") << u"back yes"_s << false;
        QTest::newRow("back, declined") << u"back no"_s << true;
        QTest::newRow("save refused for the empty name") << u"save unnamed"_s << true;
    }
    void sessionEndsRemoveTheDraft() {
        QFETCH(QString, ending);
        QFETCH(bool, kept);
        m_window->menus().addDocument->trigger();
        // In the refused case the name stays empty, so the add button turns the save down.
        if (ending != u"save unnamed")
            typeInto(controls().nameBox, u"名称"_s);
        // The summary is typed in every case, so each session differs from its start and writes a
        // draft.
        typeInto(controls().keyBox, u"摘要"_s);
        loseFocus();
        QVERIFY(QFile::exists(draftFile()));
        if (ending.startsWith(u"back")) {
            // The answer is queued before the click because the back button asks for confirmation.
            m_shell->prompts().answerYesNo(ending == u"back yes");
            WindowDriver::click(controls().backButton);
        } else {
            WindowDriver::click(controls().addButton);
        }
        // The session and the draft file go together: either both remain or neither does.
        QCOMPARE(editing(), kept);
        QCOMPARE(QFile::exists(draftFile()), kept);
        // With no session running, nothing is written.
        loseFocus();
        QCOMPARE(QFile::exists(draftFile()), kept);
    }

    // At the next start the draft is offered; Yes resumes the session as it
    // was, and the save stores exactly the texts of the draft.
    void nextStartResumesTheDraft_data() {
        QTest::addColumn<QString>("start");
        QTest::newRow("adding below a directory") << u"add below"_s;
        QTest::newRow("adding a directory at the top level") << u"add directory"_s;
        QTest::newRow("modifying, CRLF body") << u"modify"_s;
    }
    // Each row starts a different kind of session, appends the same texts, saves a draft,
    // restarts, accepts the offer and saves, then checks the stored row against the draft.
    void nextStartResumesTheDraft() {
        QFETCH(QString, start);
        if (start == u"add below") {
            m_window->clickItem(u"目录甲"_s, Qt::RightButton);
            m_window->chooseFromContextMenu(m_window->menus().contextMenu.addDocument);
        } else if (start == u"add directory") {
            m_window->menus().addDirectory->trigger();
        } else {
            m_window->toggleItem(u"目录甲"_s);
            m_window->clickItem(u"文档乙"_s, Qt::RightButton);
            m_window->chooseFromContextMenu(m_window->menus().contextMenu.edit);
        }
        typeInto(controls().nameBox, u"（草稿）"_s);
        typeInto(controls().keyBox, u"【摘要】"_s);
        WindowDriver::click(controls().codeBox);
        // Ctrl+End puts the caret after any existing body, so in the modify case the new line
        // follows 文档乙's body.
        QTest::keyClick(controls().codeBox, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(controls().codeBox, Qt::Key_Return);
        WindowDriver::typeText(controls().codeBox, u"补充"_s);
        // Return becomes <br/> followed by the session's line break: CRLF for 文档乙, whose body uses
        // it, and \n for the new items, which start empty.
        const QString body = start == u"modify" ? m_bodyB + u"<br/>\r\n补充"_s : u"<br/>\n补充"_s;
        // value_or gives a default Draft while no file exists, so the comparison just fails and is
        // retried until the timeout.
        QTRY_COMPARE_WITH_TIMEOUT(draftOnDisk().value_or(Draft()).session.body, body, 10000);
        const EditSnapshot drafted = draftOnDisk()->session;
        QCOMPARE(drafted.name, controls().nameBox->text());
        QCOMPARE(drafted.summary, controls().keyBox->text());
        // The caption, parent text and IDs are taken before the restart so the resumed session can
        // be compared with the original.
        const QString caption = controls().addButton->text();
        const QString parentText = controls().parentBox->text();
        const QList<int> idsBefore = m_file->ids();

        // Queues Yes for the offer asked during restart.
        m_shell->prompts().answerYesNo(true);
        restart();
        QCOMPARE(m_shell->prompts().asked().last(), offer);
        QVERIFY(editing());
        QCOMPARE(controls().nameBox->text(), drafted.name);
        QCOMPARE(controls().keyBox->text(), drafted.summary);
        QCOMPARE(controls().parentBox->text(), parentText);
        QCOMPARE(controls().addButton->text(), caption);
        WindowDriver::click(controls().addButton);
        QVERIFY(!editing());
        QVERIFY(!QFile::exists(draftFile()));

        // For an added item, ids() is taken to start with the highest ID, so the new row is its
        // first entry; a modified document keeps its own ID.
        const int id = start == u"modify" ? m_documentB : m_file->ids().first();
        const auto row = m_file->row(id);
        QVERIFY(row);
        QCOMPARE(row->title, drafted.name);
        QCOMPARE(row->summary, drafted.summary);
        QCOMPARE(row->body, body);
        if (start == u"modify") {
            QCOMPARE(m_file->ids(), idsBefore);
            QCOMPARE(row->title, u"文档乙（草稿）"_s);
        } else {
            QCOMPARE(id, idsBefore.first() + 1);
            QCOMPARE(row->parentId, start == u"add below" ? QString::number(m_directoryA) : u"0"_s);
            // 1 for the document added below 目录甲 and 0 for the top-level directory, matching the
            // two kinds of session.
            QCOMPARE(row->type, start == u"add below" ? 1 : 0);
        }
    }

    // No discards the draft: it is not offered again.
    void noDiscardsTheDraft() {
        // An empty result from writeDraft means it succeeded; the draft is planted directly
        // instead of being typed.
        QVERIFY(writeDraft(draftFile(), draftOf(modifyB())).isEmpty());
        m_shell->prompts().answerYesNo(false);
        restart();
        QCOMPARE(m_shell->prompts().asked().last(), offer);
        QVERIFY(!editing());
        QVERIFY(!QFile::exists(draftFile()));
        // Declining leaves 文档乙 as init stored it.
        QCOMPARE(m_file->row(m_documentB)->title, u"文档乙"_s);
        // Starts once more with the draft file gone, so the test ends after a start that has
        // nothing to offer.
        restart();
    }

    // A draft whose item (or parent) is gone by now, or whose ID was given to
    // another item since, is offered as a new item at the top level: it never
    // writes into another item nor below a missing parent.
    void goneTargetsAreOfferedAtTheTopLevel_data() {
        // mode and the target fields replace those of modifyB; caption and type are what the
        // resumed top-level session must show and store.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("targetId");
        QTest::addColumn<QString>("targetTime");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("type");
        // An ID that no item has, with no time.
        QTest::newRow("modified item deleted")
            << int(EditMode::Modify) << u"99"_s << QString() << u"添加文档"_s << 1;
        // The test replaces "B" with 文档乙's real ID; paired with a time other than its own, the
        // draft's target does not match the stored item.
        QTest::newRow("modified ID given to another item")
            << int(EditMode::Modify) << u"B"_s << u"2001年1月1日0时0分0秒"_s << u"添加文档"_s << 1;
        // An AddDirectory whose parent ID 99 does not exist.
        QTest::newRow("parent directory deleted")
            << int(EditMode::AddDirectory) << u"99"_s << QString() << u"添加目录"_s << 0;
    }
    void goneTargetsAreOfferedAtTheTopLevel() {
        QFETCH(int, mode);
        QFETCH(QString, targetId);
        QFETCH(QString, targetTime);
        QFETCH(QString, caption);
        QFETCH(int, type);
        EditSnapshot session = modifyB();
        session.mode = EditMode(mode);
        // Turns "B" into 文档乙's actual ID; other IDs are used as given.
        session.targetId = targetId == u"B" ? QString::number(m_documentB) : targetId;
        session.targetTime = targetTime;
        QVERIFY(writeDraft(draftFile(), draftOf(session)).isEmpty());
        const QList<int> idsBefore = m_file->ids();

        m_shell->prompts().answerYesNo(true);
        restart();
        QVERIFY(editing());
        // Resuming at the top level is announced in the status line, and the parent box is empty.
        QCOMPARE(m_window->message(), movedToTopLevel);
        QCOMPARE(controls().parentBox->text(), QString());
        QCOMPARE(controls().addButton->text(), caption);
        WindowDriver::click(controls().addButton);
        QVERIFY(!editing());
        // Exactly one new item, at the top level, with the draft's texts, while 文档乙 keeps its
        // title and body even when the draft named its ID.
        QCOMPARE(m_file->ids().size(), idsBefore.size() + 1);
        const auto added = m_file->row(m_file->ids().first());
        QCOMPARE(added->parentId, u"0"_s);
        QCOMPARE(added->type, type);
        QCOMPARE(added->title, session.name);
        QCOMPARE(added->body, session.body);
        QCOMPARE(m_file->row(m_documentB)->title, u"文档乙"_s);
        QCOMPARE(m_file->row(m_documentB)->body, m_bodyB);
    }

    // A draft file that is damaged, truncated, of another kind, version or
    // knowledge base, or too large is not offered and changes nothing: it is
    // moved aside whole, with a message.
    void unusableDraftsAreMovedAside_data() {
        // key names the draft field to change and value is its replacement (an undefined or null
        // value removes the field); when key is empty, bytes is the whole file; the keys
        // "truncated" and "huge" are handled separately.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QByteArray>("bytes");
        const QJsonValue none;
        QTest::newRow("empty") << QString() << none << QByteArray();
        // The length is given explicitly so the bytes after the embedded zero byte are kept.
        QTest::newRow("not JSON") << QString() << none << QByteArray("草稿\0\xff\xfe", 8);
        QTest::newRow("an array") << QString() << none << QByteArray("[1,2]");
        QTest::newRow("truncated") << u"truncated"_s << none << QByteArray();
        QTest::newRow("other format") << u"format"_s << QJsonValue(u"other"_s) << QByteArray();
        QTest::newRow("later version") << u"version"_s << QJsonValue(2) << QByteArray();
        QTest::newRow("other knowledge base")
            << u"knowledgeBase"_s << QJsonValue(u"/elsewhere/笔记.db"_s) << QByteArray();
        QTest::newRow("mode 0") << u"mode"_s << QJsonValue(0) << QByteArray();
        QTest::newRow("mode 4") << u"mode"_s << QJsonValue(4) << QByteArray();
        QTest::newRow("ID with a statement")
            << u"targetId"_s << QJsonValue(u"1 or 1=1"_s) << QByteArray();
        QTest::newRow("ID with a leading zero")
            << u"targetId"_s << QJsonValue(u"02"_s) << QByteArray();
        QTest::newRow("ID as a number") << u"targetId"_s << QJsonValue(2) << QByteArray();
        // An undefined QJsonValue makes the test remove the field.
        QTest::newRow("body missing") << u"body"_s << QJsonValue() << QByteArray();
        QTest::newRow("body a number") << u"body"_s << QJsonValue(7) << QByteArray();
        QTest::newRow("odd line break") << u"lineBreak"_s << QJsonValue(u"<br>"_s) << QByteArray();
        QTest::newRow("time unreadable") << u"written"_s << QJsonValue(u"昨天"_s) << QByteArray();
        QTest::newRow("too large") << u"huge"_s << none << QByteArray();
    }
    void unusableDraftsAreMovedAside() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QByteArray, bytes);
        QByteArray contents = bytes;
        if (!key.isEmpty()) {
            // Starts from a valid encoded draft so that each row breaks exactly one thing.
            QJsonObject object = QJsonDocument::fromJson(encodeDraft(draftOf(modifyB()))).object();
            if (key == u"truncated") {
                contents = encodeDraft(draftOf(modifyB()));
                // Drops the last third of the encoded bytes.
                contents.chop(contents.size() / 3);
            } else if (key != u"huge") {
                if (value.isUndefined() || value.isNull())
                    object.remove(key);
                else
                    object.insert(key, value);
                contents = QJsonDocument(object).toJson();
            }
        }
        // The draft's folder may not exist yet, since no session has run in this test.
        QVERIFY(QDir().mkpath(QFileInfo(draftFile()).absolutePath()));
        writeBytes(draftFile(), contents);
        if (key == u"huge") {
            QFile file(draftFile());
            // Grows the file to one byte past maximumDraftSize; resize pads it, which is why its
            // content is not compared later.
            QVERIFY(file.resize(maximumDraftSize + 1));
        }
        // Recorded so the check after the restart can show the file was moved whole.
        const qint64 size = QFileInfo(draftFile()).size();
        const QList<int> idsBefore = m_file->ids();

        // No answer is queued, because an unusable draft must not be offered.
        restart();
        QVERIFY(!editing());
        const QString aside = draftFile() + u".unusable"_s;
        QCOMPARE(m_window->message(), u"上次未保存的编辑内容无法读取，已另存为 "_s + aside);
        QVERIFY(!QFile::exists(draftFile()));
        // The same size proves the file was moved aside whole rather than rewritten.
        QCOMPARE(QFileInfo(aside).size(), size);
        if (key != u"huge")
            QCOMPARE(contentsOf(aside), contents);
        QCOMPARE(m_file->ids(), idsBefore);
        QCOMPARE(m_file->row(m_documentB)->body, m_bodyB);
    }

    // A process killed while the user types leaves a draft that the next
    // start offers and resumes.
    void killedProcessLeavesADraft() {
        // Ends the test's own window before a separate process runs in the same run directory.
        m_window.reset();
        m_shell->endWindow();
        const QString name = u"没来得及保存"_s;
        const QString summary = u"被杀掉之前"_s;
        const QString body = u"<p>打到一半</p>"_s;
        QProcess worker;
        worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // LANJIAN_APP_WORKER is a path fixed at build time; the worker gets the run directory and
        // the three texts and reports on stdout once its draft is written.
        worker.start(QStringLiteral(LANJIAN_APP_WORKER),
                     {m_shell->runDirectory(), name, summary, body});
        QVERIFY(worker.waitForStarted());
        QByteArray said;
        // Reads until the marker appears or the worker stops; each wait is up to a minute.
        while (!said.contains("draft written") && worker.state() == QProcess::Running)
            if (worker.waitForReadyRead(60000))
                said += worker.readAllStandardOutput();
        QVERIFY2(said.contains("draft written"), said.constData());
        // kill gives the worker no chance to clean up, and CrashExit confirms it, so the draft can
        // only have been on disk already.
        worker.kill();
        QVERIFY(worker.waitForFinished());
        QCOMPARE(worker.exitStatus(), QProcess::CrashExit);

        m_shell->prompts().answerYesNo(true);
        showWindow();
        QCOMPARE(m_shell->prompts().asked().last(), offer);
        QVERIFY(editing());
        WindowDriver::click(controls().addButton);
        QCOMPARE(m_window->message(), u"文档已成功添加"_s);
        const auto row = m_file->row(m_file->ids().first());
        // The resumed draft saves as a top-level document with exactly the texts given to the
        // worker.
        QCOMPARE(row->parentId, u"0"_s);
        QCOMPARE(row->title, name);
        QCOMPARE(row->summary, summary);
        QCOMPARE(row->body, body);
    }
};

QTEST_MAIN(DraftsTest)
#include "tst_drafts.moc"
