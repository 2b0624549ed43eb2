#pragma once

#include <QString>
#include <optional>

class RecordSet;
struct DatabaseObjects;

// The record operations that add and modify items. Unlike the builders in
// store/Statements.h, these run statements, on the database objects or the
// record set they are given.
//
// Ids are decimal texts, as callers hold them ("0" is the top level).

// The ID for a new row: the highest stored ID + 1, "1" when there is none
// or the look-up fails. Runs selectLastId on the given (secondary) record set.
QString nextItemId(RecordSet& secondaryRecordSet);

// Adds a document or a directory under parentId with the next item ID and
// the current creation time; true when the insert succeeded.
bool addDocument(DatabaseObjects& database, const QString& parentId, const QString& name,
                 const QString& summary, const QString& body);
bool addDirectory(DatabaseObjects& database, const QString& parentId, const QString& name,
                  const QString& summary, const QString& body);

// The same add, giving the new item's ID; no value when the insert failed.
// For callers that go on to add items below the new one.
enum class NewItemKind { Document, Directory };
std::optional<QString> addItem(DatabaseObjects& database, NewItemKind kind, const QString& parentId,
                               const QString& name, const QString& summary, const QString& body);

// Writes name, summary and body of item id, in that order; true only when
// all three were written (it stops at the first failure, whose errorText
// stays). NTime is left as it was.
bool modifyItem(DatabaseObjects& database, const QString& id, const QString& name,
                const QString& summary, const QString& body);
