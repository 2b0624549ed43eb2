#pragma once

#include <QtGlobal>
#include <chrono>
#include <optional>

class DatabaseConnection;

// How far the search index of the open knowledge base is built.
struct SearchIndexProgress {
    qint64 indexedRows = 0;
    qint64 rows = 0;
    bool complete = false;
};

// Builds the search index of the open knowledge base (see
// store/sql/SearchIndex.h) step by step, each step one short transaction,
// so that a large knowledge base is indexed while the program is used; until
// the index is complete, searches read every row as before.
class SearchIndexing {
public:
    explicit SearchIndexing(DatabaseConnection& connection) : m_connection(connection) {}

    // The index is complete and current, or the open file takes none (one
    // the program did not make, damaged or open for reading only).
    bool needsNoBuilding();
    // Indexes the next rows for about budget. None when the file takes no
    // index or the step failed; its work is then rolled back.
    std::optional<SearchIndexProgress> buildStep(std::chrono::milliseconds budget);

private:
    DatabaseConnection& m_connection;
};
