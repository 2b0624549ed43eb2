#pragma once

#include "store/DatabaseObjects.h"

#include <QString>
#include <QTemporaryDir>

// Knowledge base files for tests, made as the program makes them.

// Writes the empty image to path as a new file, without the item table;
// fails when something is there already. True on success.
bool writeEmptyKnowledgeBaseFile(const QString& path);
// Writes the empty image to path as a new file (failing when something is
// there) and creates the item table with the program's own statement; true
// on success. The file is closed afterwards.
bool createKnowledgeBaseFile(const QString& path);

// A knowledge base file made from the empty image in a temporary run
// directory (with its Data directory), opened on its own database objects.
// Rows are added through the program's statements with the IDs the test
// chooses.
class TestKnowledgeBase {
public:
    enum class Table { Created, Missing };

    explicit TestKnowledgeBase(Table table = Table::Created);

    // False when the file could not be made, opened or given its table.
    bool isReady() const { return m_ready; }
    QString runDirectory() const { return m_run.path(); }
    QString dataDirectory() const { return m_run.path() + QStringLiteral("/Data"); }
    QString path() const { return m_run.path() + QStringLiteral("/测试 知识库.db"); }
    DatabaseObjects& database() { return m_database; }

    bool addDirectory(int id, int parentId, const QString& title, const QString& body = {});
    bool addDocument(int id, int parentId, const QString& title, const QString& body = {});
    // A row whose NType is neither a directory's nor a document's.
    bool addRowOfType(int id, int parentId, const QString& title, int type);
    bool execute(const QString& statement);

private:
    QTemporaryDir m_run;
    DatabaseObjects m_database;
    bool m_ready = false;
};
