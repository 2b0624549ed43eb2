#include "store/sql/Engine.h"
#include "store/sql/SqlFailure.h"
#include "tests/store/support/RawConnection.h"
#include "tests/store/support/StoreFiles.h"
#include "tests/support/TestKnowledgeBases.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <functional>

namespace {

// Statement shapes as the program writes them, and a few it never writes;
// each {t} takes a random literal that is most often a text, each {i} one
// that is most often an integer.
const std::array shapes = {
    "Select * From NKTB Where NFID={t}",
    "Select ID,NTitle,NType From NKTB Where NFID={t} Order By ID",
    "Select * From NKTB Where NType={i} And NFID={t}",
    "Select * From NKTB Where NFID={t} And NType={i}",
    "Select NTitle,NKey From NKTB Where NTitle Like {t} Order By NTitle Desc",
    "Select * From NKTB Where NTitle+NKey+NText Like {t}",
    "Select ID From NKTB Where ID>{i} Or NKey Is Null Order By NKey",
    "Select ID,NKey From NKTB Where NKey={t} & NTitle Or Not NText Like {t}",
    "Select NTitle From NKTB Where ID=-{i}",
    "select nTitle from nktb where nfid = {t};",
    "Select * From NKTB Where NFID={t} Order By NoSuchColumn",
    "Select * From NKTB Order By NTitle",
    "Insert Into NKTB (ID,NFID,NTitle,NKey,NText,NRemark,NTime,NType) "
    "Values ({i},{t},{t},{t},{t},{t},{t},{i})",
    "Insert Into NKTB (ID,NFID,NTitle,NType) Values ({i},{t},{t},{i})",
    "Insert Into NKTB Values ({i},{t},{t},{t},{t},{t},{t},{i})",
    "Update NKTB Set NTitle={t}, NKey={t} Where ID={i}",
    "Update NKTB Set NText=NText+{t} Where NFID={t}",
    "Update NKTB Set NType=NType+{i} Where NTitle Like {t}",
    "Delete From NKTB Where ID={i}",
    "Delete From NKTB Where NKey Like {t} And NType<>{i}",
};

// Texts that touch what literals may change: like patterns, quotes, texts
// that look like numbers, names and keywords, Chinese and empty texts.
const std::array texts = {
    "",           "0",      "12",
    "-3",         "1e3",    "O'Brien",
    "''",         "%",      "_",
    "a%",         "%中%",   "_b",
    "中文标题",   "[NKTB]", "NULL",
    "a''b",       " ",      "100%",
    "\\",         "Select", "%'%",
    "知识库条目", "'; --",  "[%]",
    "a_b_c",      "x\r\ny", "2012年3月5日9时7分2秒",
};

// Integers beyond what a column holds, or beyond 64 bits, or with leading
// zeros; most integers are small ones.
const std::array unusualIntegers = {
    "007", "2147483647", "2147483648", "4294967296", "9223372036854775807", "9223372036854775808",
};

QString textLiteral(QString text) {
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

// A literal of the kind asked for, or now and then of another kind.
QString randomLiteral(QRandomGenerator& random, bool text) {
    const int choice = random.bounded(20);
    if (choice == 0)
        return QStringLiteral("NULL");
    if (choice == 1)
        return textLiteral(QString(300, u'长')); // longer than a varchar(255) holds
    if (text == (choice > 3))
        return textLiteral(QString::fromUtf8(texts[random.bounded(int(texts.size()))]));
    if (random.bounded(10) == 0)
        return QString::fromLatin1(unusualIntegers[random.bounded(int(unusualIntegers.size()))]);
    return QString::number(random.bounded(20));
}

QString randomStatement(QRandomGenerator& random) {
    QString statement = QString::fromUtf8(shapes[random.bounded(int(shapes.size()))]);
    for (qsizetype slot = statement.indexOf(u'{'); slot >= 0; slot = statement.indexOf(u'{')) {
        const QString literal = randomLiteral(random, statement.at(slot + 1) == u't');
        statement.replace(slot, 3, literal);
    }
    return statement;
}

// What an operation gives: its value, or the error record of its failure.
QString outcome(const std::function<QString()>& operation) {
    try {
        return operation();
    } catch (const sql::SqlFailure& failure) {
        return QStringLiteral("failed: ") + sql::errorRecordText(failure);
    }
}

// Every row of a Select with every column, as the record sets read them.
QString selectOutcome(sql::Engine& engine, const QString& statement) {
    return outcome([&] {
        const sql::BoundSelect select = engine.planSelect(statement);
        QStringList rows;
        for (const qint64 rowid : engine.rowids(select)) {
            QStringList values{QString::number(rowid)};
            for (const sql::ResultColumn& column : select.plan->columns)
                values << column.name + QLatin1Char('=') + engine.readColumn(column.reads, rowid);
            rows << values.join(QLatin1Char('|'));
        }
        return rows.join(QLatin1Char('\n'));
    });
}

// The statement as DatabaseConnection::execute runs it, then as a record
// set opens it.
QString statementOutcome(sql::Engine& engine, const QString& statement) {
    return outcome([&] {
               engine.execute(statement);
               return QStringLiteral("ran");
           }) +
           QLatin1Char('\n') + selectOutcome(engine, statement);
}

} // namespace

class StatementCacheTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void shapesShareKeysOnlyWhenTokensAgree();
    void cachedStatementsGiveWhatFreshOnesGive();
    void schemaChangedByAnotherConnectionIsSeen();

private:
    QString newKnowledgeBase(const QString& name);

    std::unique_ptr<QTemporaryDir> m_directory;
};

void StatementCacheTest::init() {
    m_directory = std::make_unique<QTemporaryDir>();
    QVERIFY(m_directory->isValid());
}

QString StatementCacheTest::newKnowledgeBase(const QString& name) {
    const QString path = m_directory->filePath(name);
    if (!createKnowledgeBaseFile(path))
        return QString();
    return path;
}

void StatementCacheTest::shapesShareKeysOnlyWhenTokensAgree() {
    const auto keyOf = [](const char* statement) {
        const std::optional<sql::StatementShape> shape = sql::shapeOf(QString::fromUtf8(statement));
        return shape ? shape->key : QStringLiteral("(none)");
    };
    const auto literalsOf = [](const char* statement) {
        return sql::shapeOf(QString::fromUtf8(statement))->literals;
    };
    // Literals of one kind share the key; another kind, NULL, a name or a
    // number inside a name does not.
    QCOMPARE(keyOf("Select * From T Where A='1' And B=2"),
             keyOf("Select * From T Where A='O''Brien' And B=34"));
    QCOMPARE_NE(keyOf("Select * From T Where A='1'"), keyOf("Select * From T Where A=1"));
    QCOMPARE_NE(keyOf("Select * From T Where A='1'"), keyOf("Select * From T Where A=NULL"));
    QCOMPARE_NE(keyOf("Select * From T Where A='1'"), keyOf("Select * From T Where A=B"));
    QCOMPARE_NE(keyOf("Select * From T2 Where A=1"), keyOf("Select * From T3 Where A=1"));
    QCOMPARE_NE(keyOf("Select * From [a'b] Where A=1"), keyOf("Select * From [a'c] Where A=1"));
    QCOMPARE(literalsOf("Insert Into T Values ('a''b', 007, '[x]', '')"),
             (std::vector<sql::SqlValue>{QStringLiteral("a'b"), qint64(7), QStringLiteral("[x]"),
                                         QString()}));
    // What tokenize refuses, and integers beyond 64 bits, have no shape.
    for (const char* refused :
         {"Select * From T Where A='open", "Select * From [T", "Select * From T Where A=12x",
          "Select * From T Where A=\"x\"", "Select * From T Where A=9223372036854775808"})
        QCOMPARE(keyOf(refused), QStringLiteral("(none)"));
}

void StatementCacheTest::cachedStatementsGiveWhatFreshOnesGive() {
    const QString cachedPath = newKnowledgeBase(QStringLiteral("cached.db"));
    const QString smallPath = newKnowledgeBase(QStringLiteral("small.db"));
    const QString freshPath = newKnowledgeBase(QStringLiteral("fresh.db"));
    QVERIFY(!cachedPath.isEmpty() && !smallPath.isEmpty() && !freshPath.isEmpty());
    sql::Engine fresh(freshPath, 0);
    sql::Engine cached(cachedPath);
    // Fewer shapes than the mix has, so that shapes are dropped and
    // translated again too.
    sql::Engine small(smallPath, 4);
    const std::array<sql::Engine*, 2> engines = {&cached, &small};
    QRandomGenerator random(20260412);
    int transactionDepth = 0;
    for (int step = 0; step < 2000; ++step) {
        const int choice = random.bounded(100);
        // Transactions, whose rollback reloads the catalogue.
        if (choice < 3) {
            const auto begin = [](sql::Engine& engine) {
                return outcome([&] {
                    engine.begin();
                    return QStringLiteral("began");
                });
            };
            const QString expected = begin(fresh);
            for (sql::Engine* engine : engines)
                QCOMPARE(begin(*engine), expected);
            ++transactionDepth;
            continue;
        }
        if (choice < 6 && transactionDepth > 0) {
            const bool commit = choice == 4;
            const auto end = [commit](sql::Engine& engine) {
                return outcome([&] {
                    commit ? engine.commit() : engine.rollback();
                    return QStringLiteral("ended");
                });
            };
            const QString expected = end(fresh);
            for (sql::Engine* engine : engines)
                QCOMPARE(end(*engine), expected);
            --transactionDepth;
            continue;
        }
        const QString statement = randomStatement(random);
        const QString expected = statementOutcome(fresh, statement);
        for (sql::Engine* engine : engines)
            QCOMPARE(statementOutcome(*engine, statement), expected);
    }
    const QString everyRow = QStringLiteral("Select * From NKTB Order By ID");
    const QString expected = selectOutcome(fresh, everyRow);
    QVERIFY(expected.count(QLatin1Char('\n')) > 20);
    for (sql::Engine* engine : engines)
        QCOMPARE(selectOutcome(*engine, everyRow), expected);
}

void StatementCacheTest::schemaChangedByAnotherConnectionIsSeen() {
    const QString path = newKnowledgeBase(QStringLiteral("changed.db"));
    QVERIFY(!path.isEmpty());
    {
        RawConnection other(path);
        QVERIFY(other.exec("CREATE TABLE Notes (Body TEXT)"));
    }
    sql::Engine engine(path);
    const QString deleteText = QStringLiteral("Delete From Notes Where Body='%1'");
    engine.execute(deleteText.arg(1));
    engine.execute(deleteText.arg(2));
    // Another program makes Body an integer column between two runs of the
    // shape: the next run fails as on an engine that never saw the shape,
    // since a text no longer compares with Body.
    {
        RawConnection other(path);
        QVERIFY(other.exec("DROP TABLE Notes; CREATE TABLE Notes (Body INTEGER)"));
    }
    const auto run = [](sql::Engine& target, const QString& statement) {
        return outcome([&] {
            target.execute(statement);
            return QStringLiteral("ran");
        });
    };
    sql::Engine fresh(path, 0);
    const QString expected = run(fresh, deleteText.arg(3));
    QVERIFY(expected.startsWith(QStringLiteral("failed: ")));
    QCOMPARE(run(engine, deleteText.arg(3)), expected);
}

QTEST_GUILESS_MAIN(StatementCacheTest)
#include "tst_statementcache.moc"
