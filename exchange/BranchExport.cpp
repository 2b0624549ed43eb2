/*
 * Exports a catalogue branch into a folder as a website or as Markdown files, writing first into a
 * hidden temporary folder beside the target and moving it into place only when the whole export
 * has been written. writeExport reads the branch within one read snapshot, has the chosen
 * ExportFormat write the root, then lets BranchWalk recurse over the items, naming each through
 * FolderNames and reporting progress, which can cancel. The format then finishes, and the counts
 * of the walk and the format go into an ExportOutcome, which exportReport turns into a message.
 */
#include "exchange/BranchExport.h"

#include "exchange/ExportFormat.h"
#include "exchange/FileNames.h"
#include "exchange/HtmlSite.h"
#include "exchange/MarkdownFiles.h"
#include "interfaces/Progress.h"
#include "store/DatabaseConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// An empty folder is the export root, so names at the top get no leading "/".
QString joined(const QString& folder, const QString& name) {
    return folder.isEmpty() ? name : folder + u'/' + name;
}

// Walks the branch in the catalogue's order, one item's texts at a time,
// gives each item its file or folder name and hands it to the format.
class BranchWalk {
public:
    BranchWalk(const ExportSource& source, ExportFormat& format, const QString& root,
               Progress& progress, qsizetype total)
        : m_source(source), m_format(format), m_root(root), m_progress(progress), m_total(total) {}

    ExportOutcome::Kind walk(const std::vector<TreeItem>& items, const QString& folder, int depth) {
        // A fresh FolderNames for each folder, so names need only differ among siblings; the
        // format's reserved names are passed in first, with depth 0 telling it this is the root.
        FolderNames names(m_format.reservedNames(depth == 0));
        for (const TreeItem& item : items) {
            // Progress is reported before each item, counting from 0; a false from advance cancels
            // the whole walk.
            if (!m_progress.advance(m_done++, m_total, item.name))
                return ExportOutcome::Kind::Cancelled;
            // An item whose texts cannot be read is written with default texts instead of stopping
            // the export.
            const ItemTexts texts =
                readItemTexts(m_source.connection, item.id).value_or(ItemTexts{});
            if (texts.unreadable)
                ++m_unreadable;
            if (!item.directory) {
                const QString path =
                    joined(folder, names.take(item.name, m_format.documentExtension()));
                if (!m_format.writeDocument(item, texts, path, depth))
                    return ExportOutcome::Kind::Failed;
                ++m_documents;
                continue;
            }
            const QString path = joined(folder, names.take(item.name));
            // path is relative, so the folder is made below m_root.
            if (!QDir(m_root).mkdir(path)) {
                m_failure = u"无法建立文件夹【"_s + path + u"】"_s;
                return ExportOutcome::Kind::Failed;
            }
            if (!m_format.enterDirectory(item, texts, path, depth + 1))
                return ExportOutcome::Kind::Failed;
            ++m_directories;
            // The first cancel or failure is passed straight up, without leaveDirectory.
            if (const auto kind = walk(item.children, path, depth + 1);
                kind != ExportOutcome::Kind::Written)
                return kind;
            // Pairs with enterDirectory, and is reached only once the whole subtree has been
            // written.
            m_format.leaveDirectory();
        }
        return ExportOutcome::Kind::Written;
    }

    int documents() const { return m_documents; }
    int unreadable() const { return m_unreadable; }
    int directories() const { return m_directories; }
    const QString& failure() const { return m_failure; }

private:
    const ExportSource& m_source;
    ExportFormat& m_format;
    QString m_root;
    Progress& m_progress;
    qsizetype m_total;
    qsizetype m_done = 0;
    int m_documents = 0;
    int m_directories = 0;
    int m_unreadable = 0;
    QString m_failure;
};

std::unique_ptr<ExportFormat> formatFor(ExportKind kind, const QString& root,
                                        const QString& dataDirectory) {
    if (kind == ExportKind::Website)
        return std::make_unique<HtmlSite>(root, dataDirectory);
    return std::make_unique<MarkdownFiles>(root, dataDirectory);
}

// Writes the whole export into root; the counts and why it stopped.
ExportOutcome writeExport(const ExportSource& source, ExportKind kind, const QString& root,
                          Progress& progress) {
    ExportOutcome outcome;
    // One state of the file from the first read to the last.
    const DatabaseConnection::ReadSnapshot snapshot(source.connection);
    const std::optional<std::vector<TreeItem>> items =
        readBranch(source.connection, source.branchId);
    std::optional<ItemTexts> branchTexts;
    // Branch "0" is read without texts of its own; any other branch also needs its own texts,
    // which go to writeRoot.
    if (source.branchId != u"0")
        branchTexts = readItemTexts(source.connection, source.branchId.toInt());
    if (!items || (source.branchId != u"0" && !branchTexts)) {
        outcome.failure = u"无法读取知识库"_s;
        return outcome;
    }
    // One step for finishing plus item.count() for each top item; the walk reports before each
    // item, finishing reports total - 1 and the end reports total.
    qsizetype total = 1;
    for (const TreeItem& item : *items)
        total += item.count();

    const std::unique_ptr<ExportFormat> format = formatFor(kind, root, source.dataDirectory);
    BranchWalk walk(source, *format, root, progress, total);
    // A failing writeRoot skips the walk; the walk object still exists, so its zero counts fill
    // the outcome.
    outcome.kind = format->writeRoot(source.name, branchTexts) ? walk.walk(*items, QString(), 0)
                                                               : ExportOutcome::Kind::Failed;
    if (outcome.kind == ExportOutcome::Kind::Written) {
        if (!progress.advance(total - 1, total, source.name))
            outcome.kind = ExportOutcome::Kind::Cancelled;
        else if (!format->finish())
            outcome.kind = ExportOutcome::Kind::Failed;
        else
            progress.advance(total, total, source.name);
    }
    outcome.documents = walk.documents();
    // A branch other than "0" is itself a directory of the export and counts as one.
    outcome.directories = walk.directories() + (branchTexts ? 1 : 0);
    outcome.unreadableItems = walk.unreadable() + (branchTexts && branchTexts->unreadable ? 1 : 0);
    outcome.copiedFiles = format->copiedFiles();
    outcome.missingFiles = format->missingFiles();
    if (outcome.kind == ExportOutcome::Kind::Failed)
        outcome.failure = walk.failure().isEmpty() ? format->failure() : walk.failure();
    return outcome;
}

} // namespace

bool writeTextFile(const QString& path, const QString& text) {
    QFile file(path);
    // NewOnly refuses a file that already exists; a short write, a failed flush or an error left
    // after close all give false.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

ExportOutcome exportBranch(const ExportSource& source, ExportKind kind, const QString& folder,
                           Progress& progress) {
    const QFileInfo target(folder);
    // isSymLink also catches a dangling link, which exists() reports as absent.
    const bool existed = target.exists() || target.isSymLink();
    if (existed &&
        (!target.isDir() || !QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                  QDir::NoDotAndDotDot))) {
        ExportOutcome refused;
        refused.failure = u"【"_s + folder + u"】已存在且不是空文件夹"_s;
        return refused;
    }
    // The staging folder sits in the target's parent, so the final rename moves it within one
    // folder; its leading dot hides it, and QTemporaryDir fills in the Xs.
    QTemporaryDir staging(target.absolutePath() + u"/.lanjian-export-XXXXXX"_s);
    if (!staging.isValid()) {
        ExportOutcome refused;
        refused.failure = u"无法在【"_s + target.absolutePath() + u"】中写入"_s;
        return refused;
    }
    ExportOutcome outcome = writeExport(source, kind, staging.path(), progress);
    // On cancel or failure, staging removes itself when it goes out of scope, so nothing is left
    // in the parent.
    if (outcome.kind != ExportOutcome::Kind::Written)
        return outcome;
    // The complete export takes the folder's place in one step.
    if ((existed && !QDir().rmdir(folder)) || !QDir().rename(staging.path(), folder)) {
        outcome.kind = ExportOutcome::Kind::Failed;
        outcome.failure = u"无法建立文件夹【"_s + folder + u"】"_s;
        return outcome;
    }
    // Turned off only after the rename, so staging's destructor does not try to remove the moved
    // export.
    staging.setAutoRemove(false);
    return outcome;
}

QString freeFolderIn(const QString& parent, const QString& name) {
    const QDir folder(parent);
    // Every entry already in parent, hidden and system ones included, goes to FolderNames as taken
    // before name is asked for.
    FolderNames names(
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    return folder.filePath(names.take(name));
}

QString exportReport(const ExportOutcome& outcome, const QString& folder) {
    switch (outcome.kind) {
    case ExportOutcome::Kind::Cancelled:
        return u"导出已取消，没有留下任何文件"_s;
    case ExportOutcome::Kind::Failed:
        return u"导出失败："_s + outcome.failure + u"，没有留下任何文件"_s;
    case ExportOutcome::Kind::Written:
        break;
    }
    // Counts of documents and directories always appear; each further clause below appears only
    // when its count is above zero.
    QString report = u"已导出 %1 篇文档、%2 个目录到 %3"_s.arg(outcome.documents)
                         .arg(outcome.directories)
                         .arg(QDir::toNativeSeparators(folder));
    if (outcome.copiedFiles > 0)
        report += u"（含 %1 个图片和附件）"_s.arg(outcome.copiedFiles);
    if (outcome.unreadableItems > 0)
        report += u"；%1 个条目的摘要或正文无法从知识库文件中读取（文件可能已损坏），"
                  u"导出的只是能读到的部分"_s.arg(outcome.unreadableItems);
    if (outcome.missingFiles > 0)
        report += u"；正文引用的 %1 个文件在数据目录中找不到，未能带上"_s.arg(outcome.missingFiles);
    return report;
}
