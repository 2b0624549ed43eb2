#pragma once

#include "app/BackgroundBackup.h"
#include "store/KnowledgeBase.h"

#include <QObject>

class ApplicationContext;
class Prompts;
class StatusView;

// The life of the knowledge base the program works on: the open at start-up,
// 打开 and 新建 (an old program's file converted on the way), the day's
// backup after an open, made in the background, and the restore of a
// backup. It alone decides which file is open. Each attempt that reaches a
// file is told once, through knowledgeBaseChanged; the messages about it
// follow in the status line.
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
    // 文件 → 新建知识库(&N): asks for a name, creates runDirectory/<name>.db
    // and records it in Setting.ini. Refused while editing.
    void newKnowledgeBase(bool editing);
    // 文件 → 从备份恢复...: the chosen backup of the open knowledge base is
    // written as a new file beside it, opened and recorded in Setting.ini.
    // Refused while editing, and without an open knowledge base.
    void restoreFromBackup(bool editing);

    // Opens the file at path, then starts the day's backup of it in the run
    // directory; a failed backup is reported when it ends, and the open
    // stands. Only a damaged file's failure is reported.
    OpenOutcome open(const QString& path);
    // Creates runDirectory/<name>.db from the empty image with its table and
    // opens it; failures are reported, a name of blanks does nothing. True
    // when the file was written, i.e. when Setting.ini should now name it.
    bool create(const QString& name);

    // The backups made in the background; the window stops them as it closes.
    BackgroundBackup& backup() { return m_backup; }

signals:
    // Another knowledge base is open, or the attempt left none open.
    void knowledgeBaseChanged(const OpenOutcome& outcome);

private:
    // Opens the file and tells of it, with the messages about the open.
    OpenOutcome openAndTell(const QString& path);

    ApplicationContext& m_context;
    Prompts& m_prompts;
    StatusView& m_status;
    BackgroundBackup m_backup;
    QString m_openPath; // the knowledge base open now; empty when none is
};
