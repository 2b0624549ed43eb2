/*
 * Builds the versions dialog: the version list and a preview side by side in a splitter, with
 * buttons below. The list's current row drives both the preview and the enabled state of 恢复此版本.
 * The preview is drawn through the given showVersion callback. After the dialog closes, chosen()
 * reports that row as the index into the list passed in.
 */
#include "app/VersionsDialog.h"

#include "look/NamedControl.h"
#include "documents/HtmlView.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

VersionsDialog::VersionsDialog(const QList<VersionListing>& versions,
                               std::function<void(qsizetype, HtmlView&)> showVersion,
                               QWidget* parent)
    : QDialog(parent), m_showVersion(std::move(showVersion)) {
    named<QDialog>(this, QStringLiteral("历史版本"));
    setWindowTitle(QStringLiteral("历史版本"));

    m_list = named(new QTreeWidget, QStringLiteral("版本列表"));
    m_list->setHeaderLabels(
        {QStringLiteral("时间"), QStringLiteral("名称"), QStringLiteral("大小")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const VersionListing& version : versions) {
        auto* row = new QTreeWidgetItem(m_list, {version.time, version.name, version.size});
        row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_preview = named(new HtmlView, QStringLiteral("版本预览"));

    auto* buttons = new QDialogButtonBox;
    m_restore =
        named(buttons->addButton(QStringLiteral("恢复此版本"), QDialogButtonBox::AcceptRole),
              QStringLiteral("恢复此版本"));
    named(buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole),
          QStringLiteral("关闭"));
    // Connected before a first row is made current, so choosing it at once draws its preview. The
    // callback gets the row index and the preview view to fill.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        m_restore->setEnabled(current != nullptr);
        if (current)
            m_showVersion(m_list->indexOfTopLevelItem(current), *m_preview);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Starts disabled. With at least one version, the setCurrentItem below enables it through the
    // handler above.
    m_restore->setEnabled(false);
    // With an empty list this passes null. No change of the current item is emitted, so the button
    // stays disabled and the preview stays empty.
    m_list->setCurrentItem(m_list->topLevelItem(0));

    auto* panes = new QSplitter;
    panes->addWidget(m_list);
    panes->addWidget(m_preview);
    // The preview pane takes the extra width when the dialog grows; the list keeps its size.
    panes->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panes);
    layout->addWidget(buttons);
    resize(760, 420);
}

// Reads the current row at call time rather than a stored value. So it reports the row that was
// current whether the dialog was accepted or rejected.
std::optional<qsizetype> VersionsDialog::chosen() const {
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid())
        return std::nullopt;
    return current.row();
}
