/*
 * Builds the trash dialog: one row per deletion in the given order, two action buttons and 关闭. A
 * choice is recorded only when 恢复 or 彻底删除 is clicked with a row current, and that choice then
 * accepts the dialog. The caller reads choice() afterwards. Its row number indexes the list passed
 * to the constructor.
 */
#include "app/TrashDialog.h"

#include "look/NamedControl.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TrashDialog::TrashDialog(const QList<TrashListing>& deletions, QWidget* parent) : QDialog(parent) {
    named<QDialog>(this, QStringLiteral("回收站"));
    setWindowTitle(QStringLiteral("回收站"));

    m_list = named(new QTreeWidget, QStringLiteral("回收站列表"));
    m_list->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("原位置"),
                             QStringLiteral("删除时间"), QStringLiteral("文档数")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const TrashListing& deletion : deletions) {
        auto* row = new QTreeWidgetItem(
            m_list, {deletion.title, deletion.formerPlace, deletion.deleted, deletion.documents});
        // Column 3 is the document count, aligned right like a number.
        row->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    }
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // With an empty list, topLevelItem(0) is null and nothing becomes current, so both action
    // buttons start disabled.
    m_list->setCurrentItem(m_list->topLevelItem(0));

    auto* buttons = new QDialogButtonBox;
    QPushButton* restore =
        named(buttons->addButton(QStringLiteral("恢复"), QDialogButtonBox::ActionRole),
              QStringLiteral("恢复"));
    QPushButton* purge =
        named(buttons->addButton(QStringLiteral("彻底删除"), QDialogButtonBox::ActionRole),
              QStringLiteral("彻底删除"));
    named(buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole),
          QStringLiteral("关闭"));
    auto enable = [restore, purge](bool chosen) {
        restore->setEnabled(chosen);
        purge->setEnabled(chosen);
    };
    // Set by hand once, because the connection below follows only later changes of the current
    // row.
    enable(m_list->currentItem() != nullptr);
    connect(m_list, &QTreeWidget::currentItemChanged, this,
            [enable](QTreeWidgetItem* current) { enable(current != nullptr); });
    connect(restore, &QPushButton::clicked, this, [this] { choose(TrashChoice::Action::Restore); });
    connect(purge, &QPushButton::clicked, this, [this] { choose(TrashChoice::Action::Purge); });
    // 关闭 reaches reject through the button box. Rejecting leaves m_choice empty.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(520, 320);
}

void TrashDialog::choose(TrashChoice::Action action) {
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid())
        return;
    // The row equals the deletion's index in the given list, since rows are added in that order
    // and the list is never sorted.
    m_choice = TrashChoice{action, current.row()};
    // The choice is stored before accepting, so an accepted dialog always carries one.
    accept();
}
