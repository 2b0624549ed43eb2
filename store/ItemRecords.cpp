#include "store/ItemRecords.h"

#include "store/DatabaseObjects.h"
#include "store/Statements.h"

QString nextItemId(RecordSet& secondaryRecordSet) {
    secondaryRecordSet.open(selectLastId());
    if (secondaryRecordSet.recordCount() <= 0)
        return QStringLiteral("1");
    const double highestId = secondaryRecordSet.readInteger(QStringLiteral("ID"));
    return QString::asprintf("%.13g", highestId + 1);
}

// The highest ID is read and the new row written in one transaction, so that
// a second window saving at the same moment cannot be given the same ID.
std::optional<QString> addItem(DatabaseObjects& database, NewItemKind kind, const QString& parentId,
                               const QString& name, const QString& summary, const QString& body) {
    QString newId;
    const bool added = database.connection.runInTransaction([&] {
        newId = nextItemId(database.secondaryRecordSet);
        const QString time = creationTimeText();
        return database.connection.execute(
            kind == NewItemKind::Document
                ? insertDocument(newId, parentId, name, summary, body, time)
                : insertDirectory(newId, parentId, name, summary, body, time));
    });
    if (!added)
        return std::nullopt;
    return newId;
}

bool addDocument(DatabaseObjects& database, const QString& parentId, const QString& name,
                 const QString& summary, const QString& body) {
    return addItem(database, NewItemKind::Document, parentId, name, summary, body).has_value();
}

bool addDirectory(DatabaseObjects& database, const QString& parentId, const QString& name,
                  const QString& summary, const QString& body) {
    return addItem(database, NewItemKind::Directory, parentId, name, summary, body).has_value();
}

bool modifyItem(DatabaseObjects& database, const QString& id, const QString& name,
                const QString& summary, const QString& body) {
    // All three texts change together, or none does (a crash in between
    // would otherwise leave a half-modified item).
    DatabaseConnection& connection = database.connection;
    return connection.runInTransaction([&] {
        return connection.execute(updateTitle(id, name)) &&
               connection.execute(updateKey(id, summary)) &&
               connection.execute(updateText(id, body));
    });
}
