#pragma once

#include "exchange/BranchExport.h"

#include <QString>
#include <functional>

class ApplicationContext;
class Catalogue;
class Prompts;
class StatusView;

// 文件(&F) → 导出为网页... and 导出为 Markdown...: the current directory's
// branch (a document's directory; the whole knowledge base when no item or
// a top-level document is current) into a new folder, named after the
// branch or the knowledge base, in a chosen folder; under the progress
// dialog, with 取消. Refused while editing and without an open knowledge base.
class ExportCommands {
public:
    // knowledgeBasePath: the file of the open knowledge base.
    ExportCommands(ApplicationContext& context, Prompts& prompts, StatusView& status,
                   Catalogue& catalogue, std::function<QString()> knowledgeBasePath);

    void exportWebsite(bool editing) { run(editing, ExportKind::Website); }
    void exportMarkdown(bool editing) { run(editing, ExportKind::Markdown); }

private:
    void run(bool editing, ExportKind kind);

    ApplicationContext& m_context;
    Prompts& m_prompts;
    StatusView& m_status;
    Catalogue& m_catalogue;
    std::function<QString()> m_knowledgeBasePath;
};
