/*
 * Free functions for the knowledge base commands, working through the ApplicationContext and a
 * KnowledgeBaseView. Each records a file name under knowledgeBaseKey in the settings. New and open
 * are refused while editing. The last knowledge base is opened with the run directory and the
 * recorded name, which is an empty string when none was recorded.
 */
#include "app/KnowledgeBaseCommands.h"

#include "app/ApplicationContext.h"
#include "app/EditingRefusal.h"
#include "interfaces/Prompts.h"
#include "store/KnowledgeBase.h"

void newKnowledgeBase(ApplicationContext& context, Prompts& prompts, KnowledgeBaseView& view,
                      bool editing) {
    if (refuseWhileEditing(editing, view))
        return;
    const QString name = prompts.askText(QStringLiteral("请输入新知识库的名称"), QString(),
                                         QStringLiteral("新建 知识库"));
    // The name is recorded, with ".db" appended, only when createKnowledgeBase reports success. A
    // cancelled or failed creation leaves the setting as it was.
    if (createKnowledgeBase(context.database(), context.runDirectory(), name, view))
        context.settings().writeText(knowledgeBaseKey, name + QStringLiteral(".db"));
}

void openChosenKnowledgeBase(ApplicationContext& context, Prompts& prompts, KnowledgeBaseView& view,
                             bool editing) {
    if (refuseWhileEditing(editing, view))
        return;
    const QString path =
        prompts.chooseFile(QStringLiteral("请选择资料库文件"), QStringLiteral("岚笺知识库(*.db)"),
                           context.runDirectory());
    if (path.isEmpty())
        return;
    openKnowledgeBase(context.database(), path, view, context.runDirectory());
    // Only the file name is kept. At the next start openLastKnowledgeBase hands it, together with
    // the run directory, to openStartupKnowledgeBase.
    context.settings().writeText(knowledgeBaseKey, fileNameOf(path));
}

void openLastKnowledgeBase(ApplicationContext& context, KnowledgeBaseView& view) {
    openStartupKnowledgeBase(context.database(), context.runDirectory(),
                             context.settings().readText(knowledgeBaseKey, QString()), view);
}
