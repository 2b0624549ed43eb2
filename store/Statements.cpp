/*
 * Builds each statement text by concatenation: ids and column expressions are pasted in as given,
 * while every typed text passes through quotedText first. Nothing here runs a statement or keeps
 * state, so the functions can be called in any order.
 */
#include "store/Statements.h"

QString quotedText(const QString& text) {
    QString doubled = text;
    // For example it's becomes 'it''s', and an empty text becomes '', an empty literal rather than
    // NULL.
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString createItemTable() {
    // The columns are separated by CR LF line breaks inside the statement text; ID and NType are
    // int, the texts Memo, and NTime varchar(255).
    return QStringLiteral("Create Table ") + QStringLiteral("NKTB") +
           QStringLiteral("\r\n(\r\nID int,\r\nNFID Memo,\r\nNTitle Memo,\r\nNKey Memo,\r\n"
                          "NText Memo,\r\nNRemark Memo,\r\nNTime varchar(255),\r\nNType int\r\n)");
}

QString selectItemById(const QString& id) {
    // The id is appended without quotes, so it is compared with the int ID column as a number.
    return QStringLiteral("Select * From NKTB Where ID=") + id;
}

QString selectTopLevel() {
    // NFID holds text, so the top level is matched against the quoted '0'.
    return QStringLiteral("Select * From NKTB Where NFID='0'");
}

QString selectChildren(const QString& parentId) {
    return QStringLiteral("Select * From NKTB Where NFID=") + quotedText(parentId);
}

QString selectChildDirectories(const QString& parentId) {
    return QStringLiteral("Select * From NKTB Where NType=0 And NFID=") + quotedText(parentId);
}

QString selectSubdirectoriesForDelete(const QString& parentId) {
    // Matches the same rows as selectChildDirectories, with the two conditions written in the
    // other order.
    return QStringLiteral("Select * From NKTB Where NFID=") + quotedText(parentId) +
           QStringLiteral(" And NType=0");
}

QString selectLastId() {
    return QStringLiteral("Select ID From NKTB Order By ID DESC");
}

QString insertDocument(const QString& newId, const QString& parentId, const QString& name,
                       const QString& summary, const QString& body, const QString& timeText) {
    // Quoted below as '', so NRemark gets the empty text; NType is written as 1 for a document.
    const QString remark;
    return QStringLiteral("Insert Into NKTB (ID,NFID,NTitle,NKey,NText,NRemark,NTime,NType) "
                          "Values (") +
           newId + QLatin1Char(',') + quotedText(parentId) + QLatin1Char(',') + quotedText(name) +
           QLatin1Char(',') + quotedText(summary) + QLatin1Char(',') + quotedText(body) +
           QLatin1Char(',') + quotedText(remark) + QLatin1Char(',') + quotedText(timeText) +
           QStringLiteral(",1)");
}

QString insertDirectory(const QString& newId, const QString& parentId, const QString& name,
                        const QString& summary, const QString& body, const QString& timeText) {
    // NType 0 marks a directory, the value selectChildDirectories filters on.
    return QStringLiteral("Insert Into NKTB (ID,NFID,NTitle,NKey,NText,NTime,NType) Values (") +
           newId + QLatin1Char(',') + quotedText(parentId) + QLatin1Char(',') + quotedText(name) +
           QLatin1Char(',') + quotedText(summary) + QLatin1Char(',') + quotedText(body) +
           QLatin1Char(',') + quotedText(timeText) + QStringLiteral(",0)");
}

QString updateTitle(const QString& id, const QString& name) {
    return QStringLiteral("Update NKTB Set NTitle = ") + quotedText(name) +
           QStringLiteral(" Where ID = ") + id;
}

QString updateKey(const QString& id, const QString& summary) {
    return QStringLiteral("Update NKTB Set NKey = ") + quotedText(summary) +
           QStringLiteral(" Where ID = ") + id;
}

QString updateText(const QString& id, const QString& body) {
    return QStringLiteral("Update NKTB Set NText = ") + quotedText(body) +
           QStringLiteral(" Where ID = ") + id;
}

QString moveItem(const QString& id, const QString& newParentId) {
    return QStringLiteral("Update NKTB Set NFID=") + quotedText(newParentId) +
           QStringLiteral(" Where ID=") + id;
}

QString deleteChildren(const QString& parentId) {
    return QStringLiteral("Delete From NKTB Where NFID = ") + quotedText(parentId);
}

QString deleteItem(const QString& id) {
    return QStringLiteral("Delete From NKTB Where ID = ") + id;
}

QString searchItems(const QString& columnExpression, const QString& searchText) {
    // For the expression NTitle and the search text ab, the statement ends with NTitle like
    // '%ab%', which matches ab anywhere in the value.
    return QStringLiteral("SELECT * FROM NKTB WHERE ") + columnExpression +
           QStringLiteral(" like ") + quotedText(QLatin1Char('%') + searchText + QLatin1Char('%'));
}

QString creationTimeText(const QDateTime& time) {
    const QDate date = time.date();
    const QTime clock = time.time();
    QString text = QString::asprintf("%d年%d月%d日", date.year(), date.month(), date.day());
    // Parts are cut from the end only: 9:07:00 gives 9时7分, 10:00:00 gives 10时, 0:00:05 keeps
    // 0时0分5秒, and midnight leaves the date alone.
    if (clock.second() != 0)
        text += QString::asprintf("%d时%d分%d秒", clock.hour(), clock.minute(), clock.second());
    else if (clock.minute() != 0)
        text += QString::asprintf("%d时%d分", clock.hour(), clock.minute());
    else if (clock.hour() != 0)
        text += QString::asprintf("%d时", clock.hour());
    return text;
}

QString creationTimeText() {
    // Uses local time, so the text follows the machine's time zone.
    return creationTimeText(QDateTime::currentDateTime());
}
