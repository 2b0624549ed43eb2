/*
 * Each prompt builds a Qt dialog parented to the active window, runs it modally with exec(), and
 * turns its outcome into a result: a rejected or cancelled dialog becomes the empty text, false or
 * no value. The custom dialogs for backups, trash and versions are asked for their choice only
 * after they have closed.
 */
#include "app/DialogPrompts.h"

#include "app/BackupDialog.h"
#include "app/ProgressDialog.h"
#include "app/TrashDialog.h"
#include "app/VersionsDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>

bool DialogPrompts::askYesNo(const QString& text, const QString& title, Icon icon) {
    QMessageBox box(icon == Icon::Question ? QMessageBox::Question : QMessageBox::Information,
                    title, text, QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    // Yes is the default button, so Enter confirms the question.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

QString DialogPrompts::askText(const QString& prompt, const QString& title,
                               const QString& initialText) {
    QInputDialog dialog(QApplication::activeWindow());
    // An empty title falls back to the generic 请输入： caption.
    dialog.setWindowTitle(title.isEmpty() ? QStringLiteral("请输入：") : title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(initialText);
    dialog.setOkButtonText(QStringLiteral("确认输入(&O)"));
    dialog.setCancelButtonText(QStringLiteral("取消(&C)"));
    // Cancel yields the empty text, which is the same result as accepting an empty entry.
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

QString DialogPrompts::chooseFile(const QString& title, const QString& filter,
                                  const QString& startDirectory) {
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, startDirectory,
                                        filter);
}

QString DialogPrompts::chooseFolder(const QString& title, const QString& startDirectory) {
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, startDirectory);
}

std::optional<QColor> DialogPrompts::chooseColour(const QColor& initial) {
    const QColor colour = QColorDialog::getColor(initial, QApplication::activeWindow());
    // getColor returns an invalid colour when the dialog is cancelled; that becomes no value here.
    if (!colour.isValid())
        return std::nullopt;
    return colour;
}

std::optional<qsizetype> DialogPrompts::chooseBackup(const QList<BackupListing>& backups) {
    BackupDialog dialog(backups, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The row index from the dialog, which indexes the backups list passed in.
    return dialog.chosen();
}

bool DialogPrompts::setUpPrinter(QPrinter& printer) {
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("打印当前文档"));
    return dialog.exec() == QDialog::Accepted;
}

std::optional<TrashChoice> DialogPrompts::chooseInTrash(const QList<TrashListing>& deletions) {
    TrashDialog dialog(deletions, QApplication::activeWindow());
    // The exec() result is ignored: the choice the trash dialog recorded before closing, or none,
    // is what is returned.
    dialog.exec();
    return dialog.choice();
}

std::optional<qsizetype>
DialogPrompts::chooseVersion(const QList<VersionListing>& versions,
                             const std::function<void(qsizetype, HtmlView&)>& showVersion) {
    VersionsDialog dialog(versions, showVersion, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}

std::unique_ptr<Progress> DialogPrompts::showProgress(const QString& title) {
    // The caller owns the progress dialog, and destroying the returned object removes it.
    return std::make_unique<ProgressDialog>(title, QApplication::activeWindow());
}
