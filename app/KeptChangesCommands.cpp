/*
 * Turns the trash and the kept versions of the open knowledge base into listings for the Prompts
 * dialogs, then acts on the user's choice through a KeptChanges object built on the database
 * connection. Both commands first pass refused(), which stops them while editing or without a
 * connection. Restoring a deletion rebuilds the whole catalogue. Restoring a version saves it
 * through modifyItem and reloads only the children of the item's parent, or the whole catalogue
 * when the item has no parent in the tree.
 */
#include "app/KeptChangesCommands.h"

#include "app/EditingRefusal.h"
#include "catalogue/Catalogue.h"
#include "catalogue/TreeBox.h"
#include "documents/DocumentView.h"
#include "interfaces/Prompts.h"
#include "interfaces/Refusals.h"
#include "store/DatabaseObjects.h"
#include "store/ItemRecords.h"
#include "store/Keeping.h"

#include <QDateTime>

namespace {

// Milliseconds since the epoch are shown in local time, to the second. For example, 0 comes out as
// "1970-01-01 08:00:00" on a clock eight hours ahead of UTC.
QString timeText(qint64 time) {
    return QDateTime::fromMSecsSinceEpoch(time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A former parent id of "0" stands for the top level. An empty former parent name means that
// directory no longer exists, and the listing says the item goes back to the top level.
QString formerPlace(const Deletion& deletion) {
    if (deletion.formerParentId == u"0")
        return QStringLiteral("顶层");
    if (deletion.formerParentName.isEmpty())
        return QStringLiteral("（已不存在，恢复到顶层）");
    return deletion.formerParentName;
}

} // namespace

KeptChangesCommands::KeptChangesCommands(DatabaseObjects& database, Prompts& prompts,
                                         StatusView& status, Catalogue& catalogue,
                                         DocumentView& documentView)
    : m_database(database), m_prompts(prompts), m_status(status), m_catalogue(catalogue),
      m_documentView(documentView) {}

// Editing is checked before the connection. So while editing, the editing refusal is the one
// shown, even when no knowledge base is open.
bool KeptChangesCommands::refused(bool editing) {
    if (refuseWhileEditing(editing, m_status))
        return true;
    if (!m_database.connection.isConnected()) {
        m_status.showStatus(notConnectedRefusal);
        return true;
    }
    return false;
}

void KeptChangesCommands::openTrash(bool editing) {
    if (refused(editing))
        return;
    // The same KeptChanges object gives the listing and then does the restore or purge. Those go
    // by the chosen deletion's time, which identifies it.
    KeptChanges kept(m_database.connection);
    const QList<Deletion> deletions = kept.deletions();
    QList<TrashListing> listings;
    for (const Deletion& deletion : deletions)
        listings.append({deletion.title, formerPlace(deletion), timeText(deletion.time),
                         QString::number(deletion.documents)});
    const std::optional<TrashChoice> choice = m_prompts.chooseInTrash(listings);
    // The index is checked against the deletions read here, not only against the dialog's result.
    // A cancelled dialog or an out-of-range index does nothing.
    if (!choice || choice->index < 0 || choice->index >= deletions.size())
        return;
    const Deletion& deletion = deletions[choice->index];
    if (choice->action == TrashChoice::Action::Restore) {
        // On failure the catalogue is left untouched and only the message is shown.
        if (!kept.restore(deletion.time)) {
            m_status.showStatus(QStringLiteral("恢复失败！请检查数据库连接"));
            return;
        }
        // The whole catalogue is rebuilt, because the restored entry may go back under any
        // directory or to the top level.
        m_catalogue.tree().indexCatalogue();
        m_status.showStatus(QStringLiteral("已从回收站恢复【") + deletion.title +
                            QStringLiteral("】"));
        return;
    }
    // A purge cannot be undone, so anything but a Yes leaves the deletion in the trash.
    if (!m_prompts.askYesNo(QStringLiteral("彻底删除后将无法恢复，确定要彻底删除【") +
                                deletion.title + QStringLiteral("】吗？"),
                            QStringLiteral("彻底删除"), Prompts::Icon::Question))
        return;
    m_status.showStatus(kept.purge(deletion.time)
                            ? QStringLiteral("已彻底删除【") + deletion.title + QStringLiteral("】")
                            : QStringLiteral("彻底删除失败！请检查数据库连接"));
}

void KeptChangesCommands::openVersions(bool editing) {
    if (refused(editing))
        return;
    TreeBox& treeBox = m_catalogue.treeBox();
    // -1 means no tree item is current, and there is nothing whose versions could be listed.
    const int current = treeBox.currentItem();
    if (current == -1) {
        m_status.showStatus(QStringLiteral("请先在目录中选择一个条目"));
        return;
    }
    // The tree item's value is the item id, turned into the text form the store takes.
    const QString id = QString::number(treeBox.itemValue(current));
    KeptChanges kept(m_database.connection);
    const QList<Version> versions = kept.versions(id);
    if (versions.isEmpty()) {
        m_status.showStatus(QStringLiteral("【") + treeBox.itemText(current) +
                            QStringLiteral("】还没有历史版本"));
        return;
    }
    QList<VersionListing> listings;
    for (const Version& version : versions)
        listings.append({timeText(version.time), version.title,
                         QString::number(version.size) + QStringLiteral(" 字")});
    // The preview reads a version's texts only when the dialog asks for that index, and shows an
    // empty page when they cannot be read. The lambda holds kept and versions by reference, so it
    // is only good while chooseVersion runs.
    const auto showVersion = [&](qsizetype index, HtmlView& view) {
        const std::optional<VersionTexts> texts = kept.versionTexts(id, versions[index].time);
        m_documentView.showHtml(view, texts ? texts->text : QString());
    };
    const std::optional<qsizetype> chosen = m_prompts.chooseVersion(listings, showVersion);
    if (!chosen || *chosen < 0 || *chosen >= versions.size())
        return;
    // The chosen version is read again and written as a new modification with its title, key and
    // text. Either failure, reading or writing, gives the same message.
    const std::optional<VersionTexts> texts = kept.versionTexts(id, versions[*chosen].time);
    if (!texts || !modifyItem(m_database, id, texts->title, texts->key, texts->text)) {
        m_status.showStatus(QStringLiteral("恢复版本失败！请检查数据库连接"));
        return;
    }
    // As a save of a modification does: the item's directory shows its new name.
    if (const int parent = treeBox.parentItem(current); parent != -1)
        m_catalogue.tree().loadChildren(parent);
    else
        m_catalogue.tree().indexCatalogue();
    // The item is shown only after its directory is reloaded, so the view shows the restored text.
    m_documentView.showItem(id);
    m_status.showStatus(QStringLiteral("已恢复此版本"));
}
