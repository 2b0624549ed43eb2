#pragma once

#include <QDate>
#include <QString>

// The automatic backups of knowledge bases: one copy a day of each, made
// when it is opened, in runDirectory/Data/backup as
// <name>-<key>-<yyyy-MM-dd>.db, where <name> is the file name without its
// extension and <key> 8 hex digits of a hash of the file's canonical path,
// the newest seven of each knowledge base kept. Each copy has the permission
// bits of its knowledge base. Backups named <name>-<yyyy-MM-dd>.db, as
// earlier versions named them, are left where they are.

// The folder that holds the backups.
QString backupFolder(const QString& runDirectory);

// The file that holds the backup, taken on day, of the knowledge base at path.
QString backupFilePath(const QString& path, const QString& runDirectory, QDate day);

// Makes today's backup of the knowledge base file at path unless it exists
// already, then removes all but the newest seven of that knowledge base.
// The copy is taken with SQLite's backup interface, so it is consistent even
// while another process writes. Returns the empty text on success, else the
// reason in words; a failed backup leaves no partial file. Several writers
// may back up one knowledge base at once: the first to finish makes the
// day's copy and all succeed.
QString backUpKnowledgeBase(const QString& path, const QString& runDirectory, QDate today);
