#include "store/Backup.h"

#include "interfaces/DataDirectory.h"
#include "store/FileKind.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <sqlite3.h>

#include <algorithm>
#include <optional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr qsizetype backupsKept = 7;
constexpr int busyTimeoutMilliseconds = 5000;
const QString dateFormat = QStringLiteral("yyyy-MM-dd");

// The knowledge base's name in its backups' names: its file name without
// the extension, then 8 hex digits of a hash of its canonical path, so that
// knowledge bases of one name in different folders (and only they) keep
// rotations of their own, and a link to a file shares the file's.
QString backupName(const QString& path) {
    const QFileInfo info(path);
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        canonical = info.absoluteFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha256);
    return info.completeBaseName() + QLatin1Char('-') + QString::fromLatin1(hash.toHex().left(8));
}

QString backupFileName(const QString& name, QDate day) {
    return name + QLatin1Char('-') + day.toString(dateFormat) + QStringLiteral(".db");
}

// The backups of the knowledge base called name in folder, oldest first.
QStringList backupsOf(const QString& name, const QDir& folder) {
    const QString prefix = name + QLatin1Char('-');
    const QString suffix = QStringLiteral(".db");
    QStringList backups;
    for (const QString& file : folder.entryList(QDir::Files)) {
        if (!file.startsWith(prefix) || !file.endsWith(suffix))
            continue;
        const QString date = file.mid(prefix.size(), file.size() - prefix.size() - suffix.size());
        if (date.size() == dateFormat.size() && QDate::fromString(date, dateFormat).isValid())
            backups << file;
    }
    std::sort(backups.begin(), backups.end()); // the dates sort as texts do
    return backups;
}

// Removes the unfinished copies (and their journals) of the knowledge base
// called name that a writer which died left behind: those a day old, so
// that a copy in progress in another instance is never touched.
void removeAbandonedCopies(const QString& name, const QDir& folder) {
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString fileName = file.fileName();
        if (fileName.startsWith(name + QLatin1Char('-')) &&
            (fileName.endsWith(QStringLiteral(".part")) ||
             fileName.endsWith(QStringLiteral(".part-journal"))) &&
            file.lastModified() < dayAgo)
            QFile::remove(file.filePath());
    }
}

// The permission bits of the file at path, links followed.
std::optional<unsigned> permissionBits(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return unsigned(status.st_mode & 0777);
#else
    Q_UNUSED(path);
    return std::nullopt;
#endif
}

// Moves from to to in one step unless something is at to already: another
// writer's finished copy is never replaced, let alone truncated.
bool renameUnlessTaken(const QString& from, const QString& to) {
#ifdef Q_OS_UNIX
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    const int renamed =
        ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (renamed == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A file system without that flag: a hard link is just as exclusive.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return true;
    }
    if (errno == EEXIST)
        return false;
    // Nor hard links: a plain rename, which at worst replaces, in one step,
    // a copy of the same day by another.
    return !QFileInfo::exists(to) && ::rename(source.constData(), target.constData()) == 0;
#else
    return QFile::rename(from, to);
#endif
}

QString sqliteReason(sqlite3* handle, int resultCode) {
    return handle ? QString::fromUtf8(sqlite3_errmsg(handle))
                  : QString::fromUtf8(sqlite3_errstr(resultCode));
}

// An absolute path, so that SQLite never reads a name beginning with
// "file:" as a URI with options.
QByteArray sqlitePath(const QString& path) {
    return QFile::encodeName(QFileInfo(path).absoluteFilePath());
}

// Copies the database at source into a new file at target; SQLite's message
// when that fails, or the empty text.
QString copyDatabase(const QString& source, const QString& target) {
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    QString reason;
    int rc = sqlite3_open_v2(sqlitePath(source).constData(), &from, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(from, busyTimeoutMilliseconds);
        rc = sqlite3_open_v2(sqlitePath(target).constData(), &to,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK)
            reason = sqliteReason(to, rc);
    } else {
        reason = sqliteReason(from, rc);
    }
    if (reason.isEmpty()) {
        sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
        if (!backup) {
            reason = sqliteReason(to, sqlite3_errcode(to));
        } else {
            // One step copies every page under one read lock: a snapshot.
            rc = sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
            if (rc != SQLITE_DONE)
                reason = sqliteReason(to, rc);
        }
    }
    sqlite3_close(from);
    if (const int closed = sqlite3_close(to); closed != SQLITE_OK && reason.isEmpty())
        reason = QString::fromUtf8(sqlite3_errstr(closed));
    return reason;
}

} // namespace

QString backupFolder(const QString& runDirectory) {
    return dataDirectoryOf(runDirectory) + QStringLiteral("/backup");
}

QString backupFilePath(const QString& path, const QString& runDirectory, QDate day) {
    return backupFolder(runDirectory) + QLatin1Char('/') + backupFileName(backupName(path), day);
}

QString backUpKnowledgeBase(const QString& path, const QString& runDirectory, QDate today) {
    const QString folderPath = backupFolder(runDirectory);
    if (!QDir().mkpath(folderPath) || !QFileInfo(folderPath).isDir())
        return QStringLiteral("无法创建备份文件夹【%1】").arg(folderPath);
    QDir folder(folderPath);
    const QString name = backupName(path);
    const QString target = folder.filePath(backupFileName(name, today));
    if (QFileInfo(target).isFile())
        return QString();
    // Only a regular file is copied: SQLite's open of a FIFO would wait.
    if (const QString odd = notRegularFileReason(path); !odd.isEmpty())
        return QStringLiteral("无法读取知识库【%1】：%2").arg(path, odd);
    const std::optional<unsigned> permissions = permissionBits(path);

    // Written under a name of this writer's own first, so that a failed copy
    // never passes for the day's backup and two instances starting together
    // never write into one file. It is created readable by its owner alone
    // and is never granted more than the knowledge base grants, besides its
    // owner's reading and writing while it is written.
    QTemporaryFile partial(target + QStringLiteral(".XXXXXX.part"));
    // The name is given only when the file is linked into the folder, which
    // can fail even after the file was opened.
    const QString partialPath = partial.open() ? partial.fileName() : QString();
    if (partialPath.isEmpty())
        return QStringLiteral("无法写入备份文件【%1】（%2）").arg(target, partial.errorString());
#ifdef Q_OS_UNIX
    if (permissions)
        ::fchmod(partial.handle(), *permissions | S_IRUSR | S_IWUSR);
#endif
    partial.close(); // SQLite's locks must not share the file with another descriptor
    QString reason;
    if (const QString message = copyDatabase(path, partialPath); !message.isEmpty()) {
        reason = QStringLiteral("无法写入备份文件【%1】（SQLite：%2）").arg(target, message);
    } else {
#ifdef Q_OS_UNIX
        if (permissions && ::chmod(QFile::encodeName(partialPath).constData(), *permissions) != 0)
            reason = QStringLiteral("无法设置备份文件【%1】的权限").arg(target);
#endif
        // Another instance that got there first made the day's backup.
        if (reason.isEmpty() && !renameUnlessTaken(partialPath, target) &&
            !QFileInfo(target).isFile())
            reason = QStringLiteral("无法写入备份文件【%1】").arg(target);
    }
    if (!QFileInfo::exists(partialPath))
        partial.setAutoRemove(false); // it is the backup now
    QFile::remove(partialPath + QStringLiteral("-journal"));
    if (!reason.isEmpty())
        return reason;

    removeAbandonedCopies(name, folder);
    const QStringList backups = backupsOf(name, folder);
    for (qsizetype i = 0; i + backupsKept < backups.size(); ++i)
        folder.remove(backups[i]);
    return QString();
}
