/*
 * Each call derives the data directory and settings file anew from the stored run directory, so
 * nothing here is cached.
 */
#include "app/ApplicationContext.h"

#include "interfaces/DataDirectory.h"

ApplicationContext::ApplicationContext(QString runDirectory)
    : m_runDirectory(std::move(runDirectory)) {}

QString ApplicationContext::dataDirectory() const {
    return dataDirectoryOf(m_runDirectory);
}

Settings ApplicationContext::settings() const {
    return Settings(m_runDirectory + QStringLiteral("/Setting.ini"));
}
