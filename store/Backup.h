#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

// The automatic backups of knowledge bases, in runDirectory/Data/backup as
// <name>-<key>-<yyyy-MM-dd>.db.zst, where <name> is the file name without
// its extension and <key> 8 hex digits of a hash of the file's canonical
// path: at most one a day of each, made only when the knowledge base changed
// since its newest backup, compressed with zstd. The rotation keeps the
// newest seven and drops the oldest while the backups of one knowledge base
// take more than twice its size (the newest always stays). Each copy has the
// permission bits of its knowledge base. Backups of earlier versions
// (uncompressed <name>-<key>-<yyyy-MM-dd>.db, and <name>-<yyyy-MM-dd>.db) are
// left where they are.

// Asked between the steps of a backup; true stops it.
using BackupStopRequest = std::function<bool()>;

// The reason a stopped backup gives.
inline const QString backupStoppedReason = QStringLiteral("备份已中止");

// The folder that holds the backups.
QString backupFolder(const QString& runDirectory);

// The file that holds the backup, taken on day, of the knowledge base at path.
QString backupFilePath(const QString& path, const QString& runDirectory, QDate day);

// Makes today's backup of the knowledge base file at path unless it exists
// already or the knowledge base is unchanged since its newest backup, then
// trims the rotation. The copy is taken with SQLite's backup interface in
// small steps, each under a read lock of its own, so that a writer waits at
// most one step and the copy is still consistent: SQLite starts it again
// when another connection writes. Callable from any thread; stopRequested,
// when given, is asked between steps. Returns the empty text on success
// (a backup made or none needed), else the reason in words
// (backupStoppedReason when stopped); a failed or stopped backup leaves no
// partial file. Several writers may back up one knowledge base at once: the
// first to finish makes the day's copy and all succeed.
QString backUpKnowledgeBase(const QString& path, const QString& runDirectory, QDate today,
                            const BackupStopRequest& stopRequested = {});

// One backup of a knowledge base as the user chooses among them.
struct BackupCopy {
    QString path;
    QDate day;       // the day in its name
    QDateTime made;  // when it was written
    qint64 size = 0; // in bytes, on disk
    bool compressed = true;
};

// The backups of the knowledge base at path, newest first: the compressed
// ones and the uncompressed ones that earlier versions made under its key.
QList<BackupCopy> backupsOfKnowledgeBase(const QString& path, const QString& runDirectory);

// What writing a backup back as a knowledge base came to.
struct Restoration {
    QString path;    // the new knowledge base file; empty on failure
    QString failure; // why it failed, in words
};

// Writes the backup, decompressed, as a new knowledge base file in the
// folder of the knowledge base at knowledgeBasePath, named after it and the
// backup's day ("<name>-<yyyy-MM-dd>.db", else the first free
// "<name>-<yyyy-MM-dd> (n).db"), with its permission bits. Nothing existing
// is ever replaced, and a failure leaves no file.
Restoration restoreBackup(const BackupCopy& backup, const QString& knowledgeBasePath);
