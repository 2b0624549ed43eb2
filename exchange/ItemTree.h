#pragma once

#include <QString>
#include <optional>
#include <vector>

class DatabaseConnection;

// One item of a branch as an export walks it: what the catalogue shows of
// it, and its children in the stored order. Summaries and bodies are read
// one item at a time (readItemTexts), never the whole branch at once.
struct TreeItem {
    int id = 0;
    QString name;
    bool directory = false;
    std::vector<TreeItem> children;

    // This item and every item below it.
    qsizetype count() const;
};

// The summary and body of one item.
struct ItemTexts {
    QString summary;
    QString body;
    // The file could not be read there (a damaged page): what could not be
    // read is empty.
    bool unreadable = false;
};

// The items below parentId ("0": the whole knowledge base), read level by
// level with the catalogue's own statements, in the order the catalogue
// shows them. An item that turns up a second time (a damaged file whose
// parents run in a circle) is left out there. No value when a read fails.
std::optional<std::vector<TreeItem>> readBranch(DatabaseConnection& connection,
                                                const QString& parentId);

// The stored summary and body of the item; no value when it is gone.
std::optional<ItemTexts> readItemTexts(DatabaseConnection& connection, int id);
