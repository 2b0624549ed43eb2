#include "app/BackgroundJob.h"

#include <QMetaObject>

BackgroundJob::BackgroundJob(QObject* parent) : QObject(parent) {}

BackgroundJob::~BackgroundJob() {
    stop();
}

void BackgroundJob::start(Work work) {
    stop();
    m_stop = false;
    m_busy = true;
    const quint64 generation = ++m_generation;
    m_thread = std::thread([this, generation, work = std::move(work)] {
        std::function<void()> finish = work(m_stop);
        // Queued to this object's thread; a later stop or start makes the
        // generation stale, and the result is dropped.
        QMetaObject::invokeMethod(
            this,
            [this, generation, finish = std::move(finish)] {
                if (generation != m_generation)
                    return;
                m_busy = false;
                if (finish)
                    finish();
            },
            Qt::QueuedConnection);
    });
}

void BackgroundJob::stop() {
    if (!m_thread.joinable())
        return;
    m_stop = true;
    m_thread.join();
    ++m_generation;
    m_busy = false;
}
