/*
 * Tests the knowledge-base engine through DatabaseConnection and RecordSet: statement syntax and
 * types, null handling, Like matching, errors, locking, transactions and reading rows, on SQLite
 * files. Before each test, init creates a new file, opens it and creates the NKTB table. The
 * record set is bound to that connection, and cleanup releases the record set first, then the
 * connection. Shared helpers build Insert statements, run a batch in one transaction, read one
 * column across a result, and split error text into its SQLSTATE codes. Some tests bypass the
 * engine: RawConnection opens the same file directly, and the sql layer plans statements for
 * EXPLAIN QUERY PLAN, so they can inspect the file, its locks and the queries generated.
 */
#include "resources/EmptyDatabaseImage.h"
#include "store/DatabaseConnection.h"
#include "store/RecordSet.h"
#include "store/sql/Parser.h"
#include "store/sql/SqliteDatabase.h"
#include "store/sql/TableCatalogue.h"
#include "store/sql/Translator.h"
#include "tests/store/support/RawConnection.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestKnowledgeBases.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

// The NKTB table that init creates in every test, with CRLF line breaks as it appears in the
// statement. NTime varchar(255) is the only column with a length limit, which
// varcharRefusesLongerTexts and createItemTableGivesEmptyTable rely on.
const QString createItemTableText = QStringLiteral(
    "Create Table NKTB\r\n(\r\nID int,\r\nNFID Memo,\r\nNTitle Memo,\r\nNKey Memo,\r\nNText "
    "Memo,\r\nNRemark Memo,\r\nNTime varchar(255),\r\nNType int\r\n)");

// id is qint64 so that tests can pass 2147483648, one past the int range, and see the engine
// refuse it. The texts are pasted in without escaping, so a caller must double any single quote
// itself.
QString insertDocumentText(qint64 id, const QString& parent, const QString& title,
                           const QString& key = QString(), const QString& text = QString()) {
    // The row is a document: NType 1, NRemark written as an empty text, and a fixed NTime. The
    // multi-argument arg() fills %2 to %5 in one pass, so a title that itself contains "%3" is not
    // substituted again.
    return QStringLiteral("Insert Into NKTB (ID,NFID,NTitle,NKey,NText,NRemark,NTime,NType) "
                          "Values (%1,'%2','%3','%4','%5','','2012年3月5日9时7分2秒',1)")
        .arg(id)
        .arg(parent, title, key, text);
}

// A directory row: NType 0, and NRemark is left out of the column list so it stays NULL.
// nullAndEmptyReadAlikeButDiffer depends on this difference from insertDocumentText.
QString insertDirectoryText(int id, const QString& parent, const QString& title) {
    return QStringLiteral("Insert Into NKTB (ID,NFID,NTitle,NKey,NText,NTime,NType) Values "
                          "(%1,'%2','%3','','','2012年3月5日',0)")
        .arg(id)
        .arg(parent, title);
}

// The State of each error record in an errorText.
QStringList statesOf(const QString& errorText) {
    // One error record is a Description line, then a State line holding a five-character SQLSTATE,
    // a signed native code and a fixed Source, each ending in CRLF. Several records sit back to
    // back.
    static const QRegularExpression record(
        QStringLiteral("^Description: [^\r\n]+\r\nState: (\\w{5}), Native: -?\\d+, "
                       "Source: 岚笺知识库引擎\r\n"));
    QStringList states;
    qsizetype offset = 0;
    // Each match is anchored at the offset, so records must follow one another with nothing in
    // between. Empty text gives an empty list. Any leftover text gives a single "malformed:"
    // entry, which never equals an expected state list, so the comparison fails and prints the bad
    // text.
    while (offset < errorText.size()) {
        const QRegularExpressionMatch match =
            record.match(errorText, offset, QRegularExpression::NormalMatch,
                         QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch())
            return {QStringLiteral("malformed: ") + errorText.mid(offset)};
        states << match.captured(1);
        offset = match.capturedEnd();
    }
    return states;
}

} // namespace

// Every test function, and every data row of a data-driven one, gets its own database file in one
// temporary directory. Tests only see state that they create themselves.
class EngineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void createItemTableGivesEmptyTable();
    void recordStatementsRunAsWritten();
    void rowsComeInInsertionOrder();
    void orderByIsStable();
    void quotesAndSpecialTextsRoundTrip();
    void memoKeepsTextsThatLookLikeNumbers();
    void nullAndEmptyReadAlikeButDiffer();
    void plusAndAmpersandJoin_data();
    void plusAndAmpersandJoin();
    void likeMatches_data();
    void likeMatches();
    void integerColumnsHoldThirtyTwoBits();
    void varcharRefusesLongerTexts();
    void typeMismatchFails_data();
    void typeMismatchFails();
    void unknownNamesFail_data();
    void unknownNamesFail();
    void refusedStatementsChangeNothing_data();
    void refusedStatementsChangeNothing();
    void relatedStatementsAreAccepted();
    void openFails_data();
    void openFails();
    void openFailsWhileAnotherProcessLocks();
    void openTakesFileNamesLiterally();
    void withoutConnectionEverythingFails();
    void readingColumns();
    void resultOutlivingReopenReadsEmpty();
    void transactionsCommitAndRollBack();
    void lookUpsUseIndexes();
    void wholeTableSelectCountsExactly();
    void readingAheadReadsWhatRowByRowReads();
    void openResultHoldsNoLock();
    void fixedColumnsComeFirstInFile();
    void foreignSqliteFileOpens();
    void statementCountCountsFailuresToo();

private:
    // Helpers for the tests. readAll and titles return one entry per row, in the order the result
    // gives them.
    QString newKnowledgeBase(const QString& name);
    void insertSampleRows();
    void executeAll(const QStringList& statements);
    QStringList titles(const QString& select);
    QStringList readAll(const QString& select, const QString& column);

    // Lives as long as the test object. All files of the run go into it and are removed with it.
    QTemporaryDir m_dir;
    QString m_path;
    // Incremented in each init, so the rows of a data-driven test, which share a function name,
    // still get distinct file names.
    int m_fileCount = 0;
    std::unique_ptr<DatabaseConnection> m_connection;
    // Bound in init to m_connection through a raw pointer, which is why cleanup resets it before
    // the connection.
    std::unique_ptr<RecordSet> m_rows;
};

// Returns an empty string when the file cannot be written. Callers check isEmpty before using the
// path.
QString EngineTest::newKnowledgeBase(const QString& name) {
    const QString path = m_dir.filePath(name);
    return writeEmptyKnowledgeBaseFile(path) ? path : QString();
}

void EngineTest::initTestCase() {
    // Checked once before any test runs. openFails copies this fixture for its old.db row.
    requireFixtures({QStringLiteral("jet4/no-table.db")});
}

void EngineTest::init() {
    QVERIFY(m_dir.isValid());
    // The name has non-ASCII characters and spaces, so every test also opens a path that contains
    // them. The counter keeps repeated function names apart, e.g. the third file is "... 3.db".
    m_path = newKnowledgeBase(QStringLiteral("知识库 %1 %2.db")
                                  .arg(QString::fromLatin1(QTest::currentTestFunction()))
                                  .arg(++m_fileCount));
    QVERIFY(!m_path.isEmpty());
    m_connection = std::make_unique<DatabaseConnection>();
    m_rows = std::make_unique<RecordSet>();
    // The table is created only after the record set is bound, and any failure prints the engine's
    // error text.
    QVERIFY2(m_connection->open(m_path, QString()), qPrintable(m_connection->errorText()));
    m_rows->setConnection(m_connection.get());
    QVERIFY2(m_connection->execute(createItemTableText), qPrintable(m_connection->errorText()));
}

void EngineTest::cleanup() {
    m_rows.reset();
    m_connection.reset();
}

// Directory 1 at the top with documents 2 and 3 and directory 4 in it;
// document 5 at the top; document 6 in directory 4.
void EngineTest::insertSampleRows() {
    // NFID is a text column, so parent IDs are quoted strings. Rows 1 and 4 are directories with a
    // NULL NRemark; rows 2, 3, 5 and 6 are documents with an empty NRemark.
    const QString statements[] = {
        insertDirectoryText(1, "0", "目录甲"),
        insertDocumentText(2, "1", "文档乙", "摘要乙", "<p>正文乙</p>"),
        insertDocumentText(3, "1", "文档丙", "摘要丙", "<p>正文丙</p>"),
        insertDirectoryText(4, "1", "目录丁"),
        insertDocumentText(5, "0", "文档戊", "", ""),
        insertDocumentText(6, "4", "文档己", "摘要己", "正文己"),
    };
    executeAll(QStringList(std::begin(statements), std::end(statements)));
}

// One transaction for all, so that a test does not wait for a sync per row.
void EngineTest::executeAll(const QStringList& statements) {
    // std::all_of stops at the first statement that fails and returns false. The work then rolls
    // back as a whole, and the failing statement's error text is what QVERIFY2 prints.
    const bool done = m_connection->runInTransaction([&] {
        return std::all_of(statements.begin(), statements.end(), [this](const QString& statement) {
            return m_connection->execute(statement);
        });
    });
    QVERIFY2(done, qPrintable(m_connection->errorText()));
}

// A negative record count marks a failed open. It yields one "<failed>" entry so that comparing it
// with an expected list fails visibly. A column missing from the result reads as an empty string.
QStringList EngineTest::readAll(const QString& select, const QString& column) {
    m_rows->open(select);
    QStringList values;
    const int count = m_rows->recordCount();
    if (count < 0)
        return {QStringLiteral("<failed>")};
    for (int i = 0; i < count; ++i) {
        values << m_rows->readText(column);
        m_rows->moveNext();
    }
    return values;
}

QStringList EngineTest::titles(const QString& select) {
    return readAll(select, QStringLiteral("NTitle"));
}

// Right after init the table exists, is empty, and reading a column of an empty result gives an
// empty string.
void EngineTest::createItemTableGivesEmptyTable() {
    QCOMPARE(m_connection->errorText(), QString());
    m_rows->open(QStringLiteral("Select * From NKTB"));
    QCOMPARE(m_rows->recordCount(), 0);
    QCOMPARE(m_rows->readText(QStringLiteral("NTitle")), QString());

    QVERIFY(!m_connection->execute(createItemTableText));
    QCOMPARE(statesOf(m_connection->errorText()), QStringList{"42S01"});
    // A second Create with NKTB in lower case and different columns is still refused as an
    // existing table, so table names match without regard to case.
    QVERIFY(!m_connection->execute(QStringLiteral("create table nktb (X int)")));
    QCOMPARE(statesOf(m_connection->errorText()), QStringList{"42S01"});

    // The table survives a reopen with its types.
    QVERIFY(m_connection->open(m_path, QString()));
    // The reopen above replaced the connection's file with the same one. The 256-character NTime
    // below is refused, so the varchar(255) limit was kept through the reopen.
    QVERIFY(m_connection->execute(insertDocumentText(1, "0", "甲")));
    QVERIFY(!m_connection->execute(
        QStringLiteral("Insert Into NKTB (ID,NTime) Values (2,'%1')").arg(QString(256, u'x'))));
    QCOMPARE(statesOf(m_connection->errorText()), QStringList{"22001"});
}

void EngineTest::recordStatementsRunAsWritten() {
    // Runs the kinds of statements a knowledge base issues, exactly as written, against the six
    // sample rows.
    insertSampleRows();

    m_rows->open(QStringLiteral("Select * From NKTB Where ID=2"));
    QCOMPARE(m_rows->recordCount(), 1);
    QCOMPARE(m_rows->readText(QStringLiteral("NTitle")), QStringLiteral("文档乙"));
    QCOMPARE(m_rows->readText(QStringLiteral("NKey")), QStringLiteral("摘要乙"));
    QCOMPARE(m_rows->readText(QStringLiteral("NText")), QStringLiteral("<p>正文乙</p>"));
    QCOMPARE(m_rows->readText(QStringLiteral("NTime")), QStringLiteral("2012年3月5日9时7分2秒"));
    QCOMPARE(m_rows->readInteger(QStringLiteral("NType")), 1);
    // NFID was written as the text '1' and reads back as that text.
    QCOMPARE(m_rows->readText(QStringLiteral("NFID")), QStringLiteral("1"));

    // Results come in insertion order, not sorted: directory 1 was inserted before document 5.
    QCOMPARE(titles(QStringLiteral("Select * From NKTB Where NFID='0'")),
             (QStringList{"目录甲", "文档戊"}));
    QCOMPARE(titles(QStringLiteral("Select * From NKTB Where NFID='1'")),
             (QStringList{"文档乙", "文档丙", "目录丁"}));
    // The two conditions joined by And give the same row in either order.
    QCOMPARE(titles(QStringLiteral("Select * From NKTB Where NType=0 And NFID='1'")),
             QStringList{"目录丁"});
    QCOMPARE(titles(QStringLiteral("Select * From NKTB Where NFID='1' And NType=0")),
             QStringList{"目录丁"});
    // Only the first value is compared. 6 is the highest ID of the sample rows.
    QCOMPARE(readAll(QStringLiteral("Select ID From NKTB Order By ID DESC"), "ID").value(0),
             QStringLiteral("6"));
    // The search joins three columns with +. Rows 2, 3 and 6 have the searched word in NText. Row
    // 5 has an empty key and text, and the directories have neither.
    QCOMPARE(titles(QStringLiteral("SELECT * FROM NKTB WHERE NTitle+NKey+NText like '%正文%'")),
             (QStringList{"文档乙", "文档丙", "文档己"}));

    // Each Update changes one column of row 2. The NTime check after the Select shows that columns
    // not named in Set keep their values.
    QVERIFY(m_connection->execute(QStringLiteral("Update NKTB Set NTitle = '新名' Where ID = 2")));
    QVERIFY(m_connection->execute(QStringLiteral("Update NKTB Set NKey = '新摘要' Where ID = 2")));
    QVERIFY(m_connection->execute(QStringLiteral("Update NKTB Set NText = '新正文' Where ID = 2")));
    QVERIFY(m_connection->execute(QStringLiteral("Update NKTB Set NFID='0' Where ID=2")));
    m_rows->open(QStringLiteral("Select * From NKTB Where ID=2"));
    QCOMPARE(m_rows->readText(QStringLiteral("NTitle")) + m_rows->readText("NKey") +
                 m_rows->readText("NText") + m_rows->readText("NFID"),
             QStringLiteral("新名新摘要新正文0"));
    QCOMPARE(m_rows->readText(QStringLiteral("NTime")), QStringLiteral("2012年3月5日9时7分2秒"));

    // The child of directory 4 (row 6) is deleted first, then the directory itself, which leaves
    // rows 1, 2, 3 and 5.
    QVERIFY(m_connection->execute(QStringLiteral("Delete From NKTB Where NFID = '4'")));
    QVERIFY(m_connection->execute(QStringLiteral("Delete From NKTB Where ID = 4")));
    QCOMPARE(readAll(QStringLiteral("Select * From NKTB"), "ID"),
             (QStringList{"1", "2", "3", "5"}));

    // Writes that meet no row succeed, and say nothing.
    for (const char* statement :
         {"Update NKTB Set NTitle = 'x' Where ID = 99", "Update NKTB Set NFID='0' Where ID=99",
          "Delete From NKTB Where ID = 99", "Delete From NKTB Where NFID = '99'"}) {
        // A write whose Where matches no row still returns true and leaves the error text empty.
        QVERIFY2(m_connection->execute(QString::fromUtf8(statement)), statement);
        QCOMPARE(m_connection->errorText(), QString());
    }
}

void EngineTest::rowsComeInInsertionOrder() {
    // The inserted IDs are out of order. Updating row 7 keeps its place, deleting 9 removes it,
    // and the later row 4 goes last. So both results, with and without a Where, follow insertion
    // order, not ID.
    for (int id : {7, 3, 9, 1})
        QVERIFY(m_connection->execute(insertDocumentText(id, "0", QString::number(id))));
    QVERIFY(m_connection->execute(QStringLiteral("Update NKTB Set NTitle = 'x' Where ID = 7")));
    QVERIFY(m_connection->execute(QStringLiteral("Delete From NKTB Where ID = 9")));
    QVERIFY(m_connection->execute(insertDocumentText(4, "0", "4")));
    QCOMPARE(readAll(QStringLiteral("Select * From NKTB Where NFID='0'"), "ID"),
             (QStringList{"7", "3", "1", "4"}));
    QCOMPARE(readAll(QStringLiteral("Select * From NKTB"), "ID"),
             (QStringList{"7", "3", "1", "4"}));
}

void EngineTest::orderByIsStable() {
    // Titles alternate b, a, b, a, b, so Order By NTitle has ties inside each title.
    const std::pair<int, const char*> rows[] = {{1, "b"}, {2, "a"}, {3, "b"}, {4, "a"}, {5, "b"}};
    for (const auto& [id, title] : rows)
        QVERIFY(m_connection->execute(insertDocumentText(id, "0", QString::fromUtf8(title))));
    // Ties keep insertion order: the a rows 2 and 4 come first, then the b rows 1, 3 and 5. DESC
    // with a second key ID gives b rows by ID, then a rows. With ID > 1 the list becomes 2, 4, 3,
    // 5.
    QCOMPARE(readAll(QStringLiteral("Select * From NKTB Order By NTitle"), "ID"),
             (QStringList{"2", "4", "1", "3", "5"}));
    QCOMPARE(readAll(QStringLiteral("Select ID From NKTB Order By NTitle DESC, ID"), "ID"),
             (QStringList{"1", "3", "5", "2", "4"}));
    QCOMPARE(readAll(QStringLiteral("Select * From NKTB Where ID > 1 Order By NTitle ASC"), "ID"),
             (QStringList{"2", "4", "3", "5"}));
    QCOMPARE(readAll(QStringLiteral("Select * From NKTB Order By ID DESC"), "ID"),
             (QStringList{"5", "4", "3", "2", "1"}));
}

void EngineTest::quotesAndSpecialTextsRoundTrip() {
    // The texts contain quotes, Like wildcards, brackets, comment and statement markers, CRLF and
    // tab, full-width characters, a character outside the BMP, and statement text itself. Each
    // must come back unchanged.
    const QString texts[] = {
        QStringLiteral("it's"),
        QStringLiteral("''"),
        QStringLiteral("'"),
        QStringLiteral("100% _done_ [a] \"q\" ; -- /* */"),
        QStringLiteral("line\r\nbreak\ttab"),
        QStringLiteral("中文，全角　空格；😀"),
        QStringLiteral("Select * From NKTB"),
    };
    int id = 0;
    for (const QString& text : texts) {
        ++id;
        QString quoted = text;
        // Doubling a single quote is the escape the dialect takes inside a literal. The stored
        // value is the text with single quotes, which the reads below compare against.
        quoted.replace(u'\'', QStringLiteral("''"));
        QVERIFY2(m_connection->execute(insertDocumentText(id, "0", quoted, quoted, quoted)),
                 qPrintable(m_connection->errorText()));
        // The same escaped literal in a Where must find exactly this row and no earlier one, e.g.
        // "''" must not match the row holding "'".
        m_rows->open(QStringLiteral("Select * From NKTB Where NTitle='%1'").arg(quoted));
        QCOMPARE(m_rows->recordCount(), 1);
        QCOMPARE(m_rows->readText(QStringLiteral("NTitle")), text);
        QCOMPARE(m_rows->readText(QStringLiteral("NText")), text);
        // Doubling the escaped text gives a literal whose value is text+text, e.g. it's becomes
        // it'sit's.
        QVERIFY(m_connection->execute(QStringLiteral("Update NKTB Set NKey = '%1' Where ID = %2")
                                          .arg(quoted + quoted)
                                          .arg(id)));
        m_rows->open(QStringLiteral("Select * From NKTB Where ID=%1").arg(id));
        QCOMPARE(m_rows->readText(QStringLiteral("NKey")), text + text);
    }
    // = compares texts exactly: no case folding, no trimming.
    QCOMPARE(titles(QStringLiteral("Select * From NKTB Where NTitle='IT''S'")), QStringList());
    QCOMPARE(titles(QStringLiteral("Select * From NKTB Where NTitle='it''s '")), QStringList());
}

void EngineTest::memoKeepsTextsThatLookLikeNumbers() {
    // NFID and NTitle hold "0", NKey "007" and NText "1e3". These texts must not be turned into
    // numbers, which would lose the leading zeros or the exponent form.
    QVERIFY(m_connection->execute(insertDocumentText(1, "0", "0", "007", "1e3")));
    QCOMPARE(titles(QStringLiteral("Select * From NKTB Where NFID='0' And NTitle='0'")),
             QStringList{"0"});
    m_rows->open(QStringLiteral("Select * From NKTB Where ID=1"));
    QCOMPARE(m_rows->readText(QStringLiteral("NKey")), QStringLiteral("007"));
    QCOMPARE(m_rows->readText(QStringLiteral("NText")), QStringLiteral("1e3"));
    // RawConnection opens the same file beside the engine's connection. typeof shows that all
    // three values are stored as SQLite text.
    RawConnection raw(m_path);
    QCOMPARE(raw.column("SELECT typeof(NFID) || typeof(NKey) || typeof(NText) FROM NKTB"),
             QStringList{"texttexttext"});
}

void EngineTest::nullAndEmptyReadAlikeButDiffer() {
    insertSampleRows();
    // A directory leaves NRemark NULL; a document writes it empty.
    m_rows->open(QStringLiteral("Select * From NKTB Where ID=1"));
    QCOMPARE(m_rows->readText(QStringLiteral("NRemark")), QString());
    m_rows->open(QStringLiteral("Select * From NKTB Where ID=2"));
    QCOMPARE(m_rows->readText(QStringLiteral("NRemark")), QString());
    // Only the two directories, rows 1 and 4, have NULL, although they read the same as the empty
    // texts above.
    QCOMPARE(readAll(QStringLiteral("Select * From NKTB Where NRemark Is Null"), "ID"),
             (QStringList{"1", "4"}));
    QCOMPARE(readAll(QStringLiteral("Select * From NKTB Where NRemark Is Not Null And NRemark=''"),
                     "ID"),
             (QStringList{"2", "3", "5", "6"}));
    // Comparing with = Null matches no row, not even the NULL ones. Only Is Null finds them.
    QCOMPARE(readAll(QStringLiteral("Select * From NKTB Where NRemark = Null"), "ID"),
             QStringList());
    // Setting a column to Null makes row 2 NULL, and it then joins rows 1 and 4 in insertion
    // order.
    QVERIFY(m_connection->execute(QStringLiteral("Update NKTB Set NRemark = Null Where ID = 2")));
    QCOMPARE(readAll(QStringLiteral("Select * From NKTB Where NRemark Is Null"), "ID"),
             (QStringList{"1", "2", "4"}));
}

void EngineTest::plusAndAmpersandJoin_data() {
    // Each row is a Where clause run against the sample rows, with the IDs it must return in
    // insertion order.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("ids");
    // Row 1: directory, NRemark NULL; row 2: NTitle 文档乙, NKey 摘要乙, NRemark ''.
    QTest::newRow("+ joins texts") << "NTitle+NKey='文档乙摘要乙'" << QStringList{"2"};
    // NTitle+NRemark is NULL exactly where NRemark is NULL, which is the two directories.
    QTest::newRow("+ with a NULL side is NULL")
        << "NTitle+NRemark Is Null" << QStringList{"1", "4"};
    QTest::newRow("+ joins a number to a text") << "NTitle+ID='文档乙2'" << QStringList{"2"};
    // Only row 2 sums to 3: 2+1. Row 1 gives 1+0, and rows 3 and 4 both give 4.
    QTest::newRow("+ adds numbers") << "ID+NType=3" << QStringList{"2"};
    QTest::newRow("- negates") << "-ID=-2" << QStringList{"2"};
    QTest::newRow("& counts NULL as empty") << "NTitle & NRemark='目录甲'" << QStringList{"1"};
    // & turns both numbers into text: row 2 gives "2" & "1" = "21".
    QTest::newRow("& joins numbers as text") << "ID & NType='21'" << QStringList{"2"};
    // Read as NTitle & (ID+1): row 1 gives 目录甲 & 2.
    QTest::newRow("+ binds tighter than &") << "NTitle & ID+1='目录甲2'" << QStringList{"1"};
    // The NULL joins of rows 1 and 4 match neither the pattern nor its negation, because Not of
    // NULL stays NULL.
    QTest::newRow("like on a NULL join is no match")
        << "NTitle+NRemark like '%%'" << QStringList{"2", "3", "5", "6"};
    QTest::newRow("nor is its negation") << "Not (NTitle+NRemark like '%%')" << QStringList{};
    QTest::newRow("Not Like") << "NTitle & NRemark Not Like '%文档%'" << QStringList{"1", "4"};
    QTest::newRow("Not and Or") << "Not (ID=1 Or ID>2)" << QStringList{"2"};
    // Read as ID=1 Or (ID=2 And NType=0). Row 2 has NType 1, so only row 1 is left.
    QTest::newRow("And before Or") << "ID=1 Or ID=2 And NType=0" << QStringList{"1"};
}

void EngineTest::plusAndAmpersandJoin() {
    QFETCH(QString, where);
    QFETCH(QStringList, ids);
    insertSampleRows();
    QCOMPARE(readAll(QStringLiteral("Select * From NKTB Where ") + where, "ID"), ids);
}

void EngineTest::likeMatches_data() {
    // Like ignores case beyond ASCII: Latin-1, Greek σ/ς/Σ, and the Kelvin sign with k. _ stands
    // for one character, including a Chinese one. A pattern without % must match the whole text.
    // Brackets are plain characters. Expected titles are in insertion order.
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("ASCII case") << "%HELLO%" << QStringList{"Hello World", "hello"};
    QTest::newRow("Latin-1 case") << "%é%" << QStringList{"CAFÉ", "café"};
    QTest::newRow("Greek sigma") << "%σοφ%" << QStringList{"ΣΟΦΙΑ", "σοφός", "ΣΟΦΙΑΣ"};
    // Σ folds to both σ and ς, so the pattern matches σοφός and ΣΟΦΙΑΣ, but not ΣΟΦΙΑ, which ends
    // in Α.
    QTest::newRow("final sigma") << "%ς" << QStringList{"σοφός", "ΣΟΦΙΑΣ"};
    QTest::newRow("Kelvin sign and k") << "%k%" << QStringList{"\u212A温度", "kelvin"};
    QTest::newRow("Chinese") << "%知识%" << QStringList{"知识库"};
    QTest::newRow("underscore is one character") << "h_llo" << QStringList{"hello"};
    QTest::newRow("underscore on Chinese") << "知_库" << QStringList{"知识库"};
    QTest::newRow("percent anywhere") << "%o%o%" << QStringList{"Hello World"};
    QTest::newRow("whole text without wildcards") << "HELLO" << QStringList{"hello"};
    QTest::newRow("bracket is literal") << "%[a]%" << QStringList{"x[A]y"};
    QTest::newRow("empty search finds all")
        << "%%" << QStringList{"Hello World", "hello",      "CAFÉ",   "café",   "ΣΟΦΙΑ", "σοφός",
                               "ΣΟΦΙΑΣ",      "\u212A温度", "kelvin", "知识库", "x[A]y"};
}

void EngineTest::likeMatches() {
    QFETCH(QString, pattern);
    QFETCH(QStringList, titles);
    QStringList inserts;
    // The order of this list is the insertion order, and row IDs run 1 to 11. The "empty search
    // finds all" row lists the same order.
    for (const char* title : {"Hello World", "hello", "CAFÉ", "café", "ΣΟΦΙΑ", "σοφός", "ΣΟΦΙΑΣ",
                              "\u212A温度", "kelvin", "知识库", "x[A]y"}) {
        inserts << insertDocumentText(inserts.size() + 1, "0", QString::fromUtf8(title));
    }
    executeAll(inserts);
    // this-> is needed because the local titles, fetched from the data, hides the member function.
    QCOMPARE(this->titles(QStringLiteral("SELECT * FROM NKTB WHERE NTitle like '%1'").arg(pattern)),
             titles);
}

void EngineTest::integerColumnsHoldThirtyTwoBits() {
    // The largest and smallest 32-bit values are both accepted. The descending read then starts at
    // 2147483647.
    QVERIFY(m_connection->execute(insertDocumentText(2147483647, "0", "最大")));
    QVERIFY(m_connection->execute(
        QStringLiteral("Insert Into NKTB (ID,NType) Values (-2147483648,1)")));
    m_rows->open(QStringLiteral("Select ID From NKTB Order By ID DESC"));
    QCOMPARE(m_rows->readInteger(QStringLiteral("ID")), 2147483647);

    // 2147483648 is refused with 22003. The check below also requires a single error record whose
    // description names the column ID.
    QVERIFY(!m_connection->execute(insertDocumentText(2147483647 + 1LL, "0", "溢出")));
    const QString error = m_connection->errorText();
    QVERIFY2(QRegularExpression(QStringLiteral("^Description: [^\r\n]*ID[^\r\n]*\r\nState: 22003, "
                                               "Native: \\d+, Source: 岚笺知识库引擎\r\n$"))
                 .match(error)
                 .hasMatch(),
             qPrintable(error));
    // A text that is a number goes into an int column as that number.
    QVERIFY(m_connection->execute(QStringLiteral("Insert Into NKTB (ID,NType) Values ('12',1)")));
    // ID=12 compares numbers, so it finds the row only if '12' was stored as the number 12.
    QCOMPARE(readAll(QStringLiteral("Select * From NKTB Where ID=12"), "ID"), QStringList{"12"});
    QVERIFY(m_connection->execute(QStringLiteral("Delete From NKTB Where ID = 12")));
    // -2147483649 is one below the smallest value and is refused, so the range is checked at both
    // ends.
    QVERIFY(!m_connection->execute(
        QStringLiteral("Insert Into NKTB (ID,NType) Values (1,-2147483649)")));
    QCOMPARE(statesOf(m_connection->errorText()), QStringList{"22003"});
    // The check is in the table itself, so computed values are checked too.
    QVERIFY(!m_connection->execute(QStringLiteral("Update NKTB Set ID = ID + 1")));
    QCOMPARE(statesOf(m_connection->errorText()), QStringList{"22003"});
    QCOMPARE(readAll(QStringLiteral("Select * From NKTB"), "ID"),
             (QStringList{"2147483647", "-2147483648"}));
}

void EngineTest::varcharRefusesLongerTexts() {
    // 255 characters that take three bytes each in UTF-8 still fit, so the limit counts
    // characters, not bytes.
    const QString fits(255, u'时');
    QVERIFY(m_connection->execute(
        QStringLiteral("Insert Into NKTB (ID,NTime) Values (1,'%1')").arg(fits)));
    QVERIFY(!m_connection->execute(
        QStringLiteral("Insert Into NKTB (ID,NTime) Values (2,'%1')").arg(fits + u'x')));
    QCOMPARE(statesOf(m_connection->errorText()), QStringList{"22001"});
    QVERIFY(m_connection->errorText().contains(u"255"));
    // The computed NTime + 'x' is 256 characters long and is refused like a literal, so the stored
    // value stays fits.
    QVERIFY(!m_connection->execute(QStringLiteral("Update NKTB Set NTime = NTime + 'x'")));
    QCOMPARE(statesOf(m_connection->errorText()), QStringList{"22001"});
    QCOMPARE(readAll(QStringLiteral("Select * From NKTB"), "NTime"), QStringList{fits});
    // Memo columns take texts of any length.
    const QString body(300000, u'文');
    QVERIFY(m_connection->execute(QStringLiteral("Update NKTB Set NText = '%1'").arg(body)));
    QCOMPARE(readAll(QStringLiteral("Select * From NKTB"), "NText"), QStringList{body});
}

// Each row mixes a number with a text, or a truth value with a value, where the dialect does not
// convert. Unlike inserting '12', comparing ID='1' is refused. Every row must fail with 22018.
void EngineTest::typeMismatchFails_data() {
    QTest::addColumn<QString>("statement");
    QTest::newRow("int column = text") << "Select * From NKTB Where ID='1'";
    QTest::newRow("Memo column = number") << "Select * From NKTB Where NFID=1";
    QTest::newRow("text < number") << "Select * From NKTB Where NTitle < 5";
    QTest::newRow("joined text = number") << "Select * From NKTB Where NTitle+NKey=0";
    QTest::newRow("text as condition") << "Select * From NKTB Where NTitle";
    QTest::newRow("Not on text") << "Select * From NKTB Where Not NTitle";
    QTest::newRow("negated text") << "Select * From NKTB Where -NTitle=1";
    QTest::newRow("comparison as value") << "Update NKTB Set NType = (ID=1)";
    QTest::newRow("text that is no number into int")
        << "Insert Into NKTB (ID,NType) Values (3,'abc')";
    QTest::newRow("computed text into int") << "Update NKTB Set NType = NTitle";
    QTest::newRow("mismatch in Update's Where") << "Delete From NKTB Where NType='1'";
}

void EngineTest::typeMismatchFails() {
    QFETCH(QString, statement);
    insertSampleRows();
    // Select rows go through RecordSet, where a failure shows as a negative record count. The
    // comma operator runs open first, then reads the count. All other rows go through execute.
    const bool ran = statement.startsWith(u"Select")
                         ? (m_rows->open(statement), m_rows->recordCount() >= 0)
                         : m_connection->execute(statement);
    QVERIFY(!ran);
    QCOMPARE(statesOf(m_connection->errorText()), QStringList{"22018"});
    QVERIFY(m_connection->errorText().contains(QStringLiteral("标准表达式中数据类型不匹配。")));
    // NType of all six sample rows is unchanged after the refused statement: 0 for directories 1
    // and 4, 1 for the documents.
    QCOMPARE(readAll(QStringLiteral("Select * From NKTB"), "NType"),
             (QStringList{"0", "1", "1", "0", "1", "1"}));
}

void EngineTest::unknownNamesFail_data() {
    // Each statement names something that does not exist, or may not be used, together with the
    // SQLSTATE expected for it.
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("state");
    QTest::newRow("unknown table") << "Select * From NKTB2"
                                   << "42S02";
    // The engine's own bookkeeping table and SQLite's schema table are reported as unknown, like
    // any missing table.
    QTest::newRow("engine's own table") << "Select * From lanjian_tables"
                                        << "42S02";
    QTest::newRow("SQLite's own table") << "Select * From sqlite_master"
                                        << "42S02";
    QTest::newRow("insert into unknown table") << "Insert Into X (ID) Values (1)"
                                               << "42S02";
    QTest::newRow("unknown column in Where") << "Select * From NKTB Where Name='a'"
                                             << "42S22";
    QTest::newRow("unknown column in list") << "Select ID, Name From NKTB"
                                            << "42S22";
    QTest::newRow("unknown column in Order By") << "Select * From NKTB Order By Name"
                                                << "42S22";
    QTest::newRow("unknown column in Set") << "Update NKTB Set Name = 'a'"
                                           << "42S22";
    // lanjian_row exists in the SQLite table (see fixedColumnsComeFirstInFile) but is hidden from
    // statements, as is SQLite's rowid.
    QTest::newRow("hidden row column") << "Select lanjian_row From NKTB"
                                       << "42S22";
    QTest::newRow("rowid") << "Select * From NKTB Where rowid=1"
                           << "42S22";
    QTest::newRow("column in Values") << "Insert Into NKTB (ID) Values (NType)"
                                      << "42S22";
    // ID and id are the same column because names ignore case, so Set names it twice.
    QTest::newRow("column named twice") << "Update NKTB Set ID = 1, id = 2"
                                        << "42S21";
    QTest::newRow("too few values") << "Insert Into NKTB (ID,NType) Values (1)"
                                    << "21S01";
    QTest::newRow("reserved table name") << "Create Table lanjian_x (A int)"
                                         << "42000";
    QTest::newRow("duplicate column") << "Create Table T (A int, a Memo)"
                                      << "42S21";
    // Text sizes 0 and 256 are refused, while NKTB's varchar(255) and the sizes 10 and 5 in
    // relatedStatementsAreAccepted are taken.
    QTest::newRow("text size 0") << "Create Table T (A varchar(0))"
                                 << "42000";
    QTest::newRow("text size 256") << "Create Table T (A text(256))"
                                   << "42000";
    QTest::newRow("Select on execute's path is checked") << "Select Name From NKTB"
                                                         << "42S22";
}

void EngineTest::unknownNamesFail() {
    QFETCH(QString, statement);
    QFETCH(QString, state);
    // Every statement is first tried through execute. A Select is then also opened through
    // RecordSet, which must report -1 and leave the same state on the connection.
    QVERIFY(!m_connection->execute(statement));
    QCOMPARE(statesOf(m_connection->errorText()), QStringList{state});
    if (statement.startsWith(u"Select")) {
        m_rows->open(statement);
        QCOMPARE(m_rows->recordCount(), -1);
        QCOMPARE(statesOf(m_connection->errorText()), QStringList{state});
    }
}

void EngineTest::refusedStatementsChangeNothing_data() {
    // Each row is refused at parsing with 42000 and native code 0. The rows include forms SQLite
    // itself would take, such as !=, IN lists, comments and double-quoted strings.
    QTest::addColumn<QString>("statement");
    QTest::newRow("empty") << "";
    QTest::newRow("blank") << " \r\n";
    QTest::newRow("only ;") << ";";
    QTest::newRow("Drop") << "Drop Table NKTB";
    QTest::newRow("Alter") << "Alter Table NKTB Add Column X int";
    // Neither Delete runs. The whole text is refused, so all six sample rows survive.
    QTest::newRow("two statements") << "Delete From NKTB; Delete From NKTB";
    QTest::newRow("two semicolons") << "Delete From NKTB Where ID = 1;;";
    QTest::newRow("stray token") << "Delete From NKTB Where ID = 1 2";
    QTest::newRow("unterminated quote") << "Update NKTB Set NTitle = 'x Where ID = 1";
    QTest::newRow("unterminated bracket") << "Delete From [NKTB Where ID = 1";
    QTest::newRow("empty bracket") << "Delete From [] Where ID = 1";
    QTest::newRow("double quotes") << "Update NKTB Set NTitle = \"x\"";
    QTest::newRow("comment") << "Delete From NKTB -- Where ID = 1";
    QTest::newRow("missing Where operand") << "Delete From NKTB Where";
    QTest::newRow("empty search expression") << "SELECT * FROM NKTB WHERE  like '%a%'";
    QTest::newRow("dangling operator") << "Delete From NKTB Where ID = 1 And";
    QTest::newRow("chained comparison") << "Delete From NKTB Where ID = 1 = 1";
    QTest::newRow("missing id") << "Delete From NKTB Where ID = ";
    QTest::newRow("decimal literal") << "Delete From NKTB Where ID = 1.5";
    QTest::newRow("number glued to name") << "Delete From NKTB Where ID = 1x";
    QTest::newRow("unknown operator") << "Delete From NKTB Where ID != 1";
    QTest::newRow("keyword as name") << "Delete From NKTB Where Select = 1";
    QTest::newRow("Select without From") << "Select *";
    QTest::newRow("Update without Set") << "Update NKTB NTitle = 'x'";
    QTest::newRow("Insert without Values") << "Insert Into NKTB (ID)";
    QTest::newRow("Insert with empty Values") << "Insert Into NKTB (ID) Values ()";
    QTest::newRow("unknown type") << "Create Table T (A blob)";
    QTest::newRow("Create without columns") << "Create Table T ()";
    // A number too large even for 64 bits is a syntax error (42000), not the 22003 of the int
    // range check.
    QTest::newRow("huge number") << "Delete From NKTB Where ID = 99999999999999999999";
    QTest::newRow("SQLite syntax") << "Delete From NKTB Where ID IN (1, 2)";
    QTest::newRow("control character") << "Delete From NKTB Where ID = 1 \x01";
    // Nesting beyond any real statement fails cleanly, without exhausting the stack.
    QTest::newRow("deep parentheses")
        << "Delete From NKTB Where " + QString(100000, u'(') + "ID=1" + QString(100000, u')');
    QTest::newRow("many Not") << "Delete From NKTB Where " + QString("Not ").repeated(100000) +
                                     "ID=1";
    QTest::newRow("many minus signs") << "Delete From NKTB Where " + QString(100000, u'-') + "ID=1";
    // 5001 comparisons joined by Or are refused, while relatedStatementsAreAccepted passes 61
    // terms.
    QTest::newRow("long Or chain")
        << "Delete From NKTB Where ID=1" + QString(" Or ID=1").repeated(5000);
}

void EngineTest::refusedStatementsChangeNothing() {
    QFETCH(QString, statement);
    insertSampleRows();
    QVERIFY(!m_connection->execute(statement));
    QCOMPARE(statesOf(m_connection->errorText()), QStringList{"42000"});
    QVERIFY(m_connection->errorText().contains(QStringLiteral("Native: 0,")));
    // The same text through RecordSet is refused too, whatever path it takes.
    m_rows->open(statement);
    QCOMPARE(m_rows->recordCount(), -1);
    QCOMPARE(readAll(QStringLiteral("Select * From NKTB"), "NTitle"),
             (QStringList{"目录甲", "文档乙", "文档丙", "目录丁", "文档戊", "文档己"}));
    // After the successful Select in readAll, the error text is empty again, so it describes only
    // the latest statement.
    QCOMPARE(m_connection->errorText(), QString());
}

void EngineTest::relatedStatementsAreAccepted() {
    // Brackets quote names that contain spaces. Names ignore case. INTEGER, LONG, TEXT, text(n)
    // and VARCHAR ( n ) are accepted types. Insert may omit the column list, statements may end in
    // a semicolon, and Delete * From is allowed.
    const char* statements[] = {
        "create table [My Table] ([Col 1] INTEGER, b LONG, c TEXT, d text(10), e VARCHAR ( 5 ));",
        "INSERT INTO [my table] VALUES (1, -2, 'c', 'd', 'e')",
        "insert into [My Table] ([col 1], c) values (2, Null);",
        "UPDATE [My Table] SET b = b + 1, c = c & '!' WHERE [Col 1] = 1",
        "Delete * From [My Table] Where [Col 1] = 2",
        ("Delete From [My Table] Where c Not Like '%x%' And Not c Is Null And b <> 0 And b >= -1 "
         "And b <= -1 And ([Col 1] < 2 Or [Col 1] > 5)"),
    };
    for (const char* statement : statements)
        QVERIFY2(m_connection->execute(QString::fromUtf8(statement)),
                 qPrintable(m_connection->errorText()));
    // Nesting as deep as a generous statement needs is fine.
    QVERIFY2(m_connection->execute("Delete From [My Table] Where " + QString(60, u'(') + "b=1" +
                                   QString(60, u')') + QString(" Or Not -b=1").repeated(60)),
             qPrintable(m_connection->errorText()));
    QCOMPARE(readAll(QStringLiteral("select * from [MY TABLE]"), "B"), QStringList());
    QVERIFY(m_connection->execute(
        QStringLiteral("Insert Into [My Table] ([Col 1], b, c) Values (3, 4, 'x');")));
    // Mixed-case keywords and names work. Result columns are found by name without regard to case,
    // and as spelled in Create Table, e.g. "Col 1" for [col 1].
    m_rows->open(QStringLiteral("SeLeCt [col 1], C from [my table] where B=4 order by c desc;"));
    QCOMPARE(m_rows->recordCount(), 1);
    QCOMPARE(m_rows->readText(QStringLiteral("Col 1")), QStringLiteral("3"));
    QCOMPARE(m_rows->readText(QStringLiteral("c")), QStringLiteral("x"));
    QCOMPARE(m_rows->readText(QStringLiteral("b")), QString()); // not in the list
}

void EngineTest::openFails_data() {
    // Each row names a path that cannot be opened as a knowledge base. In the last row a valid
    // empty image is opened with a non-empty password and is refused.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("password");
    QTest::newRow("missing file") << "missing.db" << QByteArray() << "";
    QTest::newRow("directory") << "folder.db" << QByteArray() << "";
    QTest::newRow("text file") << "text.db" << QByteArray("just some text\n") << "";
    QTest::newRow("empty file") << "empty.db" << QByteArray("") << "";
    QTest::newRow("Jet file") << "old.db" << QByteArray() << "";
    QTest::newRow("password") << "good.db" << emptyDatabaseImage() << "secret";
}

void EngineTest::openFails() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, password);
    const QString path = m_dir.filePath(QStringLiteral("打开失败 ") + name);
    // folder.db is made as a directory and old.db is copied from the fixture. missing.db is never
    // created. The other rows write their content.
    if (name == u"folder.db") {
        QVERIFY(QDir(m_dir.path()).mkdir(QFileInfo(path).fileName()));
    } else if (name == u"old.db") {
        QVERIFY(QFile::copy(fixturePath(QStringLiteral("jet4/no-table.db")), path));
    } else if (name != u"missing.db") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Keeps the bytes before the open, so the comparison below proves that the failed open did not
    // touch the file.
    QFile original(path);
    const QByteArray originalBytes =
        original.open(QIODevice::ReadOnly) ? original.readAll() : QByteArray();
    original.close();

    // The connection is still open on the init file. A failed open leaves it closed rather than on
    // the old file: 08001 on open, then 08003 for the Select with no connection.
    QVERIFY(m_connection->isConnected());
    QVERIFY(!m_connection->open(path, password));
    QVERIFY(!m_connection->isConnected());
    QCOMPARE(statesOf(m_connection->errorText()), QStringList{"08001"});
    m_rows->open(QStringLiteral("Select * From NKTB"));
    QCOMPARE(m_rows->recordCount(), -1);
    QCOMPARE(statesOf(m_connection->errorText()), QStringList{"08003"});
    // Open never creates or changes a file.
    QFile after(path);
    QCOMPARE(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), originalBytes);
    // Only missing.db must still be absent. A failed open does not create it.
    QCOMPARE(QFileInfo::exists(path), name != u"missing.db");
}

void EngineTest::openFailsWhileAnotherProcessLocks() {
    // The engine's connection is closed first, so that the open below is a fresh open against the
    // other connection's exclusive lock.
    m_connection->close();
    RawConnection other(m_path);
    QVERIFY(other.exec("BEGIN EXCLUSIVE"));
    QVERIFY(!m_connection->open(m_path, QString()));
    QVERIFY(!m_connection->isConnected());
    QCOMPARE(statesOf(m_connection->errorText()), QStringList{"08001"});
    // Besides 08001, the description must contain the word the engine uses for a locked file.
    QVERIFY(m_connection->errorText().contains(QStringLiteral("锁定")));
    // Once the lock is released, the same open succeeds and clears the error text.
    QVERIFY(other.exec("COMMIT"));
    QVERIFY(m_connection->open(m_path, QString()));
    QCOMPARE(m_connection->errorText(), QString());

    // A write that meets another program's lock fails after the busy wait.
    QVERIFY(other.exec("BEGIN EXCLUSIVE"));
    QVERIFY(!m_connection->execute(insertDocumentText(1, "0", "甲")));
    // HYT00 is the timeout state, reported once the busy wait gives up.
    QCOMPARE(statesOf(m_connection->errorText()), QStringList{"HYT00"});
    QVERIFY(other.exec("COMMIT"));
    QVERIFY(m_connection->execute(insertDocumentText(1, "0", "甲")));
}

void EngineTest::openTakesFileNamesLiterally() {
    // SQLite would read a relative name beginning with "file:" as a URI and
    // open "a.db" instead.
    const QString uriLike = QStringLiteral("file:a.db?mode=ro");
    // The copy has NKTB. a.db is a new empty knowledge base without NKTB, because init's Create
    // Table succeeds on such a file.
    QVERIFY(QFile::copy(m_path, m_dir.filePath(uriLike)));
    QVERIFY(!newKnowledgeBase(QStringLiteral("a.db")).isEmpty());
    const QString previous = QDir::currentPath();
    // A relative name is resolved against the current directory, so the test switches to the
    // temporary one. It switches back before checking the result, so a failure does not leave the
    // process in that directory.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    const bool opened = m_connection->open(uriLike, QString());
    QVERIFY(QDir::setCurrent(previous));
    QVERIFY2(opened, qPrintable(m_connection->errorText()));
    // The Insert into NKTB can succeed only in the copy named literally, not in a.db.
    QVERIFY(m_connection->execute(insertDocumentText(1, "0", "甲")));
}

void EngineTest::withoutConnectionEverythingFails() {
    // A record set never given a connection reports -1 and reads empty.
    RecordSet unbound;
    unbound.open(QStringLiteral("Select * From NKTB"));
    QCOMPARE(unbound.recordCount(), -1);
    QCOMPARE(unbound.readText(QStringLiteral("ID")), QString());

    DatabaseConnection closed;
    QVERIFY(!closed.isConnected());
    // A connection that was never opened refuses statements with 08003.
    QVERIFY(!closed.execute(QStringLiteral("Select * From NKTB")));
    QCOMPARE(statesOf(closed.errorText()), QStringList{"08003"});
    // Closing twice does nothing more, and close clears the error text.
    closed.close();
    closed.close();
    QCOMPARE(closed.errorText(), QString());
    QVERIFY(!closed.runInTransaction([] { return true; }));
    QCOMPARE(statesOf(closed.errorText()), QStringList{"08003"});

    RecordSet rows;
    // A record set bound to a closed connection reports -1, reads empty text and 0, and moveNext
    // does not fail.
    rows.setConnection(&closed);
    rows.open(QStringLiteral("Select * From NKTB"));
    QCOMPARE(rows.recordCount(), -1);
    QCOMPARE(rows.readInteger(QStringLiteral("ID")), 0);
    rows.moveNext();
    QCOMPARE(rows.readText(QStringLiteral("ID")), QString());
}

void EngineTest::readingColumns() {
    insertSampleRows();
    m_rows->open(QStringLiteral("Select * From NKTB Where NFID='1'"));
    QCOMPARE(m_rows->recordCount(), 3);
    // Column names ignore case. readInteger turns the text "1" into 1 and a text that is not a
    // number into 0. An unknown column reads empty.
    QCOMPARE(m_rows->readText(QStringLiteral("ID")), QStringLiteral("2"));
    QCOMPARE(m_rows->readText(QStringLiteral("id")), QStringLiteral("2"));
    QCOMPARE(m_rows->readInteger(QStringLiteral("NFID")), 1);
    QCOMPARE(m_rows->readInteger(QStringLiteral("NTitle")), 0);
    QCOMPARE(m_rows->readText(QStringLiteral("NoSuchColumn")), QString());
    // Three moves pass the last of the three rows. Reads there give empty text and 0, another
    // moveNext does no harm, and the count stays 3.
    for (int i = 0; i < 3; ++i)
        m_rows->moveNext();
    QCOMPARE(m_rows->readText(QStringLiteral("ID")), QString());
    QCOMPARE(m_rows->readInteger(QStringLiteral("ID")), 0);
    m_rows->moveNext();
    QCOMPARE(m_rows->readText(QStringLiteral("NTitle")), QString());
    QCOMPARE(m_rows->recordCount(), 3);

    // A result with a column list has only those columns.
    m_rows->open(QStringLiteral("Select ID, NType From NKTB Where ID=2"));
    QCOMPARE(m_rows->readText(QStringLiteral("NType")), QStringLiteral("1"));
    QCOMPARE(m_rows->readText(QStringLiteral("NTitle")), QString());

    // A row deleted after the Select reads empty; the others still read.
    m_rows->open(QStringLiteral("Select * From NKTB Where NFID='1'"));
    QVERIFY(m_connection->execute(QStringLiteral("Delete From NKTB Where ID = 2")));
    QCOMPARE(m_rows->readText(QStringLiteral("NTitle")), QString());
    m_rows->moveNext();
    QCOMPARE(m_rows->readText(QStringLiteral("NTitle")), QStringLiteral("文档丙"));

    // A failing open drops the previous result.
    m_rows->open(QStringLiteral("Select * From Nothing"));
    QCOMPARE(m_rows->recordCount(), -1);
    QCOMPARE(m_rows->readText(QStringLiteral("NTitle")), QString());
}

void EngineTest::resultOutlivingReopenReadsEmpty() {
    insertSampleRows();
    m_rows->open(QStringLiteral("Select * From NKTB Where ID=2"));
    QCOMPARE(m_rows->readText(QStringLiteral("NTitle")), QStringLiteral("文档乙"));
    // The connection is reopened on another file that also has a row with ID 2. The old result
    // must not read that row, though its count stays 1.
    const QString other = newKnowledgeBase(QStringLiteral("另一个.db"));
    QVERIFY(m_connection->open(other, QString()));
    QVERIFY(m_connection->execute(createItemTableText));
    QVERIFY(m_connection->execute(insertDocumentText(2, "0", "别的")));
    QCOMPARE(m_rows->readText(QStringLiteral("NTitle")), QString());
    QCOMPARE(m_rows->recordCount(), 1);
    // After close the result still reads empty, and moveNext does not fail.
    m_connection->close();
    QCOMPARE(m_rows->readText(QStringLiteral("NTitle")), QString());
    m_rows->moveNext();
}

void EngineTest::transactionsCommitAndRollBack() {
    // work returns true only if both Inserts succeed, and then both rows are committed.
    QVERIFY(m_connection->runInTransaction([this] {
        return m_connection->execute(insertDocumentText(1, "0", "甲")) &&
               m_connection->execute(insertDocumentText(2, "0", "乙"));
    }));
    QCOMPARE(m_connection->errorText(), QString());

    // work fails half-way: nothing of it stays, and its error is kept.
    QVERIFY(!m_connection->runInTransaction([this] {
        return m_connection->execute(insertDocumentText(3, "0", "丙")) &&
               m_connection->execute(QStringLiteral("Delete From NKTB Where ID = 1")) &&
               m_connection->execute(insertDocumentText(2147483647 + 1LL, "0", "溢出"));
    }));
    QCOMPARE(statesOf(m_connection->errorText()), QStringList{"22003"});
    QCOMPARE(titles(QStringLiteral("Select * From NKTB")), (QStringList{"甲", "乙"}));

    // A table made in a transaction that rolls back is gone from the file
    // and from the engine's knowledge.
    QVERIFY(!m_connection->runInTransaction([this] {
        // && false forces a rollback after both statements succeed. The Insert after it then finds
        // no T (42S02), and T can be created again.
        return m_connection->execute(QStringLiteral("Create Table T (A int)")) &&
               m_connection->execute(QStringLiteral("Insert Into T (A) Values (1)")) && false;
    }));
    QVERIFY(!m_connection->execute(QStringLiteral("Insert Into T (A) Values (1)")));
    QCOMPARE(statesOf(m_connection->errorText()), QStringList{"42S02"});
    QVERIFY(m_connection->execute(QStringLiteral("Create Table T (A int)")));

    // Nested transactions: the inner one rolls back alone.
    QVERIFY(m_connection->runInTransaction([this] {
        // The inner work inserts row 4 and returns false, so only that Insert is undone. The outer
        // work goes on and commits row 5.
        const bool inner = m_connection->runInTransaction([this] {
            m_connection->execute(insertDocumentText(4, "0", "丁"));
            return false;
        });
        return !inner && m_connection->execute(insertDocumentText(5, "0", "戊"));
    }));
    QCOMPARE(titles(QStringLiteral("Select * From NKTB")), (QStringList{"甲", "乙", "戊"}));

    // Closing the file inside work loses the transaction and says so.
    QVERIFY(!m_connection->runInTransaction([this] {
        // Reopening the file inside the work drops the open transaction. runInTransaction returns
        // false with an error, and row 6 is gone.
        m_connection->execute(insertDocumentText(6, "0", "己"));
        return m_connection->open(m_path, QString());
    }));
    QVERIFY(!m_connection->errorText().isEmpty());
    QCOMPARE(titles(QStringLiteral("Select * From NKTB")), (QStringList{"甲", "乙", "戊"}));

    // The commit itself fails when another program reads the file.
    RawConnection reader(m_path);
    // The reader's open read transaction keeps the commit from finishing. It fails with HYT00, and
    // row 7 is not kept.
    QVERIFY(!m_connection->runInTransaction([&] {
        m_connection->execute(insertDocumentText(7, "0", "庚"));
        reader.exec("BEGIN");
        reader.column("SELECT count(*) FROM NKTB");
        return true;
    }));
    QCOMPARE(statesOf(m_connection->errorText()), QStringList{"HYT00"});
    QVERIFY(reader.exec("COMMIT"));
    QCOMPARE(titles(QStringLiteral("Select * From NKTB")), (QStringList{"甲", "乙", "戊"}));
    // The same Insert succeeds afterwards, so no row 7 was left behind by the failed commit.
    QVERIFY(m_connection->execute(insertDocumentText(7, "0", "庚")));
}

void EngineTest::lookUpsUseIndexes() {
    insertSampleRows();
    // The engine's connection is closed, and the test drives the sql layer itself: open the file,
    // load the catalogue, parse, plan, then ask SQLite how it would run the generated SQL.
    m_connection->close();
    auto database = sql::SqliteDatabase::open(m_path);
    sql::TableCatalogue catalogue;
    catalogue.load(*database);
    auto planOf = [&](const QString& text, bool page) {
        const sql::Statement statement = sql::parseStatement(text);
        const sql::SelectPlan plan = sql::planSelect(std::get<sql::Select>(statement), catalogue);
        std::vector<sql::SqlValue> parameters = plan.rows.parameters;
        // The row-page query takes three parameters. It is planned here with fixed values in place
        // of its own.
        if (page)
            parameters = {qint64(1000), qint64(64), qint64(0)};
        sql::Query query = database->query(
            "EXPLAIN QUERY PLAN " + (page ? plan.rowPage : plan.rows.sql), parameters);
        QStringList details;
        // Column 3 of EXPLAIN QUERY PLAN output holds the detail text of each step.
        while (query.next())
            details << query.text(3);
        return details.join(u'\n');
    };
    // Look-ups by NFID, by NType and NFID in either order, and by ID must each use an index and
    // need no temporary sort tree.
    for (const char* text :
         {"Select * From NKTB Where NFID='3'", "Select * From NKTB Where NType=0 And NFID='3'",
          "Select * From NKTB Where NFID='3' And NType=0", "Select * From NKTB Where ID=5"}) {
        const QString details = planOf(QString::fromUtf8(text), false);
        QVERIFY2(details.contains(u"USING INDEX") || details.contains(u"USING COVERING INDEX"),
                 qPrintable(details));
        QVERIFY2(!details.contains(u"TEMP B-TREE"), qPrintable(details));
    }
    // The page query for the descending ID list must walk an index instead of sorting.
    const QString lastId = planOf(QStringLiteral("Select ID From NKTB Order By ID DESC"), true);
    QVERIFY2(!lastId.contains(u"TEMP B-TREE"), qPrintable(lastId));
    QVERIFY2(lastId.contains(u"INDEX"), qPrintable(lastId));
}

// Inside a read snapshot, columns read row after row are read a page of rows
// at a time; what they read must be what reading each value alone reads, also
// across writes made meanwhile and bodies too big to read ahead in bulk.
void EngineTest::readingAheadReadsWhatRowByRowReads() {
    QStringList statements{insertDirectoryText(1, "0", "目录")};
    // ID 1 is a directory at the top, and IDs 2 to 300 are its children in ID order. Every 7th ID
    // is a directory. The rest are documents whose title has an escaped quote and whose key is
    // id*3. IDs 50, 100, ..., 300 are not multiples of 7, so all six big bodies belong to
    // documents.
    for (int id = 2; id <= 300; ++id) {
        // Every 50th body is big, so that a page cannot hold all its rows.
        const QString body =
            id % 50 == 0 ? QString(300 * 1024, QChar(u'文')) : QStringLiteral("正文%1").arg(id);
        statements << (id % 7 == 0 ? insertDirectoryText(id, "1", QStringLiteral("目录%1").arg(id))
                                   : insertDocumentText(id, "1", QStringLiteral("它''s %1").arg(id),
                                                        QString::number(id * 3), body));
    }
    executeAll(statements);

    const QStringList selects{QStringLiteral("Select * From NKTB Where NFID='1'"),
                              QStringLiteral("Select * From NKTB Where NFID='1' Order By NTitle"),
                              QStringLiteral("Select * From NKTB")};
    // Each row reads some columns, in an order that changes along the rows.
    auto readRows = [&](const QString& select, const std::function<void(int)>& between) {
        QStringList read;
        m_rows->open(select);
        for (int row = 0; row < m_rows->recordCount(); ++row) {
            between(row);
            read << m_rows->readText(QStringLiteral("ID")) +
                        m_rows->readText(QStringLiteral("NTitle"));
            if (row % 3 != 0)
                read << m_rows->readText(QStringLiteral("NText")) +
                            QString::number(m_rows->readInteger(QStringLiteral("NType")));
            read << m_rows->readText(QStringLiteral("NRemark")) +
                        m_rows->readText(QStringLiteral("NKey"));
            m_rows->moveNext();
        }
        return read;
    };
    for (const QString& select : selects) {
        const QStringList alone = readRows(select, [](int) {});
        // The snapshot is scoped to the loop body, so it covers only the second read, which must
        // equal the first read done without it.
        const DatabaseConnection::ReadSnapshot snapshot(*m_connection);
        QCOMPARE(readRows(select, [](int) {}), alone);
    }

    // Writes while the rows are read show at once in the rows after them,
    // whether each commits on its own or all inside one transaction.
    auto readWhileWriting = [&](int updated, int deleted) {
        // With insertion order, row index r holds ID r+2. For updated 120, the Update runs at row
        // 100, and ID 120 is read later at index 118 with the new title. For deleted 160, the
        // Delete runs at row 150, so ID 160 reads empty.
        const QStringList read = readRows(selects.first(), [&](int row) {
            if (row == updated - 20)
                QVERIFY(m_connection->execute(
                    QStringLiteral("Update NKTB Set NTitle = '改' Where ID = %1").arg(updated)));
            if (row == deleted - 10)
                QVERIFY(m_connection->execute(
                    QStringLiteral("Delete From NKTB Where ID = %1").arg(deleted)));
        });
        // Each entry begins with ID followed by NTitle, so the updated row reads e.g. "120改".
        QVERIFY(read.contains(QStringLiteral("%1改").arg(updated)));
        QVERIFY(!read.join(QLatin1Char('|')).contains(QStringLiteral("%1它's").arg(deleted)));
    };
    // This snapshot covers both calls, and the second call also runs inside a transaction.
    const DatabaseConnection::ReadSnapshot snapshot(*m_connection);
    readWhileWriting(120, 160);
    QVERIFY(m_connection->runInTransaction([&] {
        readWhileWriting(220, 260);
        return true;
    }));
}

void EngineTest::wholeTableSelectCountsExactly() {
    // More rows than several pages hold, so that reading them all crosses
    // page boundaries.
    const int rowCount = 1000;
    QVERIFY(m_connection->runInTransaction([&] {
        for (int id = 1; id <= rowCount; ++id) {
            if (!m_connection->execute(insertDocumentText(id, "0", QString::number(id))))
                return false;
        }
        return true;
    }));
    // The result is sorted descending, so the first row read holds the highest ID, 1000.
    m_rows->open(QStringLiteral("Select ID From NKTB Order By ID DESC"));
    QCOMPARE(m_rows->recordCount(), rowCount);
    QCOMPARE(m_rows->readInteger(QStringLiteral("ID")), rowCount);
    // 1000 rows minus the ten above 990, minus row 5, plus row 2000 leaves 990, and 2000 is now
    // the highest.
    QVERIFY(m_connection->execute(QStringLiteral("Delete From NKTB Where ID > 990")));
    QVERIFY(m_connection->execute(QStringLiteral("Delete From NKTB Where ID = 5")));
    QVERIFY(m_connection->execute(insertDocumentText(2000, "0", "新")));
    m_rows->open(QStringLiteral("Select ID From NKTB Order By ID DESC"));
    QCOMPARE(m_rows->recordCount(), 990);
    QCOMPARE(m_rows->readInteger(QStringLiteral("ID")), 2000);

    QStringList expected;
    for (int id = 1; id <= 990; ++id) {
        if (id != 5)
            expected << QString::number(id);
    }
    expected << QStringLiteral("2000");
    QCOMPARE(readAll(QStringLiteral("Select * From NKTB"), "ID"), expected);
    std::reverse(expected.begin(), expected.end());
    QCOMPARE(readAll(QStringLiteral("Select ID From NKTB Order By ID DESC"), "ID"), expected);

    // Rows added while a result is read stay out of it.
    m_rows->open(QStringLiteral("Select ID From NKTB Order By ID DESC"));
    QStringList added;
    for (int id = 2001; id <= 2200; ++id)
        added << insertDocumentText(id, "0", QStringLiteral("后加"));
    executeAll(added);
    QStringList read;
    for (int i = 0; i < m_rows->recordCount(); ++i) {
        read << m_rows->readText(QStringLiteral("ID"));
        m_rows->moveNext();
    }
    QCOMPARE(read, expected);
    QCOMPARE(m_rows->readText(QStringLiteral("ID")), QString());
    executeAll({QStringLiteral("Delete From NKTB Where ID > 2000")});

    // Rows deleted while a result in insertion order is read are missing, and
    // no other row is skipped.
    m_rows->open(QStringLiteral("Select * From NKTB"));
    // IDs up to 100 are deleted after the open, and they read empty. The first 99 entries of the
    // ascending list are IDs 1 to 100 without 5, so mid(99) is what must remain.
    executeAll({QStringLiteral("Delete From NKTB Where ID <= 100")});
    QStringList remaining;
    for (int i = 0; i < m_rows->recordCount(); ++i) {
        if (const QString id = m_rows->readText(QStringLiteral("ID")); !id.isEmpty())
            remaining << id;
        m_rows->moveNext();
    }
    std::reverse(expected.begin(), expected.end());
    QCOMPARE(remaining, expected.mid(99));

    // The count comes from the rows, also after another program changed the
    // table.
    m_connection->close();
    {
        RawConnection other(m_path);
        QVERIFY(other.exec("DELETE FROM NKTB WHERE ID <= 110"));
        QVERIFY(other.exec("INSERT INTO NKTB (ID) VALUES (3000)"));
    }
    QVERIFY(m_connection->open(m_path, QString()));
    m_rows->open(QStringLiteral("Select * From NKTB"));
    QCOMPARE(m_rows->recordCount(), 882);
    QVERIFY(m_connection->execute(insertDocumentText(3001, "0", "新")));
    m_rows->open(QStringLiteral("Select * From NKTB"));
    QCOMPARE(m_rows->recordCount(), 883);
}

void EngineTest::openResultHoldsNoLock() {
    insertSampleRows();
    // Two results stay open on the same connection, one with a Like filter, and both read their
    // first rows.
    m_rows->open(QStringLiteral("Select * From NKTB"));
    RecordSet second;
    second.setConnection(m_connection.get());
    second.open(QStringLiteral("SELECT * FROM NKTB WHERE NTitle like '%文档%'"));
    QCOMPARE(m_rows->readText(QStringLiteral("NTitle")), QStringLiteral("目录甲"));
    QCOMPARE(second.readText(QStringLiteral("NTitle")), QStringLiteral("文档乙"));
    // Another program can take the file for itself while both results are open.
    RawConnection other(m_path);
    // Both results are open, and another program still gets an exclusive lock and releases it.
    QVERIFY(other.exec("BEGIN EXCLUSIVE"));
    QVERIFY(other.exec("COMMIT"));
    // And a write of this connection is on disk at once.
    QVERIFY(m_connection->execute(insertDocumentText(7, "0", "庚")));
    // The engine's write, outside any transaction, is visible to the other connection at once.
    QCOMPARE(other.column("SELECT NTitle FROM NKTB WHERE ID = 7"), QStringList{"庚"});
}

void EngineTest::fixedColumnsComeFirstInFile() {
    // In the SQLite table, the hidden lanjian_row comes first, then ID, NTime and NType, then the
    // Memo columns. int columns are stored as INTEGER; Memo and varchar columns as TEXT.
    RawConnection raw(m_path);
    QCOMPARE(raw.column("SELECT name FROM pragma_table_info('NKTB')"),
             (QStringList{"lanjian_row", "ID", "NTime", "NType", "NFID", "NTitle", "NKey", "NText",
                          "NRemark"}));
    QCOMPARE(raw.column("SELECT type FROM pragma_table_info('NKTB')"),
             (QStringList{"INTEGER", "INTEGER", "TEXT", "INTEGER", "TEXT", "TEXT", "TEXT", "TEXT",
                          "TEXT"}));
    // Statements still see the order of Create Table.
    m_connection->close();
    auto database = sql::SqliteDatabase::open(m_path);
    sql::TableCatalogue catalogue;
    catalogue.load(*database);
    const sql::SelectPlan plan = sql::planSelect(
        std::get<sql::Select>(sql::parseStatement(QStringLiteral("Select * From NKTB"))),
        catalogue);
    QStringList names;
    for (const sql::ResultColumn& column : plan.columns)
        names << column.name;
    QCOMPARE(names,
             (QStringList{"ID", "NFID", "NTitle", "NKey", "NText", "NRemark", "NTime", "NType"}));
}

void EngineTest::foreignSqliteFileOpens() {
    m_connection->close();
    const QString path = m_dir.filePath(QStringLiteral("别人的.db"));
    {
        QFile file(path);
        // NewOnly fails if the file already exists, so the table is made in a new file.
        QVERIFY(file.open(QIODevice::NewOnly));
        file.close();
        RawConnection raw(path);
        QVERIFY(raw.exec("CREATE TABLE NKTB (ID INTEGER, NFID TEXT, NTitle Memo, NTime "
                         "VARCHAR(20), NType int)"));
        QVERIFY(raw.exec("INSERT INTO NKTB VALUES (1, '0', 'a', 't', 1), (2, '1', '0', 't', 0)"));
    }
    QVERIFY2(m_connection->open(path, QString()), qPrintable(m_connection->errorText()));
    // A table made by another program is read as it is: NFID is compared as text, and the title
    // "0" comes back as a text.
    QCOMPARE(titles(QStringLiteral("Select * From NKTB Where NFID='1'")), QStringList{"0"});
    QVERIFY(m_connection->execute(
        QStringLiteral("Insert Into NKTB (ID,NFID,NTitle) Values (3,'1','c')")));
    m_rows->open(QStringLiteral("Select * From NKTB"));
    QCOMPARE(m_rows->recordCount(), 3);
    // The INTEGER column counts as a number column, so comparing it with a text is a type
    // mismatch.
    QVERIFY(!m_connection->execute(QStringLiteral("Delete From NKTB Where ID='1'")));
    QCOMPARE(statesOf(m_connection->errorText()), QStringList{"22018"});
    // The file holds the rows written to it, and nothing of the engine's.
    RawConnection raw(path);
    // Opening and writing added no engine table or other schema object to the file, only NKTB.
    QCOMPARE(raw.column("SELECT name FROM sqlite_master ORDER BY name"), QStringList{"NKTB"});
}

void EngineTest::statementCountCountsFailuresToo() {
    // Two executes and two RecordSet opens count 4, whether they succeed or not. readText and
    // moveNext do not count.
    const quint64 before = m_connection->statementCount();
    m_connection->execute(insertDocumentText(1, "0", "甲"));
    m_connection->execute(QStringLiteral("nonsense"));
    m_rows->open(QStringLiteral("Select * From NKTB"));
    m_rows->open(QStringLiteral("Select * From Nothing"));
    m_rows->readText(QStringLiteral("NTitle"));
    m_rows->moveNext();
    QCOMPARE(m_connection->statementCount(), before + 4);
    m_connection->close();
    // Even an execute on a closed connection counts, giving before + 5.
    m_connection->execute(QStringLiteral("Select * From NKTB"));
    QCOMPARE(m_connection->statementCount(), before + 5);
}

// Runs the tests without a GUI application object. The moc output is included because the Q_OBJECT
// class is declared in this file.
QTEST_GUILESS_MAIN(EngineTest)
#include "tst_engine.moc"
