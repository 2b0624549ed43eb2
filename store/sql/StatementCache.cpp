/*
 * Keeps translations by shape key, each stamped from a counter that every find and insert raises,
 * so the smallest stamp marks the least recently used. Both calls first run follow, which empties
 * the cache whenever the given catalogue generation differs from the last one seen.
 */
#include "store/sql/StatementCache.h"

#include <algorithm>

namespace sql {

const StatementCache::Translation* StatementCache::find(const QString& key,
                                                        quint64 catalogueGeneration) {
    follow(catalogueGeneration);
    const auto entry = m_entries.find(key);
    if (entry == m_entries.end())
        return nullptr;
    entry->lastUse = ++m_uses;
    return &entry->translation;
}

void StatementCache::insert(const QString& key, Translation translation,
                            quint64 catalogueGeneration) {
    follow(catalogueGeneration);
    if (m_capacity == 0)
        return;
    // Evicts only for a new key: replacing a known key keeps the size unchanged.
    if (m_entries.size() >= m_capacity && !m_entries.contains(key)) {
        // A linear scan over every entry for the smallest stamp.
        const auto leastRecent =
            std::min_element(m_entries.cbegin(), m_entries.cend(),
                             [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
        m_entries.erase(leastRecent);
    }
    m_entries.insert(key, {std::move(translation), ++m_uses});
}

void StatementCache::follow(quint64 catalogueGeneration) {
    if (catalogueGeneration == m_generation)
        return;
    m_entries.clear();
    m_generation = catalogueGeneration;
}

} // namespace sql
