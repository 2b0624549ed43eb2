#pragma once

#include "interfaces/Prompts.h"

#include <QDialog>
#include <optional>

class QPushButton;
class QTreeWidget;

// 备份: the backups of the open knowledge base in the list 备份列表 (date,
// time, size; the newest chosen at first), with 恢复为新知识库, which
// accepts the dialog, and 关闭. Every control carries its name as its
// object and accessible name, so that it can be driven from outside.
class BackupDialog : public QDialog {
    Q_OBJECT

public:
    BackupDialog(const QList<BackupListing>& backups, QWidget* parent = nullptr);

    // The index of the chosen backup; no value when none is.
    std::optional<qsizetype> chosen() const;

private:
    QTreeWidget* m_list;
    QPushButton* m_restore;
};
