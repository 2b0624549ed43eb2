/*
 * Drives SearchIndexing with two timers on the calling thread. m_lookAgain fires every
 * lookAgainInterval and starts m_steps when the index needs building. m_steps, at interval 0, runs
 * one buildStep of m_budget whenever the event queue has been processed, and reports the
 * percentage only when it changes.
 */
#include "search/SearchIndexBuilder.h"

#include "interfaces/StatusView.h"
#include "store/SearchIndexing.h"

SearchIndexBuilder::SearchIndexBuilder(DatabaseConnection& connection, StatusView& status,
                                       std::chrono::milliseconds budget, QObject* parent)
    : QObject(parent), m_connection(connection), m_status(status), m_budget(budget) {
    m_steps.setInterval(0);
    connect(&m_steps, &QTimer::timeout, this, &SearchIndexBuilder::step);
    m_lookAgain.setInterval(lookAgainInterval);
    connect(&m_lookAgain, &QTimer::timeout, this, &SearchIndexBuilder::lookAgain);
}

void SearchIndexBuilder::start() {
    m_lookAgain.start();
    lookAgain();
}

void SearchIndexBuilder::stop() {
    m_steps.stop();
    m_lookAgain.stop();
    // Forgetting the shown percentage makes the next build's first step show its progress again.
    m_shownPercent = -1;
}

void SearchIndexBuilder::lookAgain() {
    if (!m_steps.isActive() && !SearchIndexing(m_connection).needsNoBuilding())
        m_steps.start();
}

void SearchIndexBuilder::step() {
    const std::optional<SearchIndexProgress> progress =
        SearchIndexing(m_connection).buildStep(m_budget);
    // A file that takes no index, or a step that failed (another program
    // holds the file): searches go on reading every row; the next look tries
    // again.
    if (!progress) {
        m_steps.stop();
        return;
    }
    if (progress->complete) {
        m_steps.stop();
        // A build that finished in its first step showed no progress, so it announces nothing.
        if (m_shownPercent >= 0)
            m_status.showStatus(doneText);
        m_shownPercent = -1;
        return;
    }
    // 250 of 1000 rows gives 25; the cap at 99 leaves 100% unshown, and zero rows give 0.
    const int percent =
        progress->rows > 0 ? int(std::min<qint64>(99, progress->indexedRows * 100 / progress->rows))
                           : 0;
    if (percent != m_shownPercent)
        m_status.showStatus(progressText.arg(percent));
    m_shownPercent = percent;
}
