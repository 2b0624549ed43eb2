#pragma once

#include <QDateTime>
#include <QString>

// Every statement the program sends to a knowledge base, as text. Building a
// text and running it are separate steps: these functions only build
// (store/ItemRecords.h runs the ones that add and modify items).
//
// Ids are decimal texts, as callers hold them ("0" is the top level). Texts a
// user typed (names, summaries, bodies, search texts) are quoted with
// quotedText, so the stored row holds exactly what was typed.

// The text between single quotes, every single quote inside written twice.
// Nothing else is escaped: "%" and "_" keep their pattern meaning in like.
QString quotedText(const QString& text);

// The one table of a knowledge base, NKTB.
QString createItemTable();

QString selectItemById(const QString& id);
QString selectTopLevel();
QString selectChildren(const QString& parentId);
QString selectChildDirectories(const QString& parentId);
QString selectSubdirectoriesForDelete(const QString& parentId);
// Every ID, highest first.
QString selectLastId();

// A document row; its NRemark is written as the empty text.
QString insertDocument(const QString& newId, const QString& parentId, const QString& name,
                       const QString& summary, const QString& body, const QString& timeText);
// A directory row; its NRemark is not written and stays NULL.
QString insertDirectory(const QString& newId, const QString& parentId, const QString& name,
                        const QString& summary, const QString& body, const QString& timeText);

QString updateTitle(const QString& id, const QString& name);
QString updateKey(const QString& id, const QString& summary);
QString updateText(const QString& id, const QString& body);
QString moveItem(const QString& id, const QString& newParentId);
QString deleteChildren(const QString& parentId);
QString deleteItem(const QString& id);

// Rows whose columns, joined by the expression (e.g. "NTitle+NKey+NText"),
// contain the search text.
QString searchItems(const QString& columnExpression, const QString& searchText);

// The creation time written into NTime, e.g. "2012年3月5日9时7分2秒": no
// leading zeros, trailing zero parts of the time left out.
QString creationTimeText(const QDateTime& time);
// The creation time text of the current local time.
QString creationTimeText();
