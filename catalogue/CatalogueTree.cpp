/*
 * Fills the tree box from the knowledge base. indexCatalogue rebuilds the top level, loadChildren
 * refills one item's children, and itemToolTip reads one item's title and summary.
 * primaryRecordSet walks the listed rows while secondaryRecordSet answers a lookup for each row,
 * so the two are never used for the same job. A directory with children gets one placeholder child
 * with value 0, which CatalogueHandlers replaces when the directory is first opened.
 */
#include "catalogue/CatalogueTree.h"

#include "catalogue/ItemKinds.h"
#include "catalogue/TreeBox.h"
#include "catalogue/TreeBoxHelper.h"
#include "interfaces/StatusView.h"
#include "store/DatabaseObjects.h"
#include "store/Statements.h"

#include <QScopedValueRollback>

using namespace Qt::StringLiterals;

// What every rebuild of the tree holds while it runs: the rebuilding mark,
// the busy cursor, the tree box's painting held back, and one read
// transaction for the whole loop (one lock, one consistent state).
class CatalogueTree::Rebuild {
public:
    // The members are destroyed in reverse order. The read transaction ends first, then the
    // held-back painting, then the busy cursor, and the rebuilding mark is restored last. So
    // anything the box raises when its batch ends still sees the mark set.
    Rebuild(CatalogueTree& catalogue, TreeBox& box)
        : m_rebuilding(catalogue.m_rebuilding, true), m_busy(catalogue.m_status), m_batch(box),
          m_snapshot(catalogue.m_database.connection) {}

private:
    // The earlier value is restored rather than false, so a nested rebuild keeps the mark on.
    QScopedValueRollback<bool> m_rebuilding;
    BusyScope m_busy;
    TreeBox::Batch m_batch;
    DatabaseConnection::ReadSnapshot m_snapshot;
};

CatalogueTree::CatalogueTree(TreeBoxHelper& helper, DatabaseObjects& database, StatusView& status)
    : m_helper(helper), m_database(database), m_status(status) {}

void CatalogueTree::indexCatalogue() {
    TreeBox& box = m_helper.treeBox();
    const Rebuild rebuild(*this, box);
    RecordSet& rows = m_database.primaryRecordSet;
    RecordSet& lookUp = m_database.secondaryRecordSet;

    box.clearItems();
    rows.open(selectTopLevel());
    const int n = rows.recordCount();
    m_status.showStatus(u"正在索引目录...共"_s + QString::number(n) + u"条..."_s);
    // The loop is bounded by recordCount and steps with moveNext.
    for (int row = 0; row < n; ++row) {
        const QString title = rows.readText(u"NTitle"_s);
        const int id = rows.readInteger(u"ID"_s);
        const int type = rows.readInteger(u"NType"_s);
        const int p = type == DocumentItem ? Document : ClosedDirectory;
        // A parent of -1 adds the item at the top level; the returned index d is the parent for
        // the placeholder.
        const int d = box.addItem(-1, title, p, p, id);
        // There are two queries per item: one for any children, and one for child directories. The
        // placeholder shows a closed book when any child is a directory; for example, a directory
        // with only three documents gets a page picture.
        lookUp.open(selectChildren(QString::number(id)));
        if (lookUp.recordCount() > 0) {
            lookUp.open(selectChildDirectories(QString::number(id)));
            const int q = lookUp.recordCount() > 0 ? ClosedDirectory : Document;
            box.addItem(d, loadingPlaceholderText.toString(), q, q, 0);
            // Any item with children, a document included, shows a closed directory.
            box.setItemImage(d, ClosedDirectory);
            box.setSelectedImage(d, ClosedDirectory);
        }
        rows.moveNext();
    }
    m_status.showStatus(u"目录索引完毕"_s);
}

void CatalogueTree::loadChildren(int index) {
    TreeBox& box = m_helper.treeBox();
    const Rebuild rebuild(*this, box);
    RecordSet& rows = m_database.primaryRecordSet;
    RecordSet& lookUp = m_database.secondaryRecordSet;

    m_status.showStatus(u"正在获取【"_s + box.itemText(index) + u"】的子项数据..."_s);
    // The ID is read before the children are removed.
    const QString id = QString::number(box.itemValue(index));
    // Removes the placeholder or the children loaded earlier, so a reload does not add them twice.
    m_helper.removeChildren(index);
    rows.open(selectChildren(id));
    const int n = rows.recordCount();
    for (int row = 0; row < n; ++row) {
        const int childId = rows.readInteger(u"ID"_s);
        const QString title = rows.readText(u"NTitle"_s);
        const int type = rows.readInteger(u"NType"_s);
        if (type == DocumentItem) {
            box.addItem(index, title, Document, Document, childId);
        } else {
            const int e = box.addItem(index, title, ClosedDirectory, ClosedDirectory, childId);
            // Only child directories are looked up here, and their placeholders always show a page
            // picture. A document child gets no placeholder.
            lookUp.open(selectChildren(QString::number(childId)));
            if (lookUp.recordCount() > 0)
                box.addItem(e, loadingPlaceholderText.toString(), Document, Document, 0);
        }
        rows.moveNext();
    }
    m_status.showStatus(u"刷新完毕"_s);
}

QString CatalogueTree::itemToolTip(int index) {
    const int id = m_helper.treeBox().itemValue(index);
    // A placeholder (value 0) gets no tooltip and costs no query.
    if (id == 0)
        return QString();
    RecordSet& lookUp = m_database.secondaryRecordSet;
    lookUp.open(selectItemById(QString::number(id)));
    if (lookUp.recordCount() <= 0)
        return QString();
    const QString name = lookUp.readText(u"NTitle"_s);
    const QString summary = lookUp.readText(u"NKey"_s);
    // The summary from NKey goes on a second line only when it is not empty.
    return summary.isEmpty() ? name : name + u'\n' + summary;
}
