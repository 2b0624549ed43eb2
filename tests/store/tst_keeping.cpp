/*
 * Tests that a knowledge base keeps deleted items in a trash and the earlier texts of modified
 * items as versions, and that KeptChanges lists, restores and purges them. Each test gets a fresh
 * TestKnowledgeBase from init: directory 1 holding documents 2 and 3, plus top-level document 4.
 * cleanup drops it again. Changes go through the application's connection, via execute with
 * statement builders, modifyItem, addDocument and addDirectory. Checks read the file through a
 * separate RawConnection, so they see raw NKTB rows with their lanjian_row order. Restores are
 * judged by comparing those rows before and after.
 */
#include "store/ItemRecords.h"
#include "store/Keeping.h"
#include "store/Statements.h"
#include "support/RawConnection.h"
#include "support/StoreFiles.h"
#include "tests/support/TestKnowledgeBases.h"

#include <QDateTime>
#include <QTest>

// The trash and the versions that a knowledge base keeps of deletions and
// modifications, on real files.
class KeepingTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void deletedDocumentComesBackExactly();
    void deletedDirectoryComesBackWithItsDocuments();
    void restoreGivesNewIdsWhereTakenAndKeepsDocumentsWithDirectory();
    void restoreUnderTopLevelWhenFormerParentIsGone_data();
    void restoreUnderTopLevelWhenFormerParentIsGone();
    void modificationKeepsEarlierTexts();
    void unchangedSaveKeepsNothing();
    void versionsAreBoundedPerItem();
    void versionsTravelWithTheItemAndNeverAttachToAReusedId();
    void purgeRemovesDeletionWithItsVersions();
    void purgeBeforeRemovesOnlyOlderDeletions();
    void keptTablesAreOutOfReachOfStatements();
    void fileWithForeignTriggersKeepsNothing();

private:
    // Only valid between init and cleanup, since m_base is reset after each test.
    DatabaseConnection& connection() { return m_base->database().connection; }
    bool deleteDirectory(const QString& id);
    // Every stored row, every column quoted with its type, in insertion order.
    QStringList storedRows();
    // Returns the time of the single kept deletion, which is also the key restore and purge take,
    // or -1 when there are none or several.
    qint64 onlyDeletion();

    // Rebuilt in init and reset in cleanup, so no test sees another's trash or versions.
    std::unique_ptr<TestKnowledgeBase> m_base;
};

void KeepingTest::init() {
    m_base = std::make_unique<TestKnowledgeBase>();
    // QVERIFY returns from init on failure, so no rows are added to a base that is not ready.
    QVERIFY(m_base->isReady());
    // Texts with quotes, line breaks and CJK; a directory's NRemark is NULL,
    // a document's the empty text.
    QVERIFY(m_base->addDirectory(1, 0, QStringLiteral("目录 '一'"), QStringLiteral("<p>目录</p>")));
    QVERIFY(m_base->addDocument(2, 1, QStringLiteral("文档 二"),
                                QStringLiteral("<p>正文 'a'\r\n第二行</p>")));
    QVERIFY(m_base->addDocument(3, 1, QStringLiteral("文档 三"), QString()));
    QVERIFY(m_base->addDocument(4, 0, QStringLiteral("顶层 文档"), QStringLiteral("x")));
}

void KeepingTest::cleanup() {
    m_base.reset();
}

// Removes the children first and then the directory inside one transaction; the tests expect this
// to be kept as a single deletion.
bool KeepingTest::deleteDirectory(const QString& id) {
    return connection().runInTransaction([&] {
        return connection().execute(deleteChildren(id)) && connection().execute(deleteItem(id));
    });
}

QStringList KeepingTest::storedRows() {
    // quote() keeps NULL and the empty text apart (NULL versus ''), so comparing rows also checks
    // that a restore brings back which of the two a field held.
    RawConnection raw(m_base->path());
    return raw.column("SELECT lanjian_row || '|' || quote(ID) || '|' || quote(NFID) || '|' || "
                      "quote(NTitle) || '|' || quote(NKey) || '|' || quote(NText) || '|' || "
                      "quote(NRemark) || '|' || quote(NTime) || '|' || quote(NType) FROM NKTB "
                      "ORDER BY lanjian_row");
}

qint64 KeepingTest::onlyDeletion() {
    const QList<Deletion> deletions = KeptChanges(connection()).deletions();
    return deletions.size() == 1 ? deletions.first().time : -1;
}

void KeepingTest::deletedDocumentComesBackExactly() {
    const QStringList before = storedRows();
    // Only document 2 goes, so exactly one row disappears.
    QVERIFY(connection().execute(deleteItem(QStringLiteral("2"))));
    QCOMPARE(storedRows().size(), before.size() - 1);

    const QList<Deletion> deletions = KeptChanges(connection()).deletions();
    QCOMPARE(deletions.size(), 1);
    QCOMPARE(deletions[0].title, QStringLiteral("文档 二"));
    QCOMPARE(deletions[0].formerParentId, QStringLiteral("1"));
    QCOMPARE(deletions[0].formerParentName, QStringLiteral("目录 '一'"));
    QCOMPARE(deletions[0].documents, 1);
    // The deletion time is in milliseconds since the epoch and must lie within a minute of now.
    QVERIFY(qAbs(deletions[0].time - QDateTime::currentMSecsSinceEpoch()) < 60000);

    // Equal rows, lanjian_row included, mean the document came back with its old ID and in its old
    // place of insertion; the restored deletion then leaves the trash.
    QCOMPARE(KeptChanges(connection()).restore(deletions[0].time), QStringLiteral("2"));
    QCOMPARE(storedRows(), before);
    QVERIFY(KeptChanges(connection()).deletions().isEmpty());
}

void KeepingTest::deletedDirectoryComesBackWithItsDocuments() {
    const QStringList before = storedRows();
    QVERIFY(deleteDirectory(QStringLiteral("1")));
    // Directory 1 takes documents 2 and 3 with it, leaving only document 4.
    QCOMPARE(storedRows().size(), 1);

    // One deletion: the directory with the documents that went with it.
    const QList<Deletion> deletions = KeptChanges(connection()).deletions();
    QCOMPARE(deletions.size(), 1);
    QCOMPARE(deletions[0].title, QStringLiteral("目录 '一'"));
    QCOMPARE(deletions[0].formerParentId, QStringLiteral("0"));
    QCOMPARE(deletions[0].documents, 2);

    QCOMPARE(KeptChanges(connection()).restore(deletions[0].time), QStringLiteral("1"));
    QCOMPARE(storedRows(), before);
}

void KeepingTest::restoreGivesNewIdsWhereTakenAndKeepsDocumentsWithDirectory() {
    QVERIFY(m_base->addDirectory(5, 0, QStringLiteral("最高")));
    QVERIFY(m_base->addDocument(6, 5, QStringLiteral("最高之下")));
    const QStringList before = storedRows();
    QVERIFY(deleteDirectory(QStringLiteral("5")));
    // The highest ID is given again, and 5 is taken by another item.
    QVERIFY(addDocument(m_base->database(), QStringLiteral("0"), QStringLiteral("新"), {}, {}));
    QVERIFY(addDocument(m_base->database(), QStringLiteral("0"), QStringLiteral("新二"), {}, {}));

    // The two new documents took IDs 5 and 6, so neither kept ID is free.
    QCOMPARE(KeptChanges(connection()).restore(onlyDeletion()), QStringLiteral("7"));
    // The directory took 7 and the document 8, the next free IDs, under the
    // directory's new ID; every other field is as it was, and the rows are
    // back in their places of insertion.
    const QStringList after = storedRows();
    QCOMPARE(after.size(), 8);
    // Rows 0 to 3 are items 1 to 4, untouched; rows 4 and 5 of before are directory 5 and document
    // 6.
    QCOMPARE(after.mid(0, 4), before.mid(0, 4));
    QString directory = before[4];
    QString document = before[5];
    // ID is an integer and prints unquoted, NFID is text and prints quoted, so "|6|'5'|" is
    // document 6 under 5 and becomes "|8|'7'|".
    directory.replace(QStringLiteral("|5|"), QStringLiteral("|7|"));
    document.replace(QStringLiteral("|6|'5'|"), QStringLiteral("|8|'7'|"));
    // The restored rows sit before the two new documents, in their earlier places of insertion.
    QCOMPARE(after.mid(4, 2), (QStringList{directory, document}));
}

void KeepingTest::restoreUnderTopLevelWhenFormerParentIsGone_data() {
    QTest::addColumn<bool>("idReused");
    QTest::newRow("parent deleted") << false;
    QTest::newRow("its ID given to a new directory") << true;
}

void KeepingTest::restoreUnderTopLevelWhenFormerParentIsGone() {
    QFETCH(bool, idReused);
    QVERIFY(m_base->addDirectory(5, 0, QStringLiteral("旧目录")));
    QVERIFY(m_base->addDocument(6, 5, QStringLiteral("旧文档")));
    // Deleting the document alone first makes it a deletion of its own, separate from the later
    // directory deletion.
    QVERIFY(connection().execute(deleteItem(QStringLiteral("6"))));
    const qint64 documentDeletion = onlyDeletion();
    QVERIFY(deleteDirectory(QStringLiteral("5")));
    if (idReused)
        QVERIFY(addDirectory(m_base->database(), "0", "新目录", "", ""));
    const QList<Deletion> deletions = KeptChanges(connection()).deletions();
    // Deletions come newest first, so the document's earlier deletion is at index 1.
    QCOMPARE(deletions.size(), 2);
    QCOMPARE(deletions[1].time, documentDeletion);
    QCOMPARE(deletions[1].formerParentId, QStringLiteral("5"));
    // The name stays empty in both rows, even when a new directory now holds ID 5.
    QVERIFY(deletions[1].formerParentName.isEmpty());

    QCOMPARE(KeptChanges(connection()).restore(documentDeletion), QStringLiteral("6"));
    RawConnection raw(m_base->path());
    // NFID is stored as text, and "0" is the top level.
    QCOMPARE(raw.column("SELECT NFID FROM NKTB WHERE ID = 6"), QStringList{"0"});
}

void KeepingTest::modificationKeepsEarlierTexts() {
    DatabaseObjects& database = m_base->database();
    QVERIFY(modifyItem(database, "2", "名二", "摘要二", "<p>第二版</p>"));
    QVERIFY(modifyItem(database, "2", "名三", "摘要二", "<p>第三版</p>"));

    KeptChanges kept(connection());
    const QList<Version> versions = kept.versions("2");
    QCOMPARE(versions.size(), 2); // one per save, though a save runs three Updates
    QCOMPARE(versions[0].title, QStringLiteral("名二"));
    // Each version holds the texts from before a save, newest first: versions[0] is from before
    // the second save, versions[1] is the original.
    QCOMPARE(versions[1].title, QStringLiteral("文档 二"));
    // size counts the characters of the earlier text, as QString::size does.
    QCOMPARE(versions[1].size, QStringLiteral("<p>正文 'a'\r\n第二行</p>").size());
    QVERIFY(versions[0].time > versions[1].time);

    const std::optional<VersionTexts> first = kept.versionTexts("2", versions[1].time);
    QVERIFY(first);
    QCOMPARE(first->title, QStringLiteral("文档 二"));
    // The original key was stored empty and comes back as an empty QString.
    QCOMPARE(first->key, QString());
    QCOMPARE(first->text, QStringLiteral("<p>正文 'a'\r\n第二行</p>"));
    // A version is found by item and time together, so another item's ID at the same time finds
    // nothing.
    QVERIFY(!kept.versionTexts("3", versions[1].time));

    // Restoring a version is a modification like any other, itself kept.
    QVERIFY(modifyItem(database, "2", first->title, first->key, first->text));
    // The version saved here holds 名三, the text before this save, and is now the newest.
    QCOMPARE(kept.versions("2").size(), 3);
    QCOMPARE(kept.versions("2").first().title, QStringLiteral("名三"));
    QVERIFY(kept.versions("3").isEmpty());
}

void KeepingTest::unchangedSaveKeepsNothing() {
    // Title, key and text equal the stored ones, so no version is kept.
    QVERIFY(modifyItem(m_base->database(), "2", "文档 二", "", "<p>正文 'a'\r\n第二行</p>"));
    QVERIFY(KeptChanges(connection()).versions("2").isEmpty());
    // A move changes no text.
    QVERIFY(connection().execute(moveItem("2", "0")));
    QVERIFY(KeptChanges(connection()).versions("2").isEmpty());
}

void KeepingTest::versionsAreBoundedPerItem() {
    // Save k keeps the text from before it: save 1 keeps 顶层 文档 and save k keeps 版 k-1. That gives
    // 55 versions, of which the newest 50 stay, from 版 54 down to 版 5.
    const int saves = 55;
    for (int save = 1; save <= saves; ++save)
        QVERIFY(modifyItem(m_base->database(), "4", QStringLiteral("版 %1").arg(save), "", ""));
    const QList<Version> versions = KeptChanges(connection()).versions("4");
    QCOMPARE(versions.size(), 50);
    QCOMPARE(versions.first().title, QStringLiteral("版 %1").arg(saves - 1));
    QCOMPARE(versions.last().title, QStringLiteral("版 %1").arg(saves - 50));
}

void KeepingTest::versionsTravelWithTheItemAndNeverAttachToAReusedId() {
    QVERIFY(modifyItem(m_base->database(), "4", "新名", "", "y"));
    QVERIFY(connection().execute(deleteItem("4")));
    // Once the item is deleted, its versions are not listed under its old ID.
    QVERIFY(KeptChanges(connection()).versions("4").isEmpty());
    // The new document takes the freed ID 4 and still shows no versions.
    QVERIFY(addDocument(m_base->database(), "0", "占用 4", "", ""));
    QVERIFY(KeptChanges(connection()).versions("4").isEmpty());

    // ID 4 is taken, so the restored document gets 5, and its version follows it there.
    QCOMPARE(KeptChanges(connection()).restore(onlyDeletion()), QStringLiteral("5"));
    const QList<Version> versions = KeptChanges(connection()).versions("5");
    QCOMPARE(versions.size(), 1);
    QCOMPARE(versions[0].title, QStringLiteral("顶层 文档"));
    QVERIFY(KeptChanges(connection()).versions("4").isEmpty());
}

void KeepingTest::purgeRemovesDeletionWithItsVersions() {
    // Document 2 gets a version and is then deleted with its directory, so purging the deletion
    // must clear both kept tables.
    QVERIFY(modifyItem(m_base->database(), "2", "新名", "", ""));
    QVERIFY(deleteDirectory("1"));
    QVERIFY(KeptChanges(connection()).purge(onlyDeletion()));
    QVERIFY(KeptChanges(connection()).deletions().isEmpty());
    RawConnection raw(m_base->path());
    QCOMPARE(raw.column("SELECT count(*) FROM lanjian_trash"), QStringList{"0"});
    QCOMPARE(raw.column("SELECT count(*) FROM lanjian_versions"), QStringList{"0"});
}

void KeepingTest::purgeBeforeRemovesOnlyOlderDeletions() {
    QVERIFY(connection().execute(deleteItem("2")));
    const qint64 older = onlyDeletion();
    QVERIFY(connection().execute(deleteItem("3")));
    // Only deletions with a time below older + 1 go, which is the deletion of document 2.
    QVERIFY(KeptChanges(connection()).purgeBefore(older + 1));
    const QList<Deletion> left = KeptChanges(connection()).deletions();
    QCOMPARE(left.size(), 1);
    QCOMPARE(left[0].title, QStringLiteral("文档 三"));
    // Nothing older: nothing is written.
    const QByteArray bytes = fileBytes(m_base->path());
    QVERIFY(KeptChanges(connection()).purgeBefore(older + 1));
    QCOMPARE(fileBytes(m_base->path()), bytes);
}

void KeepingTest::keptTablesAreOutOfReachOfStatements() {
    QVERIFY(connection().execute(deleteItem("2")));
    // Statements through the application connection cannot reach the kept tables, so this delete
    // fails.
    QVERIFY(!connection().execute("Delete From lanjian_trash"));
    RecordSet& rows = m_base->database().primaryRecordSet;
    rows.open(searchItems("NTitle", "文档 "));
    QCOMPARE(rows.recordCount(), 1); // 文档 三 alone; the deleted one is found nowhere
}

void KeepingTest::fileWithForeignTriggersKeepsNothing() {
    {
        RawConnection raw(m_base->path());
        QVERIFY(raw.exec("CREATE TRIGGER other AFTER INSERT ON NKTB BEGIN SELECT 1; END"));
    }
    QVERIFY(connection().open(m_base->path(), QString()));
    // With a trigger it did not create on NKTB, the delete fails and nothing is kept.
    QVERIFY(!connection().execute(deleteItem("2")));
    QVERIFY(KeptChanges(connection()).deletions().isEmpty());
    QVERIFY(KeptChanges(connection()).versions("2").isEmpty());
}

// Runs the tests with a core application only, no GUI.
QTEST_GUILESS_MAIN(KeepingTest)
#include "tst_keeping.moc"
