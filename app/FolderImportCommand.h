#pragma once

#include <QString>

class Catalogue;
class Prompts;
class StatusView;
struct DatabaseObjects;
struct FolderImportOutcome;

// 文件(&F) → 导入文件夹...: a chosen folder of notes (exchange/FolderImport.h)
// into the current directory of the catalogue (the directory of the current
// document; the top level when no item is current), with the progress dialog
// and its 取消. Refused while editing and without an open knowledge base.
class FolderImportCommand {
public:
    FolderImportCommand(DatabaseObjects& database, Prompts& prompts, StatusView& status,
                        Catalogue& catalogue, QString dataDirectory);

    void importFolder(bool editing);

private:
    // The status message for what the import of the folder came to.
    static QString report(const FolderImportOutcome& outcome, const QString& folder);

    DatabaseObjects& m_database;
    Prompts& m_prompts;
    StatusView& m_status;
    Catalogue& m_catalogue;
    QString m_dataDirectory;
    // The progress dialog lets events through while an import runs: the
    // command is not started a second time inside it.
    bool m_running = false;
};
