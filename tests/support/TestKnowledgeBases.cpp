/*
 * Builds knowledge base files for tests from the empty database image and fills them through the
 * program's own statements. writeEmptyKnowledgeBaseFile only writes the image;
 * createKnowledgeBaseFile and the TestKnowledgeBase constructor then open the file and create the
 * item table. The add methods insert rows through execute on the object's own connection.
 */
#include "tests/support/TestKnowledgeBases.h"

#include "resources/EmptyDatabaseImage.h"
#include "store/Statements.h"

#include <QDir>
#include <QFile>

bool writeEmptyKnowledgeBaseFile(const QString& path) {
    const QByteArray image = emptyDatabaseImage();
    QFile file(path);
    // NewOnly makes the open fail when the file exists, so nothing is overwritten; a short write
    // also yields false.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
           file.write(image) == image.size();
}

bool createKnowledgeBaseFile(const QString& path) {
    if (!writeEmptyKnowledgeBaseFile(path))
        return false;
    DatabaseConnection connection;
    return connection.open(path, QString()) && connection.execute(createItemTable());
}

TestKnowledgeBase::TestKnowledgeBase(Table table) {
    // The chain stops at the first failing step, and m_ready keeps the outcome; Missing skips the
    // table so a test can open a file without it.
    m_ready = QDir().mkpath(dataDirectory()) && writeEmptyKnowledgeBaseFile(path()) &&
              m_database.connection.open(path(), QString()) &&
              (table == Table::Missing || m_database.connection.execute(createItemTable()));
}

bool TestKnowledgeBase::addDirectory(int id, int parentId, const QString& title,
                                     const QString& body) {
    return execute(insertDirectory(QString::number(id), QString::number(parentId), title, QString(),
                                   body, creationTimeText()));
}

bool TestKnowledgeBase::addDocument(int id, int parentId, const QString& title,
                                    const QString& body) {
    return execute(insertDocument(QString::number(id), QString::number(parentId), title, QString(),
                                  body, creationTimeText()));
}

bool TestKnowledgeBase::addRowOfType(int id, int parentId, const QString& title, int type) {
    // NFID goes in quoted, as text, while ID and NType are plain numbers and the title is quoted
    // by quotedText.
    return execute(QStringLiteral("Insert Into NKTB (ID,NFID,NTitle,NType) Values (%1,'%2',%3,%4)")
                       .arg(id)
                       .arg(parentId)
                       .arg(quotedText(title))
                       .arg(type));
}

bool TestKnowledgeBase::execute(const QString& statement) {
    return m_database.connection.execute(statement);
}
