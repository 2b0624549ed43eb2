#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <sqlite3.h>

// A raw SQLite connection of the test's own, to look at a file from outside
// the engine or to hold a lock on it as another program would.
class RawConnection {
public:
    explicit RawConnection(const QString& path) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_handle, SQLITE_OPEN_READWRITE,
                        nullptr);
    }
    ~RawConnection() { sqlite3_close(m_handle); }
    bool exec(const char* sql) {
        return sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    QStringList column(const QByteArray& sql) {
        QStringList values;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_handle, sql.constData(), -1, &statement, nullptr);
        while (statement && sqlite3_step(statement) == SQLITE_ROW)
            values << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return values;
    }

private:
    sqlite3* m_handle = nullptr;
};
