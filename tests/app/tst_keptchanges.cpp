/*
 * Drives the real main window through the trash and version-history commands, and checks what the
 * knowledge base keeps after a catalogue deletion or a saved modification, and how it is brought
 * back. Each test starts from init, which opens a fresh 笔记.db holding one directory with one
 * document plus one top-level document, and stores their IDs in the fields. Scripted answers are
 * queued before a menu action fires, because the action consumes them while it runs. The recorded
 * questions then show what each dialog displayed. KeptChanges read over the live connection, and
 * raw rows read through m_file, confirm the stored effect, while RawConnection writes stand in for
 * another process changing the file.
 */
#include "app/EditingRefusal.h"
#include "interfaces/Refusals.h"
#include "store/ItemRecords.h"
#include "store/Keeping.h"
#include "tests/app/support/WindowTest.h"
#include "tests/store/support/RawConnection.h"

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using namespace Qt::StringLiterals;

// 编辑(&E) → 回收站... and 历史版本... on the real window: what the
// catalogue's 删除 and a save of a modification keep, and bringing it back.
class KeptChangesTest : public WindowTest {
    Q_OBJECT

    int m_directory = 0;
    // ID of 文档乙, the document inside 目录甲; it checks that a directory's children are restored with
    // it.
    int m_document = 0;
    // ID of 文档丙, which has no summary and is the item modified, purged and raced over.
    int m_topDocument = 0;

    ScriptedPrompts& prompts() { return m_shell->prompts(); }
    const MainWindowMenus& menus() { return m_window->menus(); }
    DatabaseObjects& database() { return m_shell->context().database(); }
    // Deletes the item through the context menu, confirmed.
    void deleteItem(const QString& item) {
        m_window->clickItem(item, Qt::RightButton);
        // The Yes answer must be queued before the menu choice, since the delete command asks for
        // confirmation while it runs.
        prompts().answerYesNo(true);
        m_window->chooseFromContextMenu(menus().contextMenu.deleteItem);
    }
    // 回收站... with the dialog answered, and then, when given, the
    // question of 彻底删除.
    void openTrash(std::optional<TrashChoice> choice, std::optional<bool> confirm = {}) {
        // Answers are queued in the order they are asked: the trash dialog first, then the purge
        // confirmation. A null choice is used just to look at the list.
        prompts().answerTrash(choice);
        if (confirm)
            prompts().answerYesNo(*confirm);
        menus().trash->trigger();
    }
    // Indexes last(), so at least one question must already have been recorded.
    QStringList lastShown() { return prompts().questions().last().shown; }

private slots:
    // 笔记.db:
    //   目录甲
    //     文档乙
    //   文档丙
    void init() {
        startRun(u"笔记.db"_s);
        m_directory = m_file->addDirectory(0, u"目录甲"_s, u"<p>甲</p>"_s);
        m_document = m_file->addDocument(m_directory, u"文档乙"_s, u"乙摘要"_s, u"<p>乙</p>"_s);
        m_topDocument = m_file->addDocument(0, u"文档丙"_s, QString(), u"<p>丙 第一版</p>"_s);
        showWindow();
        m_window->openKnowledgeBase(m_file->path());
    }

    // A directory deleted with its document comes back whole, under the
    // top level, and the catalogue shows it again.
    void deletedDirectoryComesBackThroughTheTrash() {
        // Rows are captured before deleting so the restored rows can be compared field by field.
        const auto directoryBefore = m_file->row(m_directory);
        const auto documentBefore = m_file->row(m_document);
        deleteItem(u"目录甲"_s);
        QVERIFY(!m_file->row(m_directory));
        QCOMPARE(m_window->childTexts(), QStringList{u"文档丙"_s});

        // Entry 0 is the only deletion, the directory, which took its document with it.
        openTrash(TrashChoice{TrashChoice::Action::Restore, 0});
        QCOMPARE(prompts().questions().last().kind, u"trash"_s);
        QCOMPARE(lastShown().size(), 1);
        // Only the two ends of the entry are pinned: title with its place, and the trailing part;
        // the middle is left free.
        QVERIFY2(lastShown()[0].startsWith(u"目录甲 顶层 "_s) && lastShown()[0].endsWith(u" 1"_s),
                 qPrintable(lastShown()[0]));
        QCOMPARE(m_window->message(), u"已从回收站恢复【目录甲】"_s);
        QCOMPARE(m_window->childTexts(), QStringList({u"目录甲"_s, u"文档丙"_s}));
        const auto directoryAfter = m_file->row(m_directory);
        const auto documentAfter = m_file->row(m_document);
        QVERIFY(directoryAfter && documentAfter);
        // The same checks run for the directory and its child, so the child keeps its parent ID
        // and both keep their original time rather than getting new ones.
        for (const auto& [before, after] : {std::pair{directoryBefore, directoryAfter},
                                            std::pair{documentBefore, documentAfter}}) {
            QCOMPARE(after->parentId, before->parentId);
            QCOMPARE(after->title, before->title);
            QCOMPARE(after->summary, before->summary);
            QCOMPARE(after->body, before->body);
            QCOMPARE(after->time, before->time);
            QCOMPARE(after->type, before->type);
        }

        // After the restore the trash dialog still opens but lists nothing.
        openTrash(std::nullopt);
        QVERIFY(lastShown().isEmpty());
    }

    // 彻底删除 asks first; only Yes removes the deletion for good.
    void purgeAsksFirst() {
        deleteItem(u"文档丙"_s);
        // Answering No leaves the deletion in place, which the count of 1 below confirms.
        openTrash(TrashChoice{TrashChoice::Action::Purge, 0}, false);
        QCOMPARE(lastShown(), QStringList({u"彻底删除后将无法恢复，确定要彻底删除【文档丙】吗？"_s,
                                           u"彻底删除"_s, u"question"_s}));
        QCOMPARE(KeptChanges(database().connection).deletions().size(), 1);

        // The same purge is asked again, this time answered Yes.
        openTrash(TrashChoice{TrashChoice::Action::Purge, 0}, true);
        QCOMPARE(m_window->message(), u"已彻底删除【文档丙】"_s);
        QVERIFY(KeptChanges(database().connection).deletions().isEmpty());
    }

    // Deletions older than the limit go when the knowledge base is opened.
    void oldDeletionsGoAtOpen() {
        deleteItem(u"文档丙"_s);
        deleteItem(u"目录甲"_s);
        // One day past the limit, e.g. trashDays + 1 days back from now, in milliseconds since the
        // epoch.
        const qint64 old =
            QDateTime::currentDateTime().addDays(-KeptChanges::trashDays - 1).toMSecsSinceEpoch();
        {
            // The raw connection is scoped so it closes before the window reopens the file.
            RawConnection raw(m_file->path());
            QVERIFY(raw.exec(QStringLiteral("UPDATE lanjian_trash SET deletion = %1 WHERE NTitle "
                                            "= '文档丙'")
                                 .arg(old)
                                 .toUtf8()));
        }
        // Reopening is what prunes, so only the back-dated 文档丙 goes and 目录甲 stays.
        m_window->openKnowledgeBase(m_file->path());
        const QList<Deletion> left = KeptChanges(database().connection).deletions();
        QCOMPARE(left.size(), 1);
        QCOMPARE(left[0].title, u"目录甲"_s);
    }

    // 恢复此版本 saves the chosen version as a new modification and shows
    // the item; that modification is itself a version.
    void versionRestoredAsANewModification() {
        const QString id = QString::number(m_topDocument);
        // The modification is saved directly through the database, so the first version of 文档丙
        // becomes its only kept version.
        QVERIFY(modifyItem(database(), id, u"文档丙 改"_s, u"新摘要"_s, u"<p>丙 第二版</p>"_s));
        m_window->clickItem(u"文档丙"_s);

        // Version 0 is that first version, the only one listed.
        prompts().answerVersion(0);
        menus().versions->trigger();
        QCOMPARE(prompts().questions().last().kind, u"version"_s);
        QCOMPARE(lastShown().size(), 1);
        QVERIFY2(lastShown()[0].endsWith(u" 文档丙 12 字"_s), qPrintable(lastShown()[0]));
        const auto row = m_file->row(m_topDocument);
        QCOMPARE(row->title, u"文档丙"_s);
        // The summary comes back empty because the first version was added with a null summary;
        // restoring brings back every field, not just the body.
        QCOMPARE(row->summary, QString());
        QCOMPARE(row->body, u"<p>丙 第一版</p>"_s);
        QCOMPARE(m_window->message(), u"已恢复此版本"_s);
        QCOMPARE(m_window->tempPageText(), u"<p>丙 第一版</p>"_s);
        QCOMPARE(m_window->childTexts(), QStringList({u"目录甲"_s, u"文档丙"_s}));

        // Two versions now: the original, and 文档丙 改, which the restore's own save kept and which
        // sits at index 0.
        const QList<Version> versions = KeptChanges(database().connection).versions(id);
        QCOMPARE(versions.size(), 2);
        QCOMPARE(versions[0].title, u"文档丙 改"_s);
    }

    // A modification whose item was deleted and whose ID another item took
    // meanwhile (here from outside, as another process could) is refused:
    // the other item is not written over.
    void modificationNeverWritesIntoAnItemThatTookItsId() {
        // Opening the item for editing captures the item that the later save will target.
        m_window->clickItem(u"文档丙"_s, Qt::RightButton);
        m_window->chooseFromContextMenu(menus().contextMenu.edit);
        QVERIFY(m_shell->window().isEditing());
        {
            // Another connection rewrites title and time under the same ID, so the row no longer
            // matches what the editor opened.
            RawConnection other(m_file->path());
            QVERIFY(other.exec(QStringLiteral("UPDATE NKTB SET NTitle = '别人的', NTime = "
                                              "'2001年1月1日' WHERE ID = %1")
                                   .arg(m_topDocument)
                                   .toUtf8()));
        }
        // Clicking addButton while editing submits the modification.
        WindowDriver::click(m_window->controls().addButton);
        QCOMPARE(m_window->message(), u"修改失败！要修改的条目已不存在"_s);
        // The window stays in editing mode, so the user's unsaved text is not lost.
        QVERIFY(m_shell->window().isEditing());
        QCOMPARE(m_file->row(m_topDocument)->title, u"别人的"_s);
    }

    // Each row names a state to set up and the message both commands must show in it.
    void refused_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        QTest::newRow("editing") << "editing" << QString::fromUtf8(editingRefusalMessage);
        QTest::newRow("no knowledge base") << "closed" << notConnectedRefusal;
        QTest::newRow("no item chosen") << "no item" << u"请先在目录中选择一个条目"_s;
        QTest::newRow("no versions") << "no versions" << u"【文档丙】还没有历史版本"_s;
    }
    // Nothing is asked or changed when refused.
    void refused() {
        QFETCH(QString, state);
        QFETCH(QString, message);
        if (state == "editing")
            m_window->controls().rightPages->setCurrentIndex(1);
        if (state == "closed")
            database().connection.close();
        // The count is taken before any command, so any dialog raised below would show up as a
        // difference.
        const qsizetype asked = prompts().questions().size();
        if (state == "no versions")
            m_window->clickItem(u"文档丙"_s);
        for (QAction* command : {menus().trash, menus().versions}) {
            // The trash needs no chosen item, so only the version command is tried in these two
            // states.
            if ((state == "no item" || state == "no versions") && command == menus().trash)
                continue;
            // The message part is cleared before each trigger so the compare sees this command's
            // message and not one left by the previous one.
            m_window->controls().statusParts[3]->clear();
            command->trigger();
            QCOMPARE(m_window->message(), message);
        }
        QCOMPARE(prompts().questions().size(), asked);
        if (state == "editing")
            m_window->controls().rightPages->setCurrentIndex(0);
    }
};

QTEST_MAIN(KeptChangesTest)
#include "tst_keptchanges.moc"
