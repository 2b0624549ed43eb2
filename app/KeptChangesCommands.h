#pragma once

class Catalogue;
class DocumentView;
class Prompts;
class StatusView;
struct DatabaseObjects;

// 编辑(&E) → 回收站... and 历史版本...: the trash and the versions of the
// open knowledge base (store/Keeping.h), through their dialogs. Both are
// refused while editing and without an open knowledge base.
class KeptChangesCommands {
public:
    KeptChangesCommands(DatabaseObjects& database, Prompts& prompts, StatusView& status,
                        Catalogue& catalogue, DocumentView& documentView);

    // The 回收站 dialog: 恢复 puts the chosen deletion back and rebuilds the
    // catalogue; 彻底删除 asks first.
    void openTrash(bool editing);
    // The 历史版本 dialog for the current tree item: 恢复此版本 saves the
    // chosen version as a new modification and shows the item.
    void openVersions(bool editing);

private:
    // The commands' common refusals; true when refused, with the message shown.
    bool refused(bool editing);

    DatabaseObjects& m_database;
    Prompts& m_prompts;
    StatusView& m_status;
    Catalogue& m_catalogue;
    DocumentView& m_documentView;
};
