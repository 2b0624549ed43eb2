#pragma once

#include "exchange/BranchExport.h"

#include <QString>
#include <functional>

class ApplicationContext;
class Catalogue;
class Progress;
class Prompts;
class StatusView;
struct FolderImportOutcome;

// The 文件(&F) commands that exchange notes with folders of files:
// - 导出为网页... and 导出为 Markdown...: the current directory's branch (a
//   document's directory; the whole knowledge base when no item or a
//   top-level document is current) into a new folder, named after the
//   branch or the knowledge base, in a chosen folder;
// - 导入文件夹...: a chosen folder of notes into the current directory (the
//   top level when no item is current).
// Each runs under the progress dialog, with 取消, and ends with a status
// message that counts what was written. Refused while editing and without
// an open knowledge base.
class ExchangeCommands {
public:
    // knowledgeBasePath: the file of the open knowledge base.
    ExchangeCommands(ApplicationContext& context, Prompts& prompts, StatusView& status,
                     Catalogue& catalogue, std::function<QString()> knowledgeBasePath);

    void exportWebsite(bool editing) { exportCurrentBranch(editing, ExportKind::Website); }
    void exportMarkdown(bool editing) { exportCurrentBranch(editing, ExportKind::Markdown); }
    void importFolder(bool editing);

private:
    // Whether a command may start now; says why not in the status line.
    bool mayStart(bool editing);
    // Runs work on the window's thread under the progress dialog titled
    // title. Meanwhile the user's input reaches dialogs only: a command
    // started from the window then would run inside the work (and an
    // import's transaction, which 取消 undoes).
    void runWithProgress(const QString& title, const std::function<void(Progress&)>& work);
    void exportCurrentBranch(bool editing, ExportKind kind);
    // The tree item of the current directory: the current item, or the
    // directory of the current document; -1 for the top level.
    int currentDirectoryItem() const;
    // The status message for what the import of the folder came to.
    static QString importReport(const FolderImportOutcome& outcome, const QString& folder);

    ApplicationContext& m_context;
    Prompts& m_prompts;
    StatusView& m_status;
    Catalogue& m_catalogue;
    std::function<QString()> m_knowledgeBasePath;
    // The progress dialog lets events through: no command starts inside
    // another.
    bool m_running = false;
};
