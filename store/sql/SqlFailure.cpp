/*
 * Builds every SqlFailure the engine throws. Each factory pairs a fixed message with a SQL state
 * through make, and fromSqlite turns a SQLite result code and message into a failure, looking
 * first for the named CHECK constraints that enforce column types. errorRecordText lays a failure
 * out as the text errorText shows, and isDamagedFileReport reads that text back. It spots a
 * damaged file by the state that, among these factories, only damagedFile and writeToDamagedFile
 * set.
 */
#include "store/sql/SqlFailure.h"

#include <sqlite3.h>

namespace sql {

namespace {

// Written as the Source field of every error record.
const QString sourceName = QStringLiteral("岚笺知识库引擎");

// The SQL state of a damaged file ("data corrupted"), which no other failure
// uses, so that a report can be told apart by it.
const char damagedFileState[] = "XX001";

// The prefix of the CHECK constraints that enforce the column types; the
// constraint name carries the kind of check and the column.
const QString checkFailedPrefix = QStringLiteral("CHECK constraint failed: lanjian_");

// Every factory goes through here. native stays 0 for the engine's own checks and carries SQLite's
// code only where a factory or fromSqlite passes or sets one.
SqlFailure make(const QString& description, const char* state, int native = 0) {
    return SqlFailure{description, QString::fromLatin1(state), native};
}

} // namespace

// The fields come in a fixed order with CRLF line ends. isDamagedFileReport depends on the "State:
// <state>," part staying exactly in this form.
QString errorRecordText(const SqlFailure& failure) {
    return QStringLiteral("Description: %1\r\nState: %2, Native: %3, Source: %4\r\n")
        .arg(failure.description, failure.state, QString::number(failure.native), sourceName);
}

// The trailing comma is part of the match, so the text must have been laid out by errorRecordText.
bool isDamagedFileReport(const QString& errorText) {
    return errorText.contains(QStringLiteral("State: %1,").arg(QLatin1String(damagedFileState)));
}

namespace failures {

SqlFailure syntaxError(const QString& detail) {
    return make(QStringLiteral("SQL 语句有语法错误：%1").arg(detail), "42000");
}

SqlFailure unknownStatement() {
    return make(
        QStringLiteral("无效的 SQL 语句；应为 'CREATE TABLE'、'DELETE'、'INSERT'、'SELECT' 或 "
                       "'UPDATE'。"),
        "42000");
}

SqlFailure unknownTable(const QString& table) {
    return make(QStringLiteral("找不到表 '%1'。请确定它存在，并且名称拼写正确。").arg(table),
                "42S02");
}

SqlFailure reservedName(const QString& name) {
    return make(QStringLiteral("名称 '%1' 是知识库引擎的保留名称，不能使用。").arg(name), "42000");
}

SqlFailure tableExists(const QString& table) {
    return make(QStringLiteral("表 '%1' 已存在。").arg(table), "42S01");
}

SqlFailure duplicateColumn(const QString& column) {
    return make(QStringLiteral("字段 '%1' 在语句中出现了不止一次。").arg(column), "42S21");
}

SqlFailure invalidTextSize(int size) {
    return make(QStringLiteral("字段大小 %1 无效：文本字段的大小应在 1 到 255 之间。").arg(size),
                "42000");
}

SqlFailure unknownColumn(const QString& column) {
    return make(QStringLiteral("找不到字段 '%1'。").arg(column), "42S22");
}

SqlFailure valueCountMismatch() {
    return make(QStringLiteral("查询值的数目与目标字段的数目不同。"), "21S01");
}

SqlFailure typeMismatch() {
    return make(QStringLiteral("标准表达式中数据类型不匹配。"), "22018");
}

SqlFailure notAnInteger(const QString& column) {
    return make(QStringLiteral("标准表达式中数据类型不匹配。字段 '%1' 只能存放整数。").arg(column),
                "22018");
}

SqlFailure outOfRange(const QString& column) {
    return make(
        QStringLiteral("字段 '%1' 的数值溢出：它只能存放 -2147483648 到 2147483647 的整数。")
            .arg(column),
        "22003");
}

SqlFailure textTooLong(const QString& column, int maxLength) {
    return make(QStringLiteral("字段 '%1' 太小，不能接受所要添加的数据：它最多存放 %2 个字符。")
                    .arg(column)
                    .arg(maxLength),
                "22001");
}

SqlFailure notASelect() {
    return make(QStringLiteral("记录集只能打开 SELECT 语句。"), "42000");
}

SqlFailure noConnection() {
    return make(QStringLiteral("没有打开的知识库：请先打开一个知识库。"), "08003");
}

SqlFailure passwordNotSupported() {
    return make(QStringLiteral("知识库不支持密码：打开时不能给出密码。"), "08001");
}

SqlFailure cannotOpen(const QString& file, const QString& reason, int native) {
    return make(QStringLiteral("无法打开知识库 '%1'：%2").arg(file, reason), "08001", native);
}

// Both damaged-file failures report SQLITE_CORRUPT as native, the same code SQLite gives for a
// corruption it finds itself.
SqlFailure damagedFile(const QString& file, const QString& detail) {
    return make(QStringLiteral("无法打开知识库 '%1'：文件已损坏。%2").arg(file, detail),
                damagedFileState, SQLITE_CORRUPT);
}

SqlFailure writeToDamagedFile(const QString& detail) {
    return make(QStringLiteral("知识库文件已损坏，为免损失不再写入。（SQLite：%1）").arg(detail),
                damagedFileState, SQLITE_CORRUPT);
}

SqlFailure connectionChangedInTransaction() {
    return make(QStringLiteral("事务进行中知识库被关闭或更换，修改没有保存。"), "25000");
}

SqlFailure transactionLost() {
    return make(QStringLiteral("事务已被知识库引擎中止，所做的修改已撤销。"), "40000");
}

SqlFailure outOfMemory() {
    return make(QStringLiteral("内存不足，操作没有完成。"), "HY001");
}

SqlFailure nestedTooDeeply() {
    return make(QStringLiteral("SQL 语句有语法错误：表达式嵌套太深。"), "42000");
}

// native is SQLITE_INTERRUPT, the code SQLite returned when the progress handler stopped the
// statement.
SqlFailure statementTimedOut(int seconds) {
    return make(QStringLiteral("语句运行超时（超过 %1 秒），已被中止。").arg(seconds), "HYT00",
                SQLITE_INTERRUPT);
}

// native is SQLITE_READONLY, so the failure looks like a write to a file that only reads.
SqlFailure foreignTriggers() {
    return make(QStringLiteral("知识库带有外来的触发器，只能读取，不能修改。"), "25006",
                SQLITE_READONLY);
}

SqlFailure fromSqlite(int extendedCode, const QString& message) {
    // Only CHECK failures of the engine's own named constraints get a column-specific message. Any
    // other CHECK failure falls through to the generic switch below with state 23000.
    if (extendedCode == SQLITE_CONSTRAINT_CHECK && message.startsWith(checkFailedPrefix)) {
        // "lanjian_<check>:<column>", see the column constraints of TableCatalogue.
        const QString check = message.mid(checkFailedPrefix.size());
        // For example, "CHECK constraint failed: lanjian_length255:Title" gives check
        // "length255:Title", kind "length255" and column "Title". Without a colon, indexOf gives
        // -1, so both kind and column become the whole text.
        const qsizetype colon = check.indexOf(u':');
        const QString kind = check.left(colon);
        const QString column = check.mid(colon + 1);
        SqlFailure failure;
        if (kind == u"type")
            failure = notAnInteger(column);
        else if (kind == u"range")
            failure = outOfRange(column);
        else if (kind.startsWith(u"length"))
            failure = textTooLong(column, kind.mid(6).toInt());
        else
            failure = make(message, "23000");
        // The engine's message replaces SQLite's, but native still records the extended code that
        // SQLite reported.
        failure.native = extendedCode;
        return failure;
    }
    QString description;
    const char* state = "HY000";
    // The low byte is the primary result code, so every extended variant of a code lands in the
    // same case.
    switch (extendedCode & 0xff) {
    // Reaching here means the busy handler has already given up waiting, so the failure is
    // reported as a timeout.
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        description = QStringLiteral("知识库文件正被其他程序使用，等待超时。");
        state = "HYT00";
        break;
    case SQLITE_READONLY:
        description = QStringLiteral("知识库文件是只读的，不能修改。");
        break;
    case SQLITE_FULL:
        description = QStringLiteral("磁盘已满，修改没有保存。");
        break;
    case SQLITE_IOERR:
        description = QStringLiteral("读写知识库文件时出错。");
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        description = QStringLiteral("知识库文件已损坏或不是数据库。");
        break;
    case SQLITE_CONSTRAINT:
        description = QStringLiteral("数据违反了表的约束。");
        state = "23000";
        break;
    case SQLITE_TOOBIG:
        description = QStringLiteral("文本太大，知识库引擎无法存放。");
        state = "22001";
        break;
    default:
        description = QStringLiteral("知识库引擎出错。");
        break;
    }
    // Every description built here ends with SQLite's own message in parentheses, and native is
    // the extended code.
    return make(QStringLiteral("%1（SQLite：%2）").arg(description, message), state, extendedCode);
}

} // namespace failures

} // namespace sql
