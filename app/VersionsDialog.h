#pragma once

#include "interfaces/Prompts.h"

#include <QDialog>
#include <functional>
#include <optional>

class QPushButton;
class QTreeWidget;

// 历史版本: an item's versions in the list 版本列表 (time, name, size; the
// newest first and chosen at first) and the chosen one shown like a document
// in the view 版本预览, with 恢复此版本, which accepts the dialog, and 关闭.
// A version's page is made only when it is chosen. Every control carries its
// name as its object and accessible name, so that it can be driven from
// outside.
class VersionsDialog : public QDialog {
    Q_OBJECT

public:
    VersionsDialog(const QList<VersionListing>& versions,
                   std::function<void(qsizetype, HtmlView&)> showVersion,
                   QWidget* parent = nullptr);

    // The index of the chosen version; no value when none is.
    std::optional<qsizetype> chosen() const;

private:
    QTreeWidget* m_list;
    HtmlView* m_preview;
    QPushButton* m_restore;
    std::function<void(qsizetype, HtmlView&)> m_showVersion;
};
