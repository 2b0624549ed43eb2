/*
 * Test helper that builds and inspects a knowledge base file on disk through the store's own
 * database objects. The constructor creates the file, and each later call opens it afresh through
 * an OpenFile that lives only for that call, so no connection is held between calls and the
 * program under test can open the file in the meantime. Items are added through the store's
 * addDirectory and addDocument, and the new item's ID is read back afterwards.
 */
#include "KnowledgeBaseFile.h"

#include "store/DatabaseObjects.h"
#include "store/ItemRecords.h"
#include "store/Statements.h"
#include "tests/support/TestKnowledgeBases.h"

#include <QTest>

namespace {

// The database objects on the file for the length of one call.
struct OpenFile {
    // A failed open is recorded as a test failure, but the object is still built, so the calling
    // method goes on with an unopened connection.
    explicit OpenFile(const QString& path) {
        if (!objects.connection.open(path, QString()))
            QTest::qFail(qPrintable("cannot open " + path + ": " + objects.connection.errorText()),
                         __FILE__, __LINE__);
    }

    DatabaseObjects objects;
};

} // namespace

KnowledgeBaseFile::KnowledgeBaseFile(QString path) : m_path(std::move(path)) {
    QVERIFY(createKnowledgeBaseFile(m_path));
}

int KnowledgeBaseFile::addDirectory(int parentId, const QString& name, const QString& body) {
    return add(true, parentId, name, QString(), body);
}

int KnowledgeBaseFile::addDocument(int parentId, const QString& name, const QString& summary,
                                   const QString& body) {
    return add(false, parentId, name, summary, body);
}

// The parent ID goes to the store as decimal text. After a successful add, the ID is read from the
// first row of selectLastId. On failure the test is failed and 0 is returned.
int KnowledgeBaseFile::add(bool directory, int parentId, const QString& name,
                           const QString& summary, const QString& body) {
    OpenFile file(m_path);
    const QString parent = QString::number(parentId);
    const bool added = directory ? ::addDirectory(file.objects, parent, name, summary, body)
                                 : ::addDocument(file.objects, parent, name, summary, body);
    if (!added) {
        QTest::qFail(qPrintable("cannot add " + name), __FILE__, __LINE__);
        return 0;
    }
    RecordSet& rows = file.objects.primaryRecordSet;
    rows.open(selectLastId());
    return rows.readInteger(QStringLiteral("ID"));
}

// Reads the item's fields into a Row in the order NFID, NTitle, NKey, NText, NTime, NType. An
// empty result gives nullopt.
std::optional<KnowledgeBaseFile::Row> KnowledgeBaseFile::row(int id) const {
    OpenFile file(m_path);
    RecordSet& rows = file.objects.primaryRecordSet;
    rows.open(selectItemById(QString::number(id)));
    if (rows.recordCount() <= 0)
        return std::nullopt;
    return Row{rows.readText(QStringLiteral("NFID")),  rows.readText(QStringLiteral("NTitle")),
               rows.readText(QStringLiteral("NKey")),  rows.readText(QStringLiteral("NText")),
               rows.readText(QStringLiteral("NTime")), rows.readInteger(QStringLiteral("NType"))};
}

// Collects the ID of each row of selectLastId's record set, stepping with moveNext for recordCount
// rows.
QList<int> KnowledgeBaseFile::ids() const {
    OpenFile file(m_path);
    RecordSet& rows = file.objects.primaryRecordSet;
    rows.open(selectLastId());
    QList<int> ids;
    const int count = rows.recordCount();
    for (int row = 0; row < count; ++row) {
        ids.append(rows.readInteger(QStringLiteral("ID")));
        rows.moveNext();
    }
    return ids;
}
