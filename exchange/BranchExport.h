#pragma once

#include <QString>

class DatabaseConnection;
class Progress;

// What to export: a branch of an open knowledge base.
struct ExportSource {
    DatabaseConnection& connection;
    // The branch's directory; "0" for the whole knowledge base.
    QString branchId;
    // The name the export's root carries: the directory's, or the knowledge base's.
    QString name;
    // Where the bodies' relative addresses of pictures and attachments point.
    QString dataDirectory;
};

enum class ExportKind { Website, Markdown };

// What an export came to.
struct ExportOutcome {
    enum class Kind { Written, Cancelled, Failed };
    Kind kind = Kind::Failed;
    QString failure; // Failed: why
    int documents = 0;
    int directories = 0;
    int copiedFiles = 0;
    int missingFiles = 0;
    // Items whose summary or body could not be read from the file (a
    // damaged knowledge base): written with what could be read.
    int unreadableItems = 0;
};

// Exports the branch into folder, which must not exist yet or be an empty
// folder. The files are written into a hidden temporary folder beside it and
// moved into place only when complete: a cancelled or failed export leaves
// nothing behind (an empty folder that existed stays). Reads only.
ExportOutcome exportBranch(const ExportSource& source, ExportKind kind, const QString& folder,
                           Progress& progress);

// A folder in parent named after name (made safe), with " (2)", " (3)"…
// when something there already has that name in any letter case.
QString freeFolderIn(const QString& parent, const QString& name);

// "已导出 12 篇文档、3 个目录到 …" and what else the user should know.
QString exportReport(const ExportOutcome& outcome, const QString& folder);
