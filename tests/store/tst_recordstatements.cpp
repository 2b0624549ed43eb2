/*
 * Tests the item statements and operations (next ID, adding documents and directories, modifying,
 * searching) against a real knowledge base file. init creates one file per test, named after the
 * running test function so tests never share data, and opens a connection on it; cleanup drops the
 * DatabaseObjects. The helpers read through the primary record set, while nextItemId is always
 * given the secondary one, so its look-up never disturbs rows being read.
 */
#include "store/DatabaseObjects.h"
#include "store/ItemRecords.h"
#include "store/Statements.h"
#include "support/StoreFiles.h"
#include "tests/support/TestKnowledgeBases.h"

#include <QTemporaryDir>
#include <QTest>

// The record statements and operations run on a real knowledge base file.
class RecordStatementsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void nextIdFollowsHighestId();
    void nextIdBeyondIntegerRangeFailsToInsert();
    void staleRowCounterGivesNoDuplicateId();
    void withoutConnectionNextIdIsOneAndAddFails();
    void quotedTextsRoundTrip();
    void remarkEmptyForDocumentsNullForDirectories();
    void writesToAbsentIdsSucceed();
    void modificationKeepsCreationTime();
    void modificationFailsWhenAnyPartFails();
    void searchMatchesJoinedColumns();

private:
    // Opens the search over the given column expression and collects NTitle from every row in
    // result order.
    QStringList searchTitles(const QString& columnExpression, const QString& searchText);
    // Gives "<n rows>" instead of a value when the ID does not match exactly one row, so a missing
    // or duplicated item shows up in the comparison.
    QString readColumn(const QString& id, const QString& column);

    // One directory serves the whole test object; per-test file names keep the tests apart.
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<DatabaseObjects> m_database;
};

void RecordStatementsTest::init() {
    QVERIFY(m_dir.isValid());
    // For example, the test nextIdFollowsHighestId gets "知识库 nextIdFollowsHighestId.db".
    const QString path = m_dir.filePath(
        QStringLiteral("知识库 %1.db").arg(QString::fromLatin1(QTest::currentTestFunction())));
    m_path = path;
    QVERIFY(createKnowledgeBaseFile(path));

    m_database = std::make_unique<DatabaseObjects>();
    QVERIFY(m_database->connection.open(path, QString()));
}

void RecordStatementsTest::cleanup() {
    m_database.reset();
}

QString RecordStatementsTest::readColumn(const QString& id, const QString& column) {
    RecordSet& rows = m_database->primaryRecordSet;
    rows.open(selectItemById(id));
    // A failed open reports -1, which appears as "<-1 rows>".
    if (rows.recordCount() != 1)
        return QStringLiteral("<%1 rows>").arg(rows.recordCount());
    return rows.readText(column);
}

QStringList RecordStatementsTest::searchTitles(const QString& columnExpression,
                                               const QString& searchText) {
    RecordSet& rows = m_database->primaryRecordSet;
    rows.open(searchItems(columnExpression, searchText));
    QStringList titles;
    // The count is read once before the loop, and moveNext steps through that many rows.
    const int count = rows.recordCount();
    for (int i = 0; i < count; ++i) {
        titles << rows.readText(QStringLiteral("NTitle"));
        rows.moveNext();
    }
    return titles;
}

// The next ID is the highest ID plus one, not the row count plus one: IDs 1, 7 and 2 give 8, not
// 4.
void RecordStatementsTest::nextIdFollowsHighestId() {
    DatabaseObjects& db = *m_database;
    QCOMPARE(nextItemId(db.secondaryRecordSet), QStringLiteral("1"));

    // Inserted out of order to show that the highest value counts, not the last inserted.
    for (const char* id : {"1", "7", "2"})
        QVERIFY(db.connection.execute(insertDocument(id, "0", "项", "", "", "t")));
    QCOMPARE(nextItemId(db.secondaryRecordSet), QStringLiteral("8"));

    QVERIFY(addDocument(db, "0", "第八", "", ""));
    QCOMPARE(readColumn("8", "NTitle"), QStringLiteral("第八"));
    QCOMPARE(nextItemId(db.secondaryRecordSet), QStringLiteral("9"));

    // The highest ID is given again once its item is gone; lower ones never are.
    QVERIFY(db.connection.execute(deleteItem("8")));
    QVERIFY(db.connection.execute(deleteItem("2")));
    QVERIFY(addDirectory(db, "0", "又一个第八", "", ""));
    QCOMPARE(readColumn("8", "NTitle"), QStringLiteral("又一个第八"));
    // A directory is stored with NType 0; a document gets 1.
    QCOMPARE(readColumn("8", "NType"), QStringLiteral("0"));
}

// The next ID is built as text one past 2147483647, beyond what the integer column holds, so both
// adds fail and only the first row remains.
void RecordStatementsTest::nextIdBeyondIntegerRangeFailsToInsert() {
    DatabaseObjects& db = *m_database;
    QVERIFY(db.connection.execute(insertDocument("2147483647", "0", "最后", "", "", "t")));
    QCOMPARE(nextItemId(db.secondaryRecordSet), QStringLiteral("2147483648"));

    QVERIFY(!addDocument(db, "0", "溢出", "", ""));
    // A failed statement leaves error text beginning "Description: ".
    QVERIFY(db.connection.errorText().startsWith(QStringLiteral("Description: ")));
    QVERIFY(!addDirectory(db, "0", "溢出", "", ""));
    RecordSet& rows = db.primaryRecordSet;
    rows.open(QStringLiteral("Select * From NKTB"));
    QCOMPARE(rows.recordCount(), 1);
}

// Earlier versions kept each table's row count in lanjian_tables, updated by
// triggers; a file may carry that counter wrong. IDs and counts come from the
// rows all the same, so a new item never takes the ID of one that exists.
void RecordStatementsTest::staleRowCounterGivesNoDuplicateId() {
    DatabaseObjects& db = *m_database;
    QVERIFY(addDirectory(db, "0", "目录", "", ""));
    QVERIFY(addDocument(db, "1", "文档", "", "<p>正文</p>"));
    db.connection.close();
    // The connection is closed so the file can be rewritten; the old counter is then set to 0
    // while two rows exist.
    QVERIFY(giveOldRowCounter(m_path, 0));

    QVERIFY(db.connection.open(m_path, QString()));
    RecordSet& rows = db.primaryRecordSet;
    rows.open(QStringLiteral("Select * From NKTB"));
    QCOMPARE(rows.recordCount(), 2);
    // 3 comes from the rows themselves, not from the stale counter.
    QCOMPARE(nextItemId(db.secondaryRecordSet), QStringLiteral("3"));
    QVERIFY(addDocument(db, "0", "新文档", "", ""));
    QCOMPARE(readColumn("3", "NTitle"), QStringLiteral("新文档"));
    // Deleting the new item brings the count back to 2, with both earlier items intact.
    QVERIFY(db.connection.execute(deleteItem("3")));
    QCOMPARE(readColumn("1", "NTitle"), QStringLiteral("目录"));
    QCOMPARE(readColumn("2", "NText"), QStringLiteral("<p>正文</p>"));
    rows.open(QStringLiteral("Select * From NKTB"));
    QCOMPARE(rows.recordCount(), 2);
}

void RecordStatementsTest::withoutConnectionNextIdIsOneAndAddFails() {
    // A DatabaseObjects never connected gives "1" as the next ID, and both add and modify fail.
    DatabaseObjects unconnected;
    QCOMPARE(nextItemId(unconnected.secondaryRecordSet), QStringLiteral("1"));
    QVERIFY(!addDocument(unconnected, "0", "名", "", ""));
    QVERIFY(!modifyItem(unconnected, "1", "名", "", ""));

    // A failed look-up on an open file (the table is gone) also gives "1".
    QVERIFY(m_database->connection.execute(insertDocument("5", "0", "项", "", "", "t")));
    RecordSet& rows = m_database->secondaryRecordSet;
    rows.open(QStringLiteral("Select ID From NoSuchTable Order By ID DESC"));
    // A failed open reports -1 rows.
    QCOMPARE(rows.recordCount(), -1);
    // nextItemId runs its own look-up, so the earlier failed open on the same record set does not
    // affect it: ID 5 gives 6.
    QCOMPARE(nextItemId(m_database->secondaryRecordSet), QStringLiteral("6"));
}

// Single and doubled quotes, like wildcards, a backslash, CRLF and a double quote are all stored
// and read back verbatim, by add and by modify alike.
void RecordStatementsTest::quotedTextsRoundTrip() {
    DatabaseObjects& db = *m_database;
    const QString name = QStringLiteral("O'Neil 的 '笔记'");
    // A text of two quotes must come back as two, not collapse to one.
    const QString summary = QStringLiteral("''");
    const QString body = QStringLiteral("<a href='x.html'>it''s</a>\r\n% _ \\ \"");
    QVERIFY(addDocument(db, "0", name, summary, body));
    QCOMPARE(readColumn("1", "NTitle"), name);
    QCOMPARE(readColumn("1", "NKey"), summary);
    QCOMPARE(readColumn("1", "NText"), body);

    const QString newName = QStringLiteral("'");
    const QString newBody = QStringLiteral("a'b''c'''");
    QVERIFY(modifyItem(db, "1", newName, name, newBody));
    QCOMPARE(readColumn("1", "NTitle"), newName);
    QCOMPARE(readColumn("1", "NKey"), name);
    QCOMPARE(readColumn("1", "NText"), newBody);
}

// Documents get an empty NRemark and directories a NULL one; the first add, a document, has NType
// 1.
void RecordStatementsTest::remarkEmptyForDocumentsNullForDirectories() {
    DatabaseObjects& db = *m_database;
    QVERIFY(addDocument(db, "0", "文档", "", ""));
    QVERIFY(addDirectory(db, "0", "目录", "", ""));
    QCOMPARE(readColumn("1", "NType"), QStringLiteral("1"));

    RecordSet& rows = db.primaryRecordSet;
    rows.open(QStringLiteral("Select ID From NKTB Where NRemark Is Null"));
    QCOMPARE(rows.recordCount(), 1);
    QCOMPARE(rows.readInteger("ID"), 2);
    rows.open(QStringLiteral("Select ID From NKTB Where NRemark = ''"));
    QCOMPARE(rows.recordCount(), 1);
    QCOMPARE(rows.readInteger("ID"), 1);
}

// Updates, moves and deletes on an ID that does not exist succeed without touching other rows, and
// so does a whole modification.
void RecordStatementsTest::writesToAbsentIdsSucceed() {
    DatabaseConnection& connection = m_database->connection;
    QVERIFY(addDocument(*m_database, "0", "留下", "", ""));
    for (const QString& statement :
         {updateTitle("99", "x"), updateKey("99", "x"), updateText("99", "x"), moveItem("99", "1"),
          deleteChildren("99"), deleteItem("99")})
        QVERIFY2(connection.execute(statement), qPrintable(statement));
    QVERIFY(modifyItem(*m_database, "99", "x", "y", "z"));
    QCOMPARE(readColumn("1", "NTitle"), QStringLiteral("留下"));
}

// Modifying replaces title, summary and body but keeps NTime from the insert.
void RecordStatementsTest::modificationKeepsCreationTime() {
    DatabaseObjects& db = *m_database;
    QVERIFY(
        db.connection.execute(insertDocument("3", "0", "旧", "旧摘要", "旧正文", "2012年3月5日")));
    QVERIFY(modifyItem(db, "3", "新", "新摘要", "新正文"));
    QCOMPARE(readColumn("3", "NTitle"), QStringLiteral("新"));
    QCOMPARE(readColumn("3", "NKey"), QStringLiteral("新摘要"));
    QCOMPARE(readColumn("3", "NText"), QStringLiteral("新正文"));
    QCOMPARE(readColumn("3", "NTime"), QStringLiteral("2012年3月5日"));

    // An add stamps the time of now, in the creation time form.
    const QString before = creationTimeText();
    QVERIFY(addDocument(db, "0", "新加", "", ""));
    const QString after = creationTimeText();
    // Item 4, since the highest existing ID is 3.
    const QString stamped = readColumn("4", "NTime");
    QVERIFY2(stamped == before || stamped == after, qPrintable(stamped));
}

void RecordStatementsTest::modificationFailsWhenAnyPartFails() {
    // A table whose names may hold at most three characters: writing a longer
    // name fails, and the modification must say so rather than report the
    // body's success.
    TestKnowledgeBase base(TestKnowledgeBase::Table::Missing);
    QVERIFY(base.isReady());
    DatabaseObjects& db = base.database();
    QVERIFY(db.connection.execute(
        "Create Table NKTB (ID int, NFID Memo, NTitle varchar(3), NKey Memo, NText Memo, "
        "NRemark Memo, NTime varchar(255), NType int)"));
    QVERIFY(db.connection.execute(insertDocument("1", "0", "旧", "旧摘要", "旧正文", "t")));

    // The new title has five characters, so its write fails while the others could succeed.
    QVERIFY(!modifyItem(db, "1", "太长的名字", "新摘要", "新正文"));
    QVERIFY(!db.connection.errorText().isEmpty());
    db.primaryRecordSet.open(selectItemById("1"));
    // Title and body keep their old values after the failed modification.
    QCOMPARE(db.primaryRecordSet.readText("NTitle"), QStringLiteral("旧"));
    QCOMPARE(db.primaryRecordSet.readText("NText"), QStringLiteral("旧正文"));
}

// The search joins the columns and matches case-insensitively across their boundaries. In the
// search text, % and _ act as wildcards: "a%g" spans Alpha to Gamma, and "_" stands for the one
// character in "文摘要正". An empty search matches every row whose join is not NULL, and a lone quote
// matches nothing without breaking the statement.
void RecordStatementsTest::searchMatchesJoinedColumns() {
    DatabaseObjects& db = *m_database;
    QVERIFY(db.connection.execute(insertDocument("1", "0", "Alpha", "beta", "Gamma", "t")));
    QVERIFY(db.connection.execute(insertDocument("2", "0", "中文", "摘要", "正文 50%", "t")));
    // A row whose NKey is NULL joins to NULL and matches nothing.
    QVERIFY(db.connection.execute(QStringLiteral(
        "Insert Into NKTB (ID,NFID,NTitle,NText,NType) Values (3,'0','Alpha','Gamma',1)")));

    const QString all = QStringLiteral("NTitle+NKey+NText");
    QCOMPARE(searchTitles(all, "habeta"), QStringList{"Alpha"}); // across NTitle and NKey
    QCOMPARE(searchTitles(all, "ALPHABETAGAMMA"), QStringList{"Alpha"});
    QCOMPARE(searchTitles(all, "要正"), QStringList{"中文"});
    QCOMPARE(searchTitles(all, "a%g"), QStringList{"Alpha"});
    QCOMPARE(searchTitles(all, "文摘_正"), QStringList{"中文"});
    QCOMPARE(searchTitles(all, "50%"), QStringList{"中文"});
    QCOMPARE(searchTitles(all, ""), QStringList({"Alpha", "中文"}));
    // Row 3 lacks an NKey, but its NTitle alone matches, so both Alpha rows appear.
    QCOMPARE(searchTitles(QStringLiteral("NTitle"), "alpha"), QStringList({"Alpha", "Alpha"}));
    QCOMPARE(searchTitles(QStringLiteral("NText"), "'"), QStringList{});
}

// Runs the test object without a GUI application.
QTEST_GUILESS_MAIN(RecordStatementsTest)
#include "tst_recordstatements.moc"
