/*
 * Runs an export of the current branch. It checks editing and the connection, names the export
 * after the branch or the knowledge base, and asks for a target folder. It then calls exportBranch
 * under a progress dialog and shows its report in the status line.
 */
#include "app/ExportCommands.h"

#include "app/ApplicationContext.h"
#include "app/EditingRefusal.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ItemKinds.h"
#include "catalogue/TreeBox.h"
#include "interfaces/Progress.h"
#include "interfaces/Prompts.h"
#include "interfaces/Refusals.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// The tree item whose branch is exported: the current directory, or the
// directory of the current document; -1 for the whole knowledge base.
int branchItem(const TreeBox& treeBox) {
    const int current = treeBox.currentItem();
    // Directories and the empty selection pass through; a document is replaced by its parent,
    // which is -1 at the top level.
    if (current == -1 || treeBox.itemImage(current) != Document)
        return current;
    return treeBox.parentItem(current);
}

} // namespace

ExportCommands::ExportCommands(ApplicationContext& context, Prompts& prompts, StatusView& status,
                               Catalogue& catalogue, std::function<QString()> knowledgeBasePath)
    : m_context(context), m_prompts(prompts), m_status(status), m_catalogue(catalogue),
      m_knowledgeBasePath(std::move(knowledgeBasePath)) {}

void ExportCommands::run(bool editing, ExportKind kind) {
    if (refuseWhileEditing(editing, m_status))
        return;
    // Held by reference so that the export source reads through the live connection.
    DatabaseConnection& connection = m_context.database().connection;
    if (!connection.isConnected()) {
        m_status.showStatus(notConnectedRefusal);
        return;
    }
    const TreeBox& treeBox = m_catalogue.treeBox();
    const int branch = branchItem(treeBox);
    // For example, with no current item and a knowledge base at Notes.db, the branch and its new
    // folder are named Notes.
    const QString name = branch == -1 ? QFileInfo(m_knowledgeBasePath()).completeBaseName()
                                      : treeBox.itemText(branch);
    const QString target =
        m_prompts.chooseFolder(kind == ExportKind::Website ? u"请选择导出网页的文件夹:"_s
                                                           : u"请选择导出 Markdown 的文件夹:"_s,
                               QDir::homePath());
    if (target.isEmpty())
        return;
    // Never into the chosen folder itself: what is there stays untouched.
    const QString folder = freeFolderIn(target, name);
    const ExportSource source{connection,
                              branch == -1 ? u"0"_s : QString::number(treeBox.itemValue(branch)),
                              name, m_context.dataDirectory()};
    ExportOutcome outcome;
    {
        const std::unique_ptr<Progress> progress = m_prompts.showProgress(
            kind == ExportKind::Website ? u"导出为网页"_s : u"导出为 Markdown"_s);
        outcome = exportBranch(source, kind, folder, *progress);
    }
    m_status.showStatus(exportReport(outcome, folder));
}
