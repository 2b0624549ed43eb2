#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <thread>

// Runs one piece of long work at a time on a thread of its own, so that the
// window stays usable, and hands its result back on the window's thread.
// The work computes on the worker thread and returns what to do with its
// result, which runs later on the thread that started it, unless the work
// was stopped or replaced meanwhile.
class BackgroundJob : public QObject {
    Q_OBJECT

public:
    // Reads the stop flag now and then and ends early once it is set.
    using Work = std::function<std::function<void()>(const std::atomic<bool>& stop)>;

    explicit BackgroundJob(QObject* parent = nullptr);
    // Stops the work in progress and waits for it.
    ~BackgroundJob() override;
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    // Stops the work in progress, if any, then starts work.
    void start(Work work);
    // Asks the work in progress to end, waits until it has, and drops its
    // result.
    void stop();
    // Work has been started and its result not yet handed back.
    bool isBusy() const { return m_busy; }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    // Tells the results of stopped work from the current one's.
    quint64 m_generation = 0;
    bool m_busy = false;
};
