#include "app/BackgroundBackup.h"

#include "store/Backup.h"

#include <QDate>

BackgroundBackup::BackgroundBackup(const QString& runDirectory, QObject* parent)
    : QObject(parent), m_runDirectory(runDirectory) {}

BackgroundBackup::~BackgroundBackup() {
    stop();
}

void BackgroundBackup::start(const QString& path) {
    stop();
    m_stopRequested = false;
    m_running = true;
    m_worker = std::thread([this, path] {
        const QString failure = backUpKnowledgeBase(path, m_runDirectory, QDate::currentDate(),
                                                    [this] { return m_stopRequested.load(); });
        m_running = false;
        // Told through the event loop of this object's thread; the report is
        // dropped with the object should it go first.
        if (failure != backupStoppedReason)
            QMetaObject::invokeMethod(
                this, [this, path, failure] { emit finished(path, failure); },
                Qt::QueuedConnection);
    });
}

void BackgroundBackup::stop() {
    if (!m_worker.joinable())
        return;
    m_stopRequested = true;
    m_worker.join();
}
