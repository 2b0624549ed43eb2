/*
 * Answers whether the open file needs its search index built, and runs one bounded build step,
 * each time through the engine the connection holds at that moment; with no engine there is
 * nothing to build and no step.
 */
#include "store/SearchIndexing.h"

#include "store/sql/ConnectionImpl.h"

// Neither operation touches the connection's errorText: it still tells of
// the last statement the program ran.

bool SearchIndexing::needsNoBuilding() {
    sql::Engine* engine = m_connection.d->engine.get();
    try {
        return !engine || !engine->keepsChanges() || engine->database().isReadOnly() ||
               engine->searchIndexCurrent();
    } catch (const sql::SqlFailure&) {
        // A file whose index state cannot be checked counts as needing none.
        return true;
    }
}

std::optional<SearchIndexProgress> SearchIndexing::buildStep(std::chrono::milliseconds budget) {
    sql::Engine* engine = m_connection.d->engine.get();
    try {
        if (const auto built = engine ? engine->buildSearchIndex(budget) : std::nullopt)
            return SearchIndexProgress{built->indexedRows, built->rows, built->complete};
    } catch (const sql::SqlFailure&) {
    } catch (const std::bad_alloc&) {
    }
    return std::nullopt;
}
