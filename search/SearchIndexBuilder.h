#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

class DatabaseConnection;
class StatusView;

// Builds the search index of the open knowledge base in the background: on
// the window's thread, in steps of stepBudget each (its own short
// transaction), with the window's events handled between them. A build that
// takes more than one step shows its progress in the status line. Once
// started it also looks now and then whether another program's change made
// the index stale, and then builds it anew. Searches read every row until
// the index is complete and current.
class SearchIndexBuilder : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds stepBudget{40};
    static constexpr std::chrono::seconds lookAgainInterval{10};
    static inline const QString progressText = QStringLiteral("正在建立搜索索引… %1%");
    static inline const QString doneText = QStringLiteral("搜索索引已建立");

    SearchIndexBuilder(DatabaseConnection& connection, StatusView& status,
                       std::chrono::milliseconds budget = stepBudget, QObject* parent = nullptr);

    // Builds the index of the knowledge base open now, when it needs it.
    void start();
    // Stops building and looking; what was built stays.
    void stop();
    bool isBuilding() const { return m_steps.isActive(); }

private:
    void step();
    void lookAgain();

    DatabaseConnection& m_connection;
    StatusView& m_status;
    std::chrono::milliseconds m_budget;
    QTimer m_steps;
    QTimer m_lookAgain;
    int m_shownPercent = -1; // of the progress shown last; -1 when none is shown
};
