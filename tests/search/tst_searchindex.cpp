#include "search/SearchIndexBuilder.h"
#include "search/SearchPanel.h"
#include "store/RecordSet.h"
#include "store/SearchIndexing.h"
#include "store/Statements.h"
#include "tests/store/support/RawConnection.h"
#include "tests/support/RecordingViews.h"
#include "tests/support/TestKnowledgeBases.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRandomGenerator>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

class NoActions : public SearchResultActions {
public:
    void showFoundItem(const QString&, const QString&) override {}
    bool isEditing() const override { return false; }
    void startModifySession(int) override {}
};

// What a search shows: its entries ("name|ID") and its status messages.
struct Shown {
    QStringList entries;
    QStringList messages;
    bool operator==(const Shown&) const = default;
};

// A knowledge base with the real search panel on it.
class Searched {
public:
    Searched()
        : m_panel(SearchControls{&m_searchBox, &m_title, &m_summary, &m_body, &m_list},
                  base.database(), m_status, m_actions) {}

    Shown search(const QString& keyword, int columns) {
        m_title.setChecked(columns & 1);
        m_summary.setChecked(columns & 2);
        m_body.setChecked(columns & 4);
        m_searchBox.setText(keyword);
        m_status.messages.clear();
        m_panel.runSearch();
        Shown shown{{}, m_status.messages};
        for (int row = 0; row < m_list.count(); ++row)
            shown.entries << m_list.item(row)->text() + u'|' +
                                 m_list.item(row)->data(SearchPanel::entryValueRole).toString();
        return shown;
    }
    bool buildIndex() {
        for (int step = 0; step < 10000; ++step) {
            const auto progress =
                SearchIndexing(base.database().connection).buildStep(std::chrono::milliseconds(0));
            if (!progress)
                return false;
            if (progress->complete)
                return true;
        }
        return false;
    }
    bool indexCurrent() {
        return SearchIndexing(base.database().connection).needsNoBuilding() &&
               base.database().connection.isConnected();
    }

    TestKnowledgeBase base;

private:
    QLineEdit m_searchBox;
    QCheckBox m_title, m_summary, m_body;
    QListWidget m_list;
    RecordingStatus m_status;
    NoActions m_actions;
    SearchPanel m_panel;
};

// Pieces the random texts are made of: Chinese, ASCII in both cases,
// letters that fold beyond ASCII (KELVIN SIGN, LONG S, sharp s, sigma),
// characters beyond the BMP with and without case, markup, the pattern
// characters, quotes, NUL and a lone surrogate.
const QStringList& pieces() {
    static const QStringList all = {u"知"_s,
                                    u"识"_s,
                                    u"库"_s,
                                    u"岚笺"_s,
                                    u"学习"_s,
                                    u"a"_s,
                                    u"b"_s,
                                    u"c"_s,
                                    u"A"_s,
                                    u"B"_s,
                                    u"C"_s,
                                    u"k"_s,
                                    u"K"_s,
                                    u"\u212A"_s,
                                    u"s"_s,
                                    u"S"_s,
                                    u"\u017F"_s,
                                    u"ß"_s,
                                    u"\u1E9E"_s,
                                    u"σ"_s,
                                    u"ς"_s,
                                    u"Σ"_s,
                                    u"%"_s,
                                    u"_"_s,
                                    u"'"_s,
                                    u"<"_s,
                                    u">"_s,
                                    u"<b>"_s,
                                    u"<code>"_s,
                                    u"</code>"_s,
                                    u" "_s,
                                    u"😀"_s,
                                    u"\U0001E900"_s,
                                    u"\U0001E922"_s,
                                    QString(QChar(0)),
                                    QString(QChar(0xD800))};
    return all;
}

QString randomText(QRandomGenerator& random, int maxPieces) {
    QString text;
    const int count = random.bounded(maxPieces + 1);
    for (int i = 0; i < count; ++i)
        text += pieces()[random.bounded(pieces().size())];
    return text;
}

QString valueOrNull(QRandomGenerator& random, const QString& text) {
    return random.bounded(12) == 0 ? u"Null"_s : quotedText(text);
}

QString randomRow(QRandomGenerator& random, int id) {
    return u"Insert Into NKTB (ID,NFID,NTitle,NKey,NText,NType) Values (%1,'0',%2,%3,%4,1)"_s
        .arg(id)
        .arg(valueOrNull(random, randomText(random, 4)), valueOrNull(random, randomText(random, 3)),
             valueOrNull(random, randomText(random, 14)));
}

QString randomChange(QRandomGenerator& random, int& nextId) {
    const int id = 1 + random.bounded(nextId);
    switch (random.bounded(4)) {
    case 0:
        return randomRow(random, nextId++);
    case 1:
        return u"Delete From NKTB Where ID=%1"_s.arg(id);
    case 2:
        return u"Update NKTB Set NTitle=%1 Where ID=%2"_s.arg(
            valueOrNull(random, randomText(random, 4)), QString::number(id));
    default:
        return u"Update NKTB Set NText=%1, NKey=%2 Where ID=%3"_s.arg(
            valueOrNull(random, randomText(random, 14)), valueOrNull(random, randomText(random, 3)),
            QString::number(id));
    }
}

// Keywords of every kind: random ones, pieces of the rows' joined columns
// (also across two columns), in other letter case, with pattern characters,
// short and empty.
QStringList randomKeywords(QRandomGenerator& random, const QStringList& joinedTexts, int count) {
    QStringList keywords = {QString(), u"知识库"_s, u"abc"_s, u"%"_s, u"_"_s, u"ab"_s};
    while (keywords.size() < count) {
        QString keyword;
        if (random.bounded(2) == 0 && !joinedTexts.isEmpty()) {
            const QString& text = joinedTexts[random.bounded(joinedTexts.size())];
            const int start = text.isEmpty() ? 0 : random.bounded(text.size());
            keyword = text.mid(start, 1 + random.bounded(7));
        } else {
            keyword = randomText(random, 5);
        }
        if (random.bounded(4) == 0)
            keyword = keyword.toUpper();
        keywords << keyword;
    }
    return keywords;
}

QStringList joinedTexts(TestKnowledgeBase& base) {
    RawConnection raw(base.path());
    return raw.column("SELECT coalesce(NTitle,'') || coalesce(NKey,'') || coalesce(NText,'') "
                      "FROM NKTB");
}

} // namespace

// The search with the index gives what the scan of every row gives: the same
// entries in the same order and the same messages.
class SearchIndexTest : public QObject {
    Q_OBJECT

private slots:
    void indexedSearchEqualsTheScan_data();
    void indexedSearchEqualsTheScan();
    void writesWhileTheIndexIsBuilt();
    void anotherProgramsChangesAreNeverMissed();
    void theIndexNarrowsTheSearch();
    void otherStatementsKeepTheirResults();
    void filesTheProgramDidNotMakeStayUnindexed();
    void builderShowsItsProgress();
    void anotherProgramsLockPutsTheBuildingOff();

private:
    // Every keyword in every choice of columns, on both.
    void compareSearches(Searched& indexed, Searched& scanned, const QStringList& keywords);
};

void SearchIndexTest::compareSearches(Searched& indexed, Searched& scanned,
                                      const QStringList& keywords) {
    for (const QString& keyword : keywords) {
        for (int columns = 1; columns <= 7; ++columns) {
            const Shown expected = scanned.search(keyword, columns);
            const Shown shown = indexed.search(keyword, columns);
            if (shown != expected) {
                qWarning() << "keyword" << keyword << "columns" << columns;
                QCOMPARE(shown.entries, expected.entries);
                QCOMPARE(shown.messages, expected.messages);
            }
        }
    }
}

void SearchIndexTest::indexedSearchEqualsTheScan_data() {
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 2u, 3u})
        QTest::addRow("seed %u", seed) << seed;
}

void SearchIndexTest::indexedSearchEqualsTheScan() {
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    Searched indexed;
    Searched scanned;
    QVERIFY(indexed.base.isReady() && scanned.base.isReady());
    int nextId = 1;
    for (; nextId <= 120; ++nextId) {
        const QString row = randomRow(random, nextId);
        QVERIFY(indexed.base.execute(row));
        QVERIFY(scanned.base.execute(row));
    }
    QVERIFY(indexed.buildIndex());
    QVERIFY(indexed.indexCurrent());
    compareSearches(indexed, scanned, randomKeywords(random, joinedTexts(scanned.base), 50));

    // The index follows every insert, update and delete.
    for (int change = 0; change < 80; ++change) {
        const QString statement = randomChange(random, nextId);
        QCOMPARE(indexed.base.execute(statement), scanned.base.execute(statement));
    }
    // Changes rolled back leave the index as the rows are.
    for (int change = 0; change < 10; ++change) {
        const QString statement = randomChange(random, nextId);
        QVERIFY(!indexed.base.database().connection.runInTransaction(
            [&] { return indexed.base.execute(statement) && false; }));
    }
    QVERIFY(indexed.indexCurrent());
    compareSearches(indexed, scanned, randomKeywords(random, joinedTexts(scanned.base), 50));
}

void SearchIndexTest::writesWhileTheIndexIsBuilt() {
    QRandomGenerator random(7);
    Searched indexed;
    Searched scanned;
    int nextId = 1;
    for (; nextId <= 100; ++nextId) {
        const QString row = randomRow(random, nextId);
        QVERIFY(indexed.base.execute(row));
        QVERIFY(scanned.base.execute(row));
    }
    // Steps of a few rows, with changes to rows in and beyond the part built.
    for (int round = 0; round < 12; ++round) {
        QVERIFY(SearchIndexing(indexed.base.database().connection)
                    .buildStep(std::chrono::milliseconds(0)));
        QVERIFY(!indexed.indexCurrent() || round > 5);
        for (int change = 0; change < 5; ++change) {
            const QString statement = randomChange(random, nextId);
            QCOMPARE(indexed.base.execute(statement), scanned.base.execute(statement));
        }
        compareSearches(indexed, scanned, {u"知识库"_s, u"abc"_s});
    }
    QVERIFY(indexed.buildIndex());
    compareSearches(indexed, scanned, randomKeywords(random, joinedTexts(scanned.base), 40));
}

void SearchIndexTest::anotherProgramsChangesAreNeverMissed() {
    Searched indexed;
    Searched scanned;
    for (Searched* searched : {&indexed, &scanned}) {
        QVERIFY(searched->base.addDocument(1, 0, u"标题甲"_s, u"正文甲"_s));
        QVERIFY(searched->base.addDocument(2, 0, u"标题乙"_s, u"正文乙"_s));
    }
    QVERIFY(indexed.buildIndex());
    // Plain SQLite writes: a changed title, a new row, and bytes that form a
    // character only where two columns meet (the title ends with the first
    // byte of 你, the summary begins with the other two).
    const char* const changes[] = {
        "UPDATE NKTB SET NTitle = 'abcdef' WHERE ID = 1",
        "INSERT INTO NKTB (ID, NFID, NTitle, NKey, NText, NType) VALUES (3, '0', 'x', 'y', "
        "'zzzQQQ', 1)",
        "UPDATE NKTB SET NTitle = 'a' || CAST(X'E4' AS TEXT), NKey = CAST(X'BDA0' AS TEXT) || 'b' "
        "WHERE ID = 2",
        "DELETE FROM NKTB WHERE ID = 3",
    };
    const QStringList keywords = {u"abcdef"_s, u"qqq"_s, u"a你b"_s, u"题甲正"_s, u"标题"_s};
    for (const char* change : changes) {
        for (Searched* searched : {&indexed, &scanned}) {
            RawConnection raw(searched->base.path());
            QVERIFY(raw.exec(change));
        }
        QVERIFY(!indexed.indexCurrent());
        compareSearches(indexed, scanned, keywords);
        // Built anew from the rows as they are now.
        QVERIFY(indexed.buildIndex());
        QVERIFY(indexed.indexCurrent());
        compareSearches(indexed, scanned, keywords);
    }
    // The program's own write first finds the index stale and empties it,
    // so that it never works on what another program changed.
    RawConnection(indexed.base.path()).exec("UPDATE NKTB SET NText = 'qqq' WHERE ID = 1");
    RawConnection(scanned.base.path()).exec("UPDATE NKTB SET NText = 'qqq' WHERE ID = 1");
    for (Searched* searched : {&indexed, &scanned})
        QVERIFY(searched->base.execute(u"Update NKTB Set NKey='qqqq' Where ID=1"_s));
    compareSearches(indexed, scanned, keywords);
    QVERIFY(indexed.buildIndex());
    compareSearches(indexed, scanned, keywords);
}

// A keyword of three characters or more takes the index's candidates: an
// index emptied behind the engine's back (without a change to the rows)
// finds nothing; shorter keywords read every row.
void SearchIndexTest::theIndexNarrowsTheSearch() {
    Searched indexed;
    QVERIFY(indexed.base.addDocument(1, 0, u"知识库"_s, u"正文"_s));
    QVERIFY(indexed.buildIndex());
    QCOMPARE(indexed.search(u"知识库"_s, 7).entries, QStringList{u"知识库|1"_s});
    RawConnection(indexed.base.path())
        .exec("INSERT INTO lanjian_search (lanjian_search) VALUES ('delete-all')");
    QCOMPARE(indexed.search(u"知识库"_s, 7).entries,
             QStringList{SearchPanel::noResultText + u"|-1"_s});
    QCOMPARE(indexed.search(u"知识"_s, 7).entries, QStringList{u"知识库|1"_s});
    QCOMPARE(indexed.search(u"知%库"_s, 1).entries, QStringList{u"知识库|1"_s});
}

// Statements of other shapes than the search's, and searches the index can
// take in another form (a column list, an order, a pattern), yield the same
// rows as without the index.
void SearchIndexTest::otherStatementsKeepTheirResults() {
    Searched indexed;
    Searched scanned;
    QRandomGenerator random(11);
    for (int id = 1; id <= 60; ++id) {
        const QString row = randomRow(random, id);
        QVERIFY(indexed.base.execute(row));
        QVERIFY(scanned.base.execute(row));
    }
    QVERIFY(indexed.buildIndex());
    const QString statements[] = {
        u"Select ID From NKTB Where NTitle like '%ab%'"_s,
        u"Select * From NKTB Where NKey+NText like '%bc%' Order By ID Desc"_s,
        u"Select ID From NKTB Where NTitle+NKey+NText like 'a%b_c%'"_s,
        u"Select ID From NKTB Where NText+NTitle like '%abc%'"_s,
        u"Select ID From NKTB Where NTitle+NTitle like '%abc%'"_s,
        u"Select ID From NKTB Where NTitle not like '%abc%'"_s,
        u"Select ID From NKTB Where NTitle like '%abc%' Or NKey like '%学习%'"_s,
        u"Select ID From NKTB Where NTitle & NKey like '%abc%'"_s,
        u"Select ID From NKTB Where NRemark+NTitle like '%abc%'"_s,
    };
    for (const QString& statement : statements) {
        QStringList ids[2];
        for (Searched* searched : {&indexed, &scanned}) {
            RecordSet& rows = searched->base.database().primaryRecordSet;
            rows.open(statement);
            QStringList& found = ids[searched == &indexed ? 0 : 1];
            for (int row = 0; row < rows.recordCount(); ++row, rows.moveNext())
                found << rows.readText(u"ID"_s);
            found << QString::number(rows.recordCount());
        }
        QCOMPARE(ids[0], ids[1]);
    }
}

void SearchIndexTest::filesTheProgramDidNotMakeStayUnindexed() {
    // Another program's trigger makes the file read only.
    Searched foreign;
    QVERIFY(foreign.base.addDocument(1, 0, u"知识库"_s));
    foreign.base.database().connection.close();
    QVERIFY(RawConnection(foreign.base.path())
                .exec("CREATE TRIGGER other AFTER INSERT ON NKTB BEGIN SELECT 1; END"));
    QVERIFY(foreign.base.database().connection.open(foreign.base.path(), QString()));
    // A file without the program's application id.
    Searched unknown;
    QVERIFY(unknown.base.addDocument(1, 0, u"知识库"_s));
    QVERIFY(RawConnection(unknown.base.path()).exec("PRAGMA application_id = 0"));
    QVERIFY(unknown.base.database().connection.open(unknown.base.path(), QString()));
    for (Searched* searched : {&foreign, &unknown}) {
        QVERIFY(SearchIndexing(searched->base.database().connection).needsNoBuilding());
        QVERIFY(!SearchIndexing(searched->base.database().connection)
                     .buildStep(std::chrono::milliseconds(0)));
        QCOMPARE(
            RawConnection(searched->base.path())
                .column("SELECT count(*) FROM sqlite_master WHERE name LIKE 'lanjian_search%'"),
            QStringList{u"0"_s});
        QCOMPARE(searched->search(u"知识库"_s, 7).entries, QStringList{u"知识库|1"_s});
    }
}

void SearchIndexTest::builderShowsItsProgress() {
    TestKnowledgeBase base;
    for (int id = 1; id <= 80; ++id)
        QVERIFY(base.addDocument(id, 0, u"文档%1"_s.arg(id)));
    RecordingStatus status;
    // Sixteen rows a step: five steps.
    SearchIndexBuilder builder(base.database().connection, status, std::chrono::milliseconds(0));
    builder.start();
    QTRY_VERIFY(!builder.isBuilding());
    QCOMPARE(status.messages, (QStringList{u"正在建立搜索索引… 20%"_s, u"正在建立搜索索引… 40%"_s,
                                           u"正在建立搜索索引… 60%"_s, u"正在建立搜索索引… 80%"_s,
                                           u"搜索索引已建立"_s}));
    QVERIFY(SearchIndexing(base.database().connection).needsNoBuilding());
    // An index built in one step shows nothing; a current one is not built again.
    status.messages.clear();
    QVERIFY(base.execute(u"Update NKTB Set NTitle='x' Where ID=1"_s));
    builder.start();
    QVERIFY(!builder.isBuilding());
    RawConnection(base.path()).exec("UPDATE NKTB SET NTitle = 'y' WHERE ID = 2");
    builder.start();
    QTRY_VERIFY(!builder.isBuilding());
    QCOMPARE(status.messages.size(), 5);
    builder.stop();
}

// A step finds the file locked by another program: it gives up at once,
// changing nothing, and a later step builds the index.
void SearchIndexTest::anotherProgramsLockPutsTheBuildingOff() {
    Searched indexed;
    QVERIFY(indexed.base.addDocument(1, 0, u"知识库"_s));
    {
        RawConnection other(indexed.base.path());
        QVERIFY(other.exec("BEGIN IMMEDIATE"));
        QVERIFY(!SearchIndexing(indexed.base.database().connection)
                     .buildStep(std::chrono::milliseconds(0)));
        QVERIFY(other.exec("COMMIT"));
    }
    QCOMPARE(RawConnection(indexed.base.path())
                 .column("SELECT count(*) FROM sqlite_master WHERE name LIKE 'lanjian_search%'"),
             QStringList{u"0"_s});
    QVERIFY(indexed.buildIndex());
    QCOMPARE(indexed.search(u"知识库"_s, 7).entries, QStringList{u"知识库|1"_s});
}

QTEST_MAIN(SearchIndexTest)
#include "tst_searchindex.moc"
