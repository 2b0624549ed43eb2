/*
 * Shows Progress as a QProgressDialog. The dialog is set up once; each advance call rescales the
 * counts to int, sets the label and bar, processes events and reports whether 取消 was pressed.
 */
#include "app/ProgressDialog.h"

#include "look/NamedControl.h"

#include <QCoreApplication>
#include <QPushButton>

ProgressDialog::ProgressDialog(const QString& title, QWidget* parent) : m_dialog(parent) {
    m_dialog.setWindowTitle(title);
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setMinimumDuration(500);
    // The dialog neither closes nor resets on reaching the maximum, so it stays up between steps
    // with different totals.
    m_dialog.setAutoClose(false);
    m_dialog.setAutoReset(false);
    named(&m_dialog, QStringLiteral("进度"));
    auto* cancel = new QPushButton(QStringLiteral("取消"));
    named(cancel, QStringLiteral("取消"));
    m_dialog.setCancelButton(cancel);
    m_dialog.setValue(0);
}

bool ProgressDialog::advance(qsizetype done, qsizetype total, const QString& what) {
    // The bar counts in int; a count beyond it is shown in proportion.
    constexpr qsizetype scale = 1 << 30;
    const qsizetype shownTotal = qMax<qsizetype>(1, qMin(total, scale));
    // Example: total 2^31 and done 2^30 give maximum 2^30 and value 2^29, half the bar. A total of
    // 0 gives maximum 1.
    const qsizetype shownDone = total > scale ? done * scale / total : done;
    m_dialog.setMaximum(static_cast<int>(shownTotal));
    m_dialog.setLabelText(what);
    m_dialog.setValue(static_cast<int>(qMin(shownDone, shownTotal)));
    // Without this, painting and the cancel click would not get through while the work holds the
    // thread.
    QCoreApplication::processEvents();
    return !m_dialog.wasCanceled();
}
