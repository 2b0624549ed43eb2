#pragma once

#include "app/Settings.h"
#include "store/DatabaseObjects.h"

#include <QString>

// The state that lives for the whole process: the run directory and the
// database objects (the connection and its two record sets). One object owns
// it and hands it to everything that needs it; nothing reaches it globally.
class ApplicationContext {
public:
    explicit ApplicationContext(QString runDirectory);
    ApplicationContext(const ApplicationContext&) = delete;
    ApplicationContext& operator=(const ApplicationContext&) = delete;

    // No trailing separator; every path is built by appending to it.
    const QString& runDirectory() const { return m_runDirectory; }
    // runDirectory/Data: the home of TempPage, pictures and attachments.
    QString dataDirectory() const;
    // runDirectory/Setting.ini.
    Settings settings() const;

    DatabaseObjects& database() { return m_database; }

private:
    QString m_runDirectory;
    DatabaseObjects m_database;
};
