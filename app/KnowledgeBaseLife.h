#pragma once

#include "app/BackgroundJob.h"
#include "search/SearchIndexBuilder.h"
#include "store/KnowledgeBase.h"

#include <QObject>

class ApplicationContext;
class Prompts;
class StatusView;

// The life of the knowledge base the program works on: the open at start-up,
// 打开 and 新建 (an old program's file converted on the way), after an open,
// in the background, the check of the whole file and the day's backup, and
// the restore of a backup. It alone decides which file is open. Each attempt
// that reaches a file is told once, through knowledgeBaseChanged; the
// messages about it follow in the status line.
class KnowledgeBaseLife : public QObject {
    Q_OBJECT

public:
    KnowledgeBaseLife(ApplicationContext& context, Prompts& prompts, StatusView& status,
                      QObject* parent = nullptr);

    // At the window's first activation: the knowledge base that Setting.ini
    // names, from the run directory. A failed open shows nothing.
    void openLastKnowledgeBase();
    // 文件 → 打开知识库(&O): opens a chosen file and records its file name.
    // Refused while editing, since a save would otherwise go into the other
    // knowledge base.
    void openChosenKnowledgeBase(bool editing);
    // A file given to the program (its command line, a file manager): opened
    // and recorded as 打开知识库 opens and records a chosen one.
    void openGivenKnowledgeBase(const QString& path);
    // 文件 → 新建知识库(&N): asks for a name, creates runDirectory/<name>.db
    // and records it in Setting.ini. Refused while editing.
    void newKnowledgeBase(bool editing);
    // 文件 → 从备份恢复...: the chosen backup of the open knowledge base is
    // written as a new file beside it, opened and recorded in Setting.ini.
    // Refused while editing, and without an open knowledge base.
    void restoreFromBackup(bool editing);

    // Opens the file at path; only a damaged file's failure is reported.
    // Then, in the background, checks the whole file: damage found stops
    // every write to it, with a message; a sound file gets the day's backup
    // in the run directory, if it changed since the last one (a failed
    // backup is reported, the open stands).
    OpenOutcome open(const QString& path);
    // The file of the knowledge base open now; empty when none is.
    const QString& openPath() const { return m_openPath; }
    // The background check or backup of the open file is still running.
    bool isBusyInBackground() const { return m_background.isBusy(); }
    // Creates runDirectory/<name>.db from the empty image with its table and
    // opens it; failures are reported, a name of blanks does nothing. True
    // when the file was written, i.e. when Setting.ini should now name it.
    bool create(const QString& name);

    // Stops the check and backup in progress and waits for them, and the
    // building of the search index; the window does so as it closes.
    // Nothing half-written stays.
    void stopBackgroundWork();

signals:
    // Another knowledge base is open, or the attempt left none open.
    void knowledgeBaseChanged(const OpenOutcome& outcome);

private:
    // Opens the file and tells of it, with the messages about the open.
    OpenOutcome openAndTell(const QString& path);
    void checkAndBackUpInBackground(const QString& path);
    // What the background check and backup of the file at path came to, on
    // the window's thread; the file is still the open one.
    void backgroundWorkDone(const QString& path, const FileCheck& check,
                            const QString& backupFailure);

    ApplicationContext& m_context;
    Prompts& m_prompts;
    StatusView& m_status;
    BackgroundJob m_background;
    // Builds the search index once the check and backup are done, which read
    // the whole file.
    SearchIndexBuilder m_searchIndex;
    QString m_openPath; // the knowledge base open now; empty when none is
};
