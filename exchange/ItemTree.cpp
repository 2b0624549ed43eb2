/*
 * Reads a branch of the catalogue as a tree of items, and the texts of one item, through RecordSet
 * queries. BranchReader reads all rows of one level, then descends into each directory child in
 * order, reusing its one RecordSet. A set of IDs already seen, seeded with the branch's own ID,
 * drops any item met a second time, so circular parent links cannot recurse forever. readBranch
 * wraps one reader per call, and readItemTexts reads a single row by ID.
 */
#include "exchange/ItemTree.h"

#include "store/DatabaseConnection.h"
#include "store/RecordSet.h"
#include "store/Statements.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// NType of a document; any other value is a directory.
constexpr int documentType = 1;

class BranchReader {
public:
    BranchReader(DatabaseConnection& connection, const QString& rootId) {
        m_rows.setConnection(&connection);
        // The root's own ID counts as seen, so a descendant whose child is the root does not bring
        // it back.
        m_seen.insert(rootId.toInt());
    }

    // The children of parentId with their own children; false when a read failed.
    bool read(const QString& parentId, std::vector<TreeItem>& children) {
        m_rows.open(parentId == u"0" ? selectTopLevel() : selectChildren(parentId));
        const int n = m_rows.recordCount();
        // A negative count means the statement failed, not an empty level.
        if (n < 0)
            return false;
        for (int row = 0; row < n; ++row, m_rows.moveNext()) {
            TreeItem item;
            item.id = m_rows.readInteger(u"ID"_s);
            if (m_seen.contains(item.id))
                continue;
            m_seen.insert(item.id);
            item.name = m_rows.readText(u"NTitle"_s);
            item.directory = m_rows.readInteger(u"NType"_s) != documentType;
            children.push_back(std::move(item));
        }
        // One result at a time: the children's rows are read once this
        // level's are all in hand.
        for (TreeItem& child : children) {
            // The recursive call reopens m_rows, so this loop runs only after this level's rows
            // are all copied out.
            if (child.directory && !read(QString::number(child.id), child.children))
                return false;
        }
        return true;
    }

private:
    RecordSet m_rows;
    QSet<int> m_seen;
};

} // namespace

// The item itself counts as one: a leaf gives 1, a directory holding two leaves gives 3.
qsizetype TreeItem::count() const {
    qsizetype n = 1;
    for (const TreeItem& child : children)
        n += child.count();
    return n;
}

std::optional<std::vector<TreeItem>> readBranch(DatabaseConnection& connection,
                                                const QString& parentId) {
    BranchReader reader(connection, parentId);
    std::vector<TreeItem> children;
    if (!reader.read(parentId, children))
        return std::nullopt;
    return children;
}

std::optional<ItemTexts> readItemTexts(DatabaseConnection& connection, int id) {
    RecordSet row;
    row.setConnection(&connection);
    row.open(selectItemById(QString::number(id)));
    if (row.recordCount() <= 0)
        return std::nullopt;
    ItemTexts texts{row.readText(u"NKey"_s), row.readText(u"NText"_s)};
    // Checked after both reads, so a failure in either marks the texts unreadable.
    texts.unreadable = row.readFailed();
    return texts;
}
