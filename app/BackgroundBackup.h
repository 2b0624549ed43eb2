#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <thread>

// Makes the day's backup of a knowledge base on a worker thread, one at a
// time, so that the window is usable while a large file is copied. The
// backup reads the file through a connection of its own and asks for a stop
// between its steps, so stopping it takes a moment.
class BackgroundBackup : public QObject {
    Q_OBJECT

public:
    explicit BackgroundBackup(const QString& runDirectory, QObject* parent = nullptr);
    // Stops the running backup and waits for it: nothing half-written stays.
    ~BackgroundBackup() override;

    // Starts the backup of the knowledge base at path into the run
    // directory's backup folder. One still running, of this or another
    // knowledge base, is stopped first: it is made at that one's next open.
    void start(const QString& path);
    // Stops the running backup, if any, and waits for its worker.
    void stop();
    bool isRunning() const { return m_running; }

signals:
    // On this object's thread, when a backup that was not stopped ended:
    // failure says why it failed, empty when it did not.
    void finished(const QString& path, const QString& failure);

private:
    const QString m_runDirectory;
    std::thread m_worker;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_running{false};
};
