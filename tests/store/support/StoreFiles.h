#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct DatabaseObjects;

// Helpers for tests that work on real knowledge base files (made with
// tests/support/TestKnowledgeBases.h).

// Makes the knowledge base at path (closed) look as earlier versions left
// their files: the engine's table with a row count column, here set to
// rowCount, kept by a trigger on insert and one on delete of NKTB.
bool giveOldRowCounter(const QString& path, qint64 rowCount);
// Adds directories and documents with bodies of varied length, rows in all.
bool fillKnowledgeBase(DatabaseObjects& database, int rows);
// Every row the connection reads, "ID|NFID|NTitle|NKey|NText|NTime|NType"
// each, in ID order.
QStringList rowsOf(DatabaseObjects& database);
// What SQLite's integrity check says about the file ("ok" when sound). It
// opens the file for writing, so that a crashed writer's journal is rolled
// back first, as any later open does.
QString integrityOf(const QString& path);
QByteArray fileBytes(const QString& path);
bool writeBytes(const QString& path, const QByteArray& bytes);
