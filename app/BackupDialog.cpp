/*
 * Builds the backup chooser: one row per listing, in the order given, so a row number maps
 * straight back to the caller's list. The restore button is enabled only while a row is current.
 * Accepting, by the button or by activating a row, leaves the answer to chosen(), which reads the
 * current row.
 */
#include "app/BackupDialog.h"

#include "look/NamedControl.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

BackupDialog::BackupDialog(const QList<BackupListing>& backups, QWidget* parent) : QDialog(parent) {
    named<QDialog>(this, QStringLiteral("备份"));
    setWindowTitle(QStringLiteral("备份"));

    m_list = named(new QTreeWidget, QStringLiteral("备份列表"));
    m_list->setHeaderLabels(
        {QStringLiteral("日期"), QStringLiteral("时间"), QStringLiteral("大小")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const BackupListing& backup : backups) {
        auto* row = new QTreeWidgetItem(m_list, {backup.date, backup.time, backup.size});
        // Column 2 holds the size, right-aligned so that sizes line up by their last digit.
        row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // topLevelItem(0) is null for an empty list, which leaves no current row and the restore
    // button disabled below.
    m_list->setCurrentItem(m_list->topLevelItem(0));

    auto* buttons = new QDialogButtonBox;
    m_restore =
        named(buttons->addButton(QStringLiteral("恢复为新知识库"), QDialogButtonBox::AcceptRole),
              QStringLiteral("恢复为新知识库"));
    named(buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole),
          QStringLiteral("关闭"));
    m_restore->setEnabled(m_list->currentItem() != nullptr);
    connect(m_list, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { m_restore->setEnabled(current != nullptr); });
    // Activating a row (double-click or Enter) accepts with that row current, the same as pressing
    // the restore button.
    connect(m_list, &QTreeWidget::itemActivated, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(360, 280);
}

std::optional<qsizetype> BackupDialog::chosen() const {
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid())
        return std::nullopt;
    // Rows are top-level only, so the row number is also the index into the backups list given to
    // the constructor.
    return current.row();
}
