#include "app/KnowledgeBaseLife.h"

#include "app/ApplicationContext.h"
#include "app/EditingRefusal.h"
#include "interfaces/Prompts.h"
#include "interfaces/StatusView.h"
#include "store/Backup.h"
#include "store/Statements.h"

#include <QDate>

KnowledgeBaseLife::KnowledgeBaseLife(ApplicationContext& context, Prompts& prompts,
                                     StatusView& status, QObject* parent)
    : QObject(parent), m_context(context), m_prompts(prompts), m_status(status) {}

void KnowledgeBaseLife::openLastKnowledgeBase() {
    open(m_context.runDirectory() + QLatin1Char('/') +
         m_context.settings().readText(knowledgeBaseKey, QString()));
}

void KnowledgeBaseLife::openChosenKnowledgeBase(bool editing) {
    if (refuseWhileEditing(editing, m_status))
        return;
    const QString path =
        m_prompts.chooseFile(QStringLiteral("请选择资料库文件"), QStringLiteral("岚笺知识库(*.db)"),
                             m_context.runDirectory());
    if (path.isEmpty())
        return;
    open(path);
    m_context.settings().writeText(knowledgeBaseKey, fileNameOf(path));
}

void KnowledgeBaseLife::newKnowledgeBase(bool editing) {
    if (refuseWhileEditing(editing, m_status))
        return;
    const QString name = m_prompts.askText(QStringLiteral("请输入新知识库的名称"), QString(),
                                           QStringLiteral("新建 知识库"));
    if (create(name))
        m_context.settings().writeText(knowledgeBaseKey, name + QStringLiteral(".db"));
}

OpenOutcome KnowledgeBaseLife::open(const QString& path) {
    const OpenOutcome outcome = openAndTell(path);
    if (outcome.isOpen())
        m_background.start([this, path](const std::atomic<bool>& stop) -> std::function<void()> {
            const FileCheck check = checkKnowledgeBase(path, stop);
            return [this, path, check] { fileChecked(path, check); };
        });
    return outcome;
}

void KnowledgeBaseLife::fileChecked(const QString& path, const FileCheck& check) {
    if (check.verdict == FileCheck::Verdict::Damaged) {
        // Nothing more is built on the damage, and no backup replaces a
        // sound one by a damaged copy; what can still be read stays readable.
        m_context.database().connection.refuseWritesToDamagedFile(check.detail);
        m_status.showStatus(QStringLiteral("知识库【") + fileNameOf(path) +
                            QStringLiteral("】已损坏，为免损失已停止写入"));
        return;
    }
    backUp(path);
}

void KnowledgeBaseLife::backUp(const QString& path) {
    const QString reason =
        backUpKnowledgeBase(path, m_context.runDirectory(), QDate::currentDate());
    if (!reason.isEmpty())
        m_status.showStatus(QStringLiteral("备份知识库失败：") + reason);
}

bool KnowledgeBaseLife::create(const QString& name) {
    const QString fileName = name + QStringLiteral(".db");
    switch (writeNewKnowledgeBase(m_context.runDirectory(), name)) {
    case Creation::BlankName:
        return false;
    case Creation::AlreadyExists:
        m_status.showStatus(QStringLiteral("知识库【") + fileName +
                            QStringLiteral("】已存在，创建失败！"));
        return false;
    case Creation::IllegalName:
    case Creation::WriteFailed:
        m_status.showStatus(QStringLiteral("知识库【") + fileName +
                            QStringLiteral("】创建失败！请检查文件名是否非法"));
        return false;
    case Creation::Written:
        break;
    }
    openAndTell(newKnowledgeBasePath(m_context.runDirectory(), name));
    DatabaseConnection& connection = m_context.database().connection;
    if (!connection.execute(createItemTable()))
        m_status.showStatus(QStringLiteral("【添加目录失败】") + connection.errorText());
    return true;
}

OpenOutcome KnowledgeBaseLife::openAndTell(const QString& path) {
    // The check and backup of the file open so far end with it.
    m_background.stop();
    const BusyScope busy(m_status);
    const OpenOutcome outcome = openKnowledgeBase(m_context.database(), path, m_status);
    emit knowledgeBaseChanged(outcome);
    // A damaged file is the one failed open worth telling the user about: it
    // will not open however often it is tried.
    if (outcome.kind == OpenOutcome::Kind::Damaged)
        m_status.showStatus(QStringLiteral("知识库【") + fileNameOf(path) +
                            QStringLiteral("】已损坏，无法打开"));
    if (outcome.readOnly)
        m_status.showStatus(QStringLiteral("此知识库带有外来的触发器，已以只读方式打开"));
    if (!outcome.conversionReport.isEmpty())
        m_status.showStatus(outcome.conversionReport);
    return outcome;
}
