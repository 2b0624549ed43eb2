#pragma once

#include "interfaces/Prompts.h"

#include <QDialog>
#include <optional>

class QTreeWidget;

// 回收站: the deletions in the list 回收站列表 (title, former place, time
// deleted, number of documents; the newest first and chosen at first), with
// 恢复 and 彻底删除, which close the dialog with that choice for the chosen
// deletion, and 关闭. Every control carries its name as its object and
// accessible name, so that it can be driven from outside.
class TrashDialog : public QDialog {
    Q_OBJECT

public:
    TrashDialog(const QList<TrashListing>& deletions, QWidget* parent = nullptr);

    // What was chosen; no value when the dialog was closed otherwise.
    std::optional<TrashChoice> choice() const { return m_choice; }

private:
    void choose(TrashChoice::Action action);

    QTreeWidget* m_list;
    std::optional<TrashChoice> m_choice;
};
