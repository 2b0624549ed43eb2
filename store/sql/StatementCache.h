#pragma once

#include "store/sql/Translator.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>

namespace sql {

// How many statement shapes keep their translation: more than the catalogue,
// the editor and the search use in turn.
inline constexpr qsizetype defaultCachedShapes = 64;

// The translations of the statements run lately, by their shape (shapeOf),
// so that a statement of a shape seen before is neither parsed nor
// translated again: its literals are bound as the parameters of the
// translation. It keeps the most recently used shapes, and only while the
// catalogue they were translated against is unchanged.
class StatementCache {
public:
    // A Select's plan, its parameters left out, or the SQLite statement of an
    // Insert, Update or Delete.
    struct Translation {
        std::shared_ptr<const SelectPlan> select; // null for a change
        QByteArray change;
    };

    // capacity 0 keeps nothing.
    explicit StatementCache(qsizetype capacity) : m_capacity(capacity) {}

    // The translation of the shape key made against that catalogue
    // generation; null when there is none. A new generation empties the cache.
    const Translation* find(const QString& key, quint64 catalogueGeneration);
    // Keeps the translation, made against that catalogue generation, dropping
    // the least recently used shape when full.
    void insert(const QString& key, Translation translation, quint64 catalogueGeneration);

private:
    struct Entry {
        Translation translation;
        quint64 lastUse = 0;
    };
    void follow(quint64 catalogueGeneration);

    qsizetype m_capacity;
    QHash<QString, Entry> m_entries;
    quint64 m_generation = 0;
    quint64 m_uses = 0;
};

} // namespace sql
