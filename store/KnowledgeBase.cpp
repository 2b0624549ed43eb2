#include "store/KnowledgeBase.h"

#include "resources/EmptyDatabaseImage.h"
#include "store/DatabaseObjects.h"
#include "store/jet/OldKnowledgeBase.h"
#include "store/sql/SqlFailure.h"
#include "store/sql/SqliteDatabase.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <unistd.h>

namespace {

// True when the name holds nothing but half-width and full-width blanks.
bool isBlankName(const QString& name) {
    return std::all_of(name.begin(), name.end(),
                       [](QChar c) { return c == QLatin1Char(' ') || c == QChar(0x3000); });
}

// A name that holds a path separator or a NUL, or names a directory step:
// its file would land somewhere other than runDirectory, or nowhere.
bool isIllegalName(const QString& name) {
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
           name.contains(QChar(0)) || name == QLatin1String(".") || name == QLatin1String("..");
}

// Anything at path, a dangling symbolic link included.
bool somethingExistsAt(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Writes bytes as a new file that replaces nothing: fails when anything is
// at path already. A failed write removes what it began.
bool writeNewFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const bool written =
        file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        file.remove();
        return false;
    }
    return true;
}

} // namespace

QString fileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString canonicalPathOf(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

QString storageKeyOf(const QString& path) {
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(canonicalPathOf(path)),
                                                     QCryptographicHash::Sha256);
    return QFileInfo(path).completeBaseName() + QLatin1Char('-') +
           QString::fromLatin1(hash.toHex().left(8));
}

OpenOutcome openKnowledgeBase(DatabaseObjects& database, const QString& path,
                              StatusView& progress) {
    OpenOutcome outcome;
    outcome.path = path;
    if (convertOldKnowledgeBase(path, progress, outcome.conversionReport) ==
        OldKnowledgeBaseConversion::Failed) {
        // As after any failed open: the old file is closed, nothing is open.
        database.connection.close();
        return outcome;
    }
    if (!database.connection.open(path, QString())) {
        if (sql::isDamagedFileReport(database.connection.errorText()))
            outcome.kind = OpenOutcome::Kind::Damaged;
        return outcome;
    }
    outcome.kind = outcome.conversionReport.isEmpty() ? OpenOutcome::Kind::Opened
                                                      : OpenOutcome::Kind::Converted;
    outcome.readOnly = database.connection.hasForeignTriggers();
    return outcome;
}

FileCheck checkKnowledgeBase(const QString& path, const std::atomic<bool>& stop) {
    return sql::SqliteDatabase::checkFile(path, stop);
}

QString newKnowledgeBasePath(const QString& runDirectory, const QString& name) {
    return runDirectory + QLatin1Char('/') + name + QStringLiteral(".db");
}

Creation writeNewKnowledgeBase(const QString& runDirectory, const QString& name) {
    if (isBlankName(name))
        return Creation::BlankName;
    if (isIllegalName(name))
        return Creation::IllegalName;
    const QString path = newKnowledgeBasePath(runDirectory, name);
    if (somethingExistsAt(path))
        return Creation::AlreadyExists;
    if (!writeNewFile(path, emptyDatabaseImage()))
        return Creation::WriteFailed;
    return Creation::Written;
}
