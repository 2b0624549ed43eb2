#pragma once

#include <QList>
#include <QString>
#include <optional>

class DatabaseConnection;

// One deletion in the trash: a document, or a directory with the documents
// that went with it, deleted by one statement or transaction.
struct Deletion {
    qint64 time = 0;          // milliseconds since the epoch; names the deletion
    QString title;            // of the item deleted at its top
    QString formerParentId;   // "0" for the top level
    QString formerParentName; // the former parent's name; empty when it is gone or the top level
    int documents = 0;        // documents among the rows
};

// One earlier state of an item, without its body.
struct Version {
    qint64 time = 0; // of the modification that replaced it; names the version
    QString title;
    qint64 size = 0; // of the body, in characters
};

struct VersionTexts {
    QString title;
    QString key;
    QString text;
};

// The trash and the versions of the open knowledge base (kept in files the
// program made that it may write; elsewhere there are none). Each operation
// runs as one transaction; a failing one returns false, an empty list or no
// value, and the connection's errorText says why.
class KeptChanges {
public:
    // Deleted items go for good after that many days.
    static constexpr int trashDays = 30;

    explicit KeptChanges(DatabaseConnection& connection) : m_connection(connection) {}

    // The deletions in the trash, the newest first. Reads no bodies.
    QList<Deletion> deletions();
    // Puts the deletion's rows back, every column as it was, under their
    // former parent, or under the top level when that is no longer a
    // directory. A row whose ID has been taken since gets the next free one
    // (the highest + 1) and its documents follow it. The item's versions
    // return with it. The ID the deletion's top item has now; no value on
    // failure or when the deletion is no longer there.
    std::optional<QString> restore(qint64 deletionTime);
    // Removes the deletion and its items' versions for good.
    bool purge(qint64 deletionTime);
    // Removes every deletion made before that time for good. Writes nothing
    // when there is none.
    bool purgeBefore(qint64 time);

    // The kept versions of item id (decimal text), the newest first.
    QList<Version> versions(const QString& id);
    // The texts of one version of item id.
    std::optional<VersionTexts> versionTexts(const QString& id, qint64 versionTime);

private:
    DatabaseConnection& m_connection;
};
