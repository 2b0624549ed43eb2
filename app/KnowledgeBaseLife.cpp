/*
 * Holds the path of the open knowledge base and sends every open through openAndTell. That method
 * stops the background job and the search index builder, opens the file, purges old trash, emits
 * knowledgeBaseChanged and shows the messages about the open. A successful open through open()
 * then starts a background job that checks the whole file and, unless it is damaged, backs it up.
 * The result comes back to backgroundWorkDone, which either stops writes to a damaged file or
 * starts building the search index. The menu commands are refused while editing and record the
 * opened file's name in the settings.
 */
#include "app/KnowledgeBaseLife.h"

#include "app/ApplicationContext.h"
#include "app/EditingRefusal.h"
#include "interfaces/Prompts.h"
#include "interfaces/Refusals.h"
#include "interfaces/StatusView.h"
#include "store/Backup.h"
#include "store/Keeping.h"
#include "store/Statements.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace {

// One row of the backup dialog: the day in ISO form, the time the copy was made, and its size in
// C-locale traditional units with one decimal. For example, 1536 bytes shows as "1.5 KB".
BackupListing listingOf(const BackupCopy& backup) {
    return {backup.day.toString(Qt::ISODate), backup.made.toString(QStringLiteral("HH:mm:ss")),
            QLocale::c().formattedDataSize(backup.size, 1, QLocale::DataSizeTraditionalFormat)};
}

} // namespace

KnowledgeBaseLife::KnowledgeBaseLife(ApplicationContext& context, Prompts& prompts,
                                     StatusView& status, QObject* parent)
    : QObject(parent), m_context(context), m_prompts(prompts), m_status(status),
      m_searchIndex(context.database().connection, status) {}

void KnowledgeBaseLife::stopBackgroundWork() {
    m_background.stop();
    m_searchIndex.stop();
}

// The recorded name is joined to the run directory. With no name recorded, the path is the run
// directory followed by a slash.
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
    if (!path.isEmpty())
        openGivenKnowledgeBase(path);
}

void KnowledgeBaseLife::openGivenKnowledgeBase(const QString& path) {
    open(path);
    // Only the file name is written. So a file given from another folder is looked for in the run
    // directory at the next start.
    m_context.settings().writeText(knowledgeBaseKey, fileNameOf(path));
}

void KnowledgeBaseLife::newKnowledgeBase(bool editing) {
    if (refuseWhileEditing(editing, m_status))
        return;
    const QString name = m_prompts.askText(QStringLiteral("请输入新知识库的名称"), QString(),
                                           QStringLiteral("新建 知识库"));
    // create returns true once the file is written, even if adding the item table then fails. So
    // the settings name the new file in that case too.
    if (create(name))
        m_context.settings().writeText(knowledgeBaseKey, name + QStringLiteral(".db"));
}

void KnowledgeBaseLife::restoreFromBackup(bool editing) {
    if (refuseWhileEditing(editing, m_status))
        return;
    // Both the recorded path and a live connection are needed. The path names the file whose
    // backups are listed and beside which the restored copy is written.
    if (m_openPath.isEmpty() || !m_context.database().connection.isConnected()) {
        m_status.showStatus(notConnectedRefusal);
        return;
    }
    const QList<BackupCopy> backups = backupsOfKnowledgeBase(m_openPath, m_context.runDirectory());
    if (backups.isEmpty()) {
        m_status.showStatus(QStringLiteral("知识库【") + fileNameOf(m_openPath) +
                            QStringLiteral("】还没有备份"));
        return;
    }
    QList<BackupListing> listings;
    for (const BackupCopy& backup : backups)
        listings << listingOf(backup);
    const std::optional<qsizetype> chosen = m_prompts.chooseBackup(listings);
    if (!chosen || *chosen < 0 || *chosen >= backups.size())
        return;
    // The busy state lasts through the restore and the open that follows, until busy leaves scope
    // at a return.
    const BusyScope busy(m_status);
    const Restoration restored = restoreBackup(backups[*chosen], m_openPath);
    if (!restored.failure.isEmpty()) {
        m_status.showStatus(QStringLiteral("从备份恢复失败：") + restored.failure);
        return;
    }
    open(restored.path);
    // The restored copy's file name is recorded, not the damaged or replaced file's name.
    m_context.settings().writeText(knowledgeBaseKey, fileNameOf(restored.path));
}

OpenOutcome KnowledgeBaseLife::open(const QString& path) {
    const OpenOutcome outcome = openAndTell(path);
    // The check and backup start only when the file opened. A failed open leaves no background
    // work running.
    if (outcome.isOpen())
        checkAndBackUpInBackground(path);
    return outcome;
}

void KnowledgeBaseLife::checkAndBackUpInBackground(const QString& path) {
    // The run directory is read here, on the calling thread, and captured by value along with the
    // path.
    const QString runDirectory = m_context.runDirectory();
    m_background.start([this, path, runDirectory](const std::atomic<bool>& stop) {
        // The check watches the stop flag, and the backup gets a callable that polls the same
        // flag. So stopBackgroundWork can cut either of them short.
        const FileCheck check = checkKnowledgeBase(path, stop);
        // No backup is made of a damaged file: it would push a sound one out
        // of the rotation.
        const QString backupFailure =
            check.verdict == FileCheck::Verdict::Damaged
                ? QString()
                : backUpKnowledgeBase(path, runDirectory, QDate::currentDate(),
                                      [&stop] { return stop.load(); });
        // The task returns a callable carrying the path, check and failure by value. BackgroundJob
        // runs it later, on the window's thread according to the header.
        return std::function<void()>(
            [this, path, check, backupFailure] { backgroundWorkDone(path, check, backupFailure); });
    });
}

void KnowledgeBaseLife::backgroundWorkDone(const QString& path, const FileCheck& check,
                                           const QString& backupFailure) {
    if (check.verdict == FileCheck::Verdict::Damaged) {
        // Nothing more is built on the damage; what can still be read stays
        // readable.
        m_context.database().connection.refuseWritesToDamagedFile(check.detail);
        m_status.showStatus(QStringLiteral("知识库【") + fileNameOf(path) +
                            QStringLiteral("】已损坏，为免损失已停止写入"));
        return;
    }
    // A failed backup only shows a message. The index is still built, since the file itself was
    // found sound.
    if (!backupFailure.isEmpty())
        m_status.showStatus(QStringLiteral("备份知识库失败：") + backupFailure);
    m_searchIndex.start();
}

bool KnowledgeBaseLife::create(const QString& name) {
    const QString fileName = name + QStringLiteral(".db");
    // BlankName returns quietly. Every other failure names the file in the status line, and
    // IllegalName and WriteFailed share one message.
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
    // The new file goes through openAndTell, not open, so no background check or backup starts for
    // it. The search index is started here instead, once the item table exists.
    openAndTell(newKnowledgeBasePath(m_context.runDirectory(), name));
    DatabaseConnection& connection = m_context.database().connection;
    if (!connection.execute(createItemTable()))
        m_status.showStatus(QStringLiteral("【添加目录失败】") + connection.errorText());
    else
        m_searchIndex.start();
    return true;
}

OpenOutcome KnowledgeBaseLife::openAndTell(const QString& path) {
    // The check and backup of the file open so far end with it, and the
    // building of its search index.
    m_background.stop();
    m_searchIndex.stop();
    const BusyScope busy(m_status);
    const OpenOutcome outcome = openKnowledgeBase(m_context.database(), path, m_status);
    // After any failed open m_openPath is empty, which is what makes restoreFromBackup refuse.
    m_openPath = outcome.isOpen() ? path : QString();
    // Deleted items go for good once they have been in the trash long enough.
    if (outcome.isOpen())
        KeptChanges(m_context.database().connection)
            .purgeBefore(
                QDateTime::currentDateTime().addDays(-KeptChanges::trashDays).toMSecsSinceEpoch());
    // Emitted for every attempt, failed or not, before any message, so the window's handlers run
    // first.
    emit knowledgeBaseChanged(outcome);
    // A damaged file is the one failed open worth telling the user about: it
    // will not open however often it is tried.
    if (outcome.kind == OpenOutcome::Kind::Damaged)
        m_status.showStatus(QStringLiteral("知识库【") + fileNameOf(path) +
                            QStringLiteral("】已损坏，无法打开"));
    // With MainWindow's showStatus each message replaces the one before. When several apply, the
    // conversion report is the one left visible.
    if (outcome.readOnly)
        m_status.showStatus(QStringLiteral("此知识库带有外来的触发器，已以只读方式打开"));
    if (!outcome.conversionReport.isEmpty())
        m_status.showStatus(outcome.conversionReport);
    return outcome;
}
