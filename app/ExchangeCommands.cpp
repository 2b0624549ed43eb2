/*
 * Carries out exports and folder imports on the window's thread. Each command first passes
 * mayStart, which refuses while another exchange runs, while editing, or without a connection. It
 * then asks for a folder, runs the library call inside runWithProgress, and reports the outcome in
 * the status line. runWithProgress sets m_running, marks the status view busy and blocks window
 * input for exactly the duration of the work, and each of these is undone when its scope ends.
 * After an import the tree is refreshed, either partly or fully.
 */
#include "app/ExchangeCommands.h"

#include "app/ApplicationContext.h"
#include "app/DialogInputOnly.h"
#include "app/EditingRefusal.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ItemKinds.h"
#include "catalogue/TreeBox.h"
#include "exchange/FolderImport.h"
#include "interfaces/Progress.h"
#include "interfaces/Prompts.h"
#include "interfaces/Refusals.h"

#include <QDir>
#include <QFileInfo>
#include <QScopedValueRollback>

using namespace Qt::StringLiterals;

ExchangeCommands::ExchangeCommands(ApplicationContext& context, Prompts& prompts,
                                   StatusView& status, Catalogue& catalogue,
                                   std::function<QString()> knowledgeBasePath)
    : m_context(context), m_prompts(prompts), m_status(status), m_catalogue(catalogue),
      m_knowledgeBasePath(std::move(knowledgeBasePath)) {}

bool ExchangeCommands::mayStart(bool editing) {
    if (m_running || refuseWhileEditing(editing, m_status))
        return false;
    if (!m_context.database().connection.isConnected()) {
        m_status.showStatus(notConnectedRefusal);
        return false;
    }
    return true;
}

void ExchangeCommands::runWithProgress(const QString& title,
                                       const std::function<void(Progress&)>& work) {
    // Restored to false when the scope ends, even if work throws, so one failed command does not
    // lock out later ones.
    const QScopedValueRollback running(m_running, true);
    const BusyScope busy(m_status);
    const DialogInputOnly inputToTheProgressOnly;
    // Declared after the input filter, so the progress dialog is destroyed first and the filter is
    // removed last.
    const std::unique_ptr<Progress> progress = m_prompts.showProgress(title);
    work(*progress);
}

int ExchangeCommands::currentDirectoryItem() const {
    const TreeBox& treeBox = m_catalogue.treeBox();
    const int current = treeBox.currentItem();
    // A directory, or -1, is returned as it is; a document gives way to its parent, which is -1
    // for a top-level document.
    if (current == -1 || treeBox.itemImage(current) != Document)
        return current;
    return treeBox.parentItem(current);
}

void ExchangeCommands::exportCurrentBranch(bool editing, ExportKind kind) {
    if (!mayStart(editing))
        return;
    const TreeBox& treeBox = m_catalogue.treeBox();
    const int branch = currentDirectoryItem();
    // With no branch, the export is named after the knowledge base file without its last
    // extension; for example, Notes.db gives Notes.
    const QString name = branch == -1 ? QFileInfo(m_knowledgeBasePath()).completeBaseName()
                                      : treeBox.itemText(branch);
    const bool website = kind == ExportKind::Website;
    const QString target = m_prompts.chooseFolder(website ? u"请选择导出网页的文件夹:"_s
                                                          : u"请选择导出 Markdown 的文件夹:"_s,
                                                  QDir::homePath());
    if (target.isEmpty())
        return;
    // Never into the chosen folder itself: what is there stays untouched.
    const QString folder = freeFolderIn(target, name);
    const ExportSource source{m_context.database().connection,
                              branch == -1 ? u"0"_s : QString::number(treeBox.itemValue(branch)),
                              name, m_context.dataDirectory()};
    ExportOutcome outcome;
    runWithProgress(website ? u"导出为网页"_s : u"导出为 Markdown"_s, [&](Progress& progress) {
        outcome = exportBranch(source, kind, folder, progress);
    });
    // The report is shown whatever the outcome; exportReport picks the wording for cancelled,
    // failed or written exports.
    m_status.showStatus(exportReport(outcome, folder));
}

void ExchangeCommands::importFolder(bool editing) {
    if (!mayStart(editing))
        return;
    const QString folder = m_prompts.chooseFolder(u"请选择要导入的文件夹"_s, QDir::homePath());
    if (folder.isEmpty())
        return;
    // The tree item whose children show the new items afterwards.
    TreeBox& treeBox = m_catalogue.treeBox();
    const int target = currentDirectoryItem();
    // Read before the work so that, afterwards, a different value at the same index shows that the
    // tree was rebuilt.
    const int targetValue = treeBox.itemValue(target);
    FolderImportOutcome outcome;
    m_status.showStatus(u"正在导入文件夹，请稍候..."_s);
    runWithProgress(u"导入文件夹"_s, [&](Progress& progress) {
        outcome = ::importFolder(m_context.database(), folder, QString::number(targetValue),
                                 m_context.dataDirectory(), progress);
    });
    if (outcome.result == FolderImportOutcome::Result::Imported) {
        // The tree may have been rebuilt while the progress dialog let events
        // through: the index then names another item.
        if (target != -1 && treeBox.itemValue(target) == targetValue)
            m_catalogue.tree().loadChildren(target);
        else
            m_catalogue.tree().indexCatalogue();
    }
    m_status.showStatus(importReport(outcome, folder));
}

QString ExchangeCommands::importReport(const FolderImportOutcome& outcome, const QString& folder) {
    switch (outcome.result) {
    case FolderImportOutcome::Result::Unreadable:
        return u"无法读取文件夹【"_s + QDir::toNativeSeparators(folder) + u"】"_s;
    case FolderImportOutcome::Result::NothingToImport:
        return u"文件夹【"_s + QFileInfo(folder).fileName() +
               u"】中没有可导入的文件（.md、.html、.htm、.txt）"_s;
    case FolderImportOutcome::Result::Cancelled:
        return u"导入已取消，知识库未改变"_s;
    case FolderImportOutcome::Result::Failed:
        // An empty failure text gives the generic message that points at the database connection.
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
