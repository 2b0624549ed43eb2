/*
 * Imports a chosen folder of notes into the directory around the current tree item. The command
 * refuses while an import is already running, while editing, or without a connection, and then
 * asks for the folder. m_running is set only after a folder is picked, so cancelling the chooser
 * leaves nothing to restore. The import runs under a progress dialog with window input blocked and
 * the status view busy. Afterwards the tree is refreshed, and report() turns the outcome into one
 * status message.
 */
#include "app/FolderImportCommand.h"

#include "app/DialogInputOnly.h"
#include "app/EditingRefusal.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ItemKinds.h"
#include "catalogue/TreeBox.h"
#include "exchange/FolderImport.h"
#include "interfaces/Progress.h"
#include "interfaces/Prompts.h"
#include "interfaces/Refusals.h"
#include "store/DatabaseObjects.h"

#include <QDir>
#include <QFileInfo>
#include <QScopedValueRollback>

using namespace Qt::StringLiterals;

FolderImportCommand::FolderImportCommand(DatabaseObjects& database, Prompts& prompts,
                                         StatusView& status, Catalogue& catalogue,
                                         QString dataDirectory)
    : m_database(database), m_prompts(prompts), m_status(status), m_catalogue(catalogue),
      m_dataDirectory(std::move(dataDirectory)) {}

void FolderImportCommand::importFolder(bool editing) {
    if (m_running || refuseWhileEditing(editing, m_status))
        return;
    if (!m_database.connection.isConnected()) {
        m_status.showStatus(notConnectedRefusal);
        return;
    }
    const QString folder = m_prompts.chooseFolder(u"请选择要导入的文件夹"_s, QDir::homePath());
    if (folder.isEmpty())
        return;
    // Restored when importFolder returns, on every path after this point.
    const QScopedValueRollback running(m_running, true);

    // The directory the new items go into, and the tree item whose children
    // show them afterwards (-1: the whole catalogue).
    TreeBox& treeBox = m_catalogue.treeBox();
    int target = treeBox.currentItem();
    if (target != -1 && treeBox.itemImage(target) == Document)
        target = treeBox.parentItem(target);
    const int targetValue = treeBox.itemValue(target);
    const QString parentId = QString::number(targetValue);

    FolderImportOutcome outcome;
    {
        const BusyScope busy(m_status);
        const DialogInputOnly inputToTheProgressOnly;
        m_status.showStatus(u"正在导入文件夹，请稍候..."_s);
        const std::unique_ptr<Progress> progress = m_prompts.showProgress(u"导入文件夹"_s);
        outcome = ::importFolder(m_database, folder, parentId, m_dataDirectory, *progress);
    }
    if (outcome.result == FolderImportOutcome::Result::Imported) {
        // The tree may have been rebuilt while the progress dialog let events
        // through: the index then names another item.
        if (target != -1 && treeBox.itemValue(target) == targetValue)
            m_catalogue.tree().loadChildren(target);
        else
            m_catalogue.tree().indexCatalogue();
    }
    m_status.showStatus(report(outcome, folder));
}

QString FolderImportCommand::report(const FolderImportOutcome& outcome, const QString& folder) {
    switch (outcome.result) {
    case FolderImportOutcome::Result::Unreadable:
        return u"无法读取文件夹【"_s + QDir::toNativeSeparators(folder) + u"】"_s;
    case FolderImportOutcome::Result::NothingToImport:
        return u"文件夹【"_s + QFileInfo(folder).fileName() +
               u"】中没有可导入的文件（.md、.html、.htm、.txt）"_s;
    case FolderImportOutcome::Result::Cancelled:
        return u"导入已取消，知识库未改变"_s;
    case FolderImportOutcome::Result::Failed:
        return outcome.failure.isEmpty() ? u"导入失败，知识库未改变！请检查数据库连接"_s
                                         : u"导入失败，知识库未改变：%1"_s.arg(outcome.failure);
    case FolderImportOutcome::Result::Imported:
        break;
    }
    QString text = u"已导入 %1 篇文档、%2 个目录"_s.arg(outcome.documents).arg(outcome.directories);
    if (outcome.copiedFiles > 0)
        text += u"，复制图片和附件 %1 个"_s.arg(outcome.copiedFiles);
    if (outcome.tooLarge > 0)
        text += u"；跳过 %1 个超过 %2 MiB 的文件"_s.arg(outcome.tooLarge)
                    .arg(maxImportedFileBytes / (1024 * 1024));
    if (outcome.unreadable > 0)
        text += u"；跳过 %1 个无法读取或不是文本的文件"_s.arg(outcome.unreadable);
    if (outcome.links > 0)
        text += u"；未跟随 %1 个指向文件夹外或重复位置的链接"_s.arg(outcome.links);
    return text;
}
