/*
 * Declares the Prompts implementation backed by Qt's standard dialogs and the program's own modal
 * dialogs. Every method blocks until the user closes its dialog, then returns the choice. The
 * exception is showProgress, which returns the open dialog for the caller to drive and destroy.
 */
#pragma once

#include "interfaces/Prompts.h"

// The prompts as Qt's modal dialogs, over the window that is active when
// they are asked.
class DialogPrompts : public Prompts {
public:
    bool askYesNo(const QString& text, const QString& title, Icon icon) override;
    QString askText(const QString& prompt, const QString& title,
                    const QString& initialText) override;
    QString chooseFile(const QString& title, const QString& filter,
                       const QString& startDirectory) override;
    QString chooseFolder(const QString& title, const QString& startDirectory) override;
    std::optional<QColor> chooseColour(const QColor& initial) override;
    std::optional<qsizetype> chooseBackup(const QList<BackupListing>& backups) override;
    // Edits printer in place through the print dialog; returns false when the user cancels.
    bool setUpPrinter(QPrinter& printer) override;
    std::optional<TrashChoice> chooseInTrash(const QList<TrashListing>& deletions) override;
    std::optional<qsizetype>
    chooseVersion(const QList<VersionListing>& versions,
                  const std::function<void(qsizetype, HtmlView&)>& showVersion) override;
    std::unique_ptr<Progress> showProgress(const QString& title) override;
};
