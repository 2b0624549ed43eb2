#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class HtmlView;
class Progress;
class QPrinter;

// One backup as the 备份 dialog lists it.
struct BackupListing {
    QString date;
    QString time;
    QString size;
};

// One deletion as the 回收站 dialog lists it.
struct TrashListing {
    QString title;
    QString formerPlace;
    QString deleted;   // the time of the deletion
    QString documents; // how many documents went with it
};

// What was chosen in the 回收站 dialog: 恢复 or 彻底删除 of the deletion at index.
struct TrashChoice {
    enum class Action { Restore, Purge };
    Action action;
    qsizetype index;
};

// One version as the 历史版本 dialog lists it.
struct VersionListing {
    QString time;
    QString name;
    QString size;
};

// The modal questions the program asks. Everything that asks the user goes
// through this interface, so tests answer with scripted replies.
class Prompts {
public:
    enum class Icon { Question, Information };

    virtual ~Prompts() = default;
    // A Yes/No message box; true only for Yes.
    virtual bool askYesNo(const QString& text, const QString& title, Icon icon) = 0;
    // An input box: prompt, title ("请输入：" when empty), initial text. The
    // entered text, or the empty text when cancelled.
    virtual QString askText(const QString& prompt, const QString& title,
                            const QString& initialText) = 0;
    // A file-open dialog; the chosen file's full path, or the empty text when
    // cancelled. filter is in Qt's form, e.g. "岚笺知识库 (*.db)"; empty for none.
    virtual QString chooseFile(const QString& title, const QString& filter,
                               const QString& startDirectory) = 0;
    // A folder dialog; the chosen folder's full path, or the empty text when
    // cancelled.
    virtual QString chooseFolder(const QString& title, const QString& startDirectory) = 0;
    // The colour dialog; no value when cancelled.
    virtual std::optional<QColor> chooseColour(const QColor& initial) = 0;
    // The 备份 dialog over the backups, newest first: the index of the one
    // chosen for 恢复为新知识库, or no value when closed.
    virtual std::optional<qsizetype> chooseBackup(const QList<BackupListing>& backups) = 0;
    // The print dialog over printer (a printer, or a PDF file to write);
    // true when the user chose to print.
    virtual bool setUpPrinter(QPrinter& printer) = 0;
    // The 回收站 dialog over the deletions, newest first: what was chosen,
    // or no value when closed.
    virtual std::optional<TrashChoice> chooseInTrash(const QList<TrashListing>& deletions) = 0;
    // The 历史版本 dialog over an item's versions, newest first; showVersion
    // shows the version at an index in the dialog's view 版本预览 when it is
    // chosen there. The index of the one chosen for 恢复此版本, or no value
    // when closed.
    virtual std::optional<qsizetype>
    chooseVersion(const QList<VersionListing>& versions,
                  const std::function<void(qsizetype, HtmlView&)>& showVersion) = 0;
    // A progress dialog titled title, with 取消, shown until the returned
    // object is destroyed.
    virtual std::unique_ptr<Progress> showProgress(const QString& title) = 0;
};
