/*
 * Does the benchmark's work through the program's own store. writeNewKnowledgeBase and
 * openKnowledgeBase make and open the file, the functions of store/Statements build SQL text that
 * the DatabaseConnection executes, and reads walk the two RecordSets held in m_database. Each read
 * holds a ReadSnapshot for its whole length. It tallies what it reads the way PlainSqliteTarget
 * does, so both targets give equal numbers for the same data.
 */
#include "bench/ProgramTarget.h"

#include "bench/SampleTree.h"
#include "store/ItemRecords.h"
#include "store/Statements.h"

#include <QFileInfo>

#include <cstdio>

bool ProgramTarget::build(const QString& path, const SampleTree& tree) {
    const QFileInfo file(path);
    // The path must end in .db; its folder and its name without the suffix go to
    // writeNewKnowledgeBase, so "/tmp/x/big.db" gives folder "/tmp/x" and name "big". The item
    // table is created after the file is opened.
    if (file.suffix() != QLatin1String("db") ||
        writeNewKnowledgeBase(file.absolutePath(), file.completeBaseName()) != Creation::Written ||
        !open(path) || !m_database.connection.execute(createItemTable()))
        return false;
    return m_database.connection.runInTransaction([&] {
        for (int i = 0; i < tree.itemCount(); ++i) {
            const SampleItem item = tree.item(i);
            // The statement builders take IDs as decimal text.
            const QString id = QString::number(item.id);
            const QString parentId = QString::number(item.parentId);
            const QString statement = item.isDirectory
                                          ? insertDirectory(id, parentId, item.title, item.summary,
                                                            item.body, item.timeText)
                                          : insertDocument(id, parentId, item.title, item.summary,
                                                           item.body, item.timeText);
            if (!m_database.connection.execute(statement))
                return false;
            // A line is printed after every 20000th item, the first when i is 19999.
            if ((i + 1) % 20000 == 0)
                std::fprintf(stderr, "  %d items inserted\n", i + 1);
        }
        return true;
    });
}

bool ProgramTarget::open(const QString& path) {
    return openKnowledgeBase(m_database, path, m_progress).isOpen();
}

void ProgramTarget::close() {
    m_database.connection.close();
}

qint64 ProgramTarget::indexTopLevel() {
    const DatabaseConnection::ReadSnapshot snapshot(m_database.connection);
    RecordSet& rows = m_database.primaryRecordSet;
    RecordSet& lookAhead = m_database.secondaryRecordSet;
    rows.open(selectTopLevel());
    const int count = rows.recordCount();
    qint64 tally = count;
    for (int i = 0; i < count; ++i) {
        tally += rows.readText(QStringLiteral("NTitle")).size();
        const int id = rows.readInteger(QStringLiteral("ID"));
        tally += id + rows.readInteger(QStringLiteral("NType"));
        // The look-ahead uses the secondary record set so the primary one keeps its place among
        // the top-level rows; the child count is the number of rows selectChildren yields.
        lookAhead.open(selectChildren(QString::number(id)));
        const int children = lookAhead.recordCount();
        tally += children;
        if (children > 0) {
            lookAhead.open(selectChildDirectories(QString::number(id)));
            tally += lookAhead.recordCount();
        }
        rows.moveNext();
    }
    return tally;
}

qint64 ProgramTarget::loadChildren(int parentId) {
    const DatabaseConnection::ReadSnapshot snapshot(m_database.connection);
    RecordSet& rows = m_database.primaryRecordSet;
    RecordSet& lookAhead = m_database.secondaryRecordSet;
    rows.open(selectChildren(QString::number(parentId)));
    const int count = rows.recordCount();
    qint64 tally = count;
    for (int i = 0; i < count; ++i) {
        const int id = rows.readInteger(QStringLiteral("ID"));
        tally += id + rows.readText(QStringLiteral("NTitle")).size();
        const int type = rows.readInteger(QStringLiteral("NType"));
        tally += type;
        // As in PlainSqliteTarget, only rows whose NType is not 1 are asked for their children.
        if (type != 1) {
            lookAhead.open(selectChildren(QString::number(id)));
            tally += lookAhead.recordCount();
        }
        rows.moveNext();
    }
    return tally;
}

bool ProgramTarget::addDocument(int parentId, const SampleItem& item) {
    // The leading :: reaches the free functions that the members of the same name would otherwise
    // hide.
    return ::addDocument(m_database, QString::number(parentId), item.title, item.summary,
                         item.body);
}

bool ProgramTarget::updateText(int id, const QString& body) {
    return m_database.connection.execute(::updateText(QString::number(id), body));
}

bool ProgramTarget::modifyItem(int id, const QString& title, const QString& summary,
                               const QString& body) {
    return ::modifyItem(m_database, QString::number(id), title, summary, body);
}

bool ProgramTarget::deleteItem(int id) {
    return m_database.connection.execute(::deleteItem(QString::number(id)));
}

qint64 ProgramTarget::search(const QString& keyword) {
    const DatabaseConnection::ReadSnapshot snapshot(m_database.connection);
    RecordSet& rows = m_database.primaryRecordSet;
    // The three columns are named as one joined field for searchItems to match the keyword
    // against.
    rows.open(searchItems(QStringLiteral("NTitle+NKey+NText"), keyword));
    const int count = rows.recordCount();
    qint64 tally = count;
    for (int i = 0; i < count; ++i) {
        tally += rows.readText(QStringLiteral("NTitle")).size();
        tally += rows.readInteger(QStringLiteral("ID"));
        tally += rows.readText(QStringLiteral("NKey")).size();
        tally += rows.readText(QStringLiteral("NText")).size();
        rows.moveNext();
    }
    return tally;
}

QString ProgramTarget::errorText() const {
    return m_database.connection.errorText();
}
