#include "exchange/FolderImport.h"

#include "catalogue/ItemKinds.h"
#include "documents/LocalFile.h"
#include "documents/MarkupToolbar.h"
#include "exchange/BodyReferences.h"
#include "exchange/ExportFormat.h"
#include "exchange/ImportedText.h"
#include "interfaces/Progress.h"
#include "store/DatabaseObjects.h"
#include "store/ItemRecords.h"
#include "store/Statements.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

enum class FileKind { Markdown, Html, Text };

std::optional<FileKind> importedKind(const QFileInfo& file) {
    const QString suffix = file.suffix().toLower();
    if (suffix == u"md")
        return FileKind::Markdown;
    if (suffix == u"html" || suffix == u"htm")
        return FileKind::Html;
    if (suffix == u"txt")
        return FileKind::Text;
    return std::nullopt;
}

bool isIndexFile(const QFileInfo& file) {
    return file.fileName().compare(u"_index.md"_s, Qt::CaseInsensitive) == 0;
}

bool isInside(const QString& path, const QString& folder) {
    return path.startsWith(folder + u'/');
}

// A folder as it will be imported: the files to import in it, and the
// folders below it that become directories.
struct ScannedFolder {
    QString path;
    QString name;
    QString indexFile; // its _index.md, empty when it has none
    QList<ScannedFolder> folders;
    QList<QFileInfo> files;

    int steps() const {
        int count = int(files.size());
        for (const ScannedFolder& folder : folders)
            count += 1 + folder.steps();
        return count;
    }
};

// Lists the folder tree. Links are followed only to places inside the
// folder, and never into a folder entered already, so a link loop ends at
// once.
class FolderScan {
public:
    explicit FolderScan(const QString& root, int& links)
        : m_canonicalRoot(QFileInfo(root).canonicalFilePath()), m_links(links) {}

    // No value when the folder cannot be listed, or (below the root) holds
    // files but none to import.
    std::optional<ScannedFolder> scan(const QString& path, bool isRoot) {
        m_visited.insert(QFileInfo(path).canonicalFilePath());
        QDir dir(path);
        if (!dir.isReadable())
            return std::nullopt;
        ScannedFolder folder{path, dir.dirName(), {}, {}, {}};
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot,
                              QDir::DirsFirst | QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
        for (const QFileInfo& entry : entries) {
            if (entry.isSymLink() && !leadsInsideToNewPlace(entry)) {
                ++m_links;
                continue;
            }
            if (entry.isDir()) {
                if (isRoot && entry.fileName() == exportedDataFolder)
                    continue;
                if (std::optional<ScannedFolder> below = scan(entry.filePath(), false))
                    folder.folders.append(std::move(*below));
            } else if (!isRoot && isIndexFile(entry)) {
                folder.indexFile = entry.filePath();
            } else if (importedKind(entry)) {
                folder.files.append(entry);
            }
        }
        const bool holdsItems =
            !folder.folders.isEmpty() || !folder.files.isEmpty() || !folder.indexFile.isEmpty();
        if (!isRoot && !entries.isEmpty() && !holdsItems)
            return std::nullopt;
        return folder;
    }

private:
    // A link to a folder already entered (one holding the link, above all)
    // would repeat it, or never end.
    bool leadsInsideToNewPlace(const QFileInfo& link) const {
        const QString target = link.canonicalFilePath();
        return isInside(target, m_canonicalRoot) && !m_visited.contains(target);
    }

    QString m_canonicalRoot;
    int& m_links;
    QSet<QString> m_visited;
};

// Writes the scanned items, inside the caller's transaction, and copies
// the files they reference; remembers what it copied so that it can take it
// back.
class Importer {
public:
    Importer(DatabaseObjects& database, const QString& root, const QString& dataDirectory,
             int steps, Progress& progress, FolderImportOutcome& outcome)
        : m_database(database), m_root(root), m_canonicalRoot(QFileInfo(root).canonicalFilePath()),
          m_dataDirectory(dataDirectory), m_steps(steps), m_progress(progress), m_outcome(outcome) {
    }

    bool cancelled() const { return m_cancelled; }
    // Why the import stopped when it was not the knowledge base's write.
    const QString& failure() const { return m_failure; }

    // Whether the directory parentId (the top level "0" always) is still
    // there to import into: items below a deleted one would be out of reach.
    bool targetExists(const QString& parentId) {
        if (parentId == u"0")
            return true;
        RecordSet& rows = m_database.secondaryRecordSet;
        rows.open(selectItemById(parentId));
        if (rows.recordCount() > 0 && rows.readInteger(u"NType"_s) != DocumentItem)
            return true;
        if (rows.recordCount() >= 0)
            m_failure = u"要导入到的目录已不存在，请刷新目录后再试"_s;
        return false;
    }

    bool importContents(const ScannedFolder& folder, const QString& parentId) {
        for (const ScannedFolder& below : folder.folders) {
            if (!importDirectory(below, parentId))
                return false;
        }
        for (const QFileInfo& file : folder.files) {
            if (!importDocument(file, parentId))
                return false;
        }
        return true;
    }

    // Takes back the files copied so far.
    void removeCopies() {
        if (m_copyFolder.isEmpty())
            return;
        QDir(m_copyFolder).removeRecursively();
        QDir(m_dataDirectory).rmdir(u"导入"_s); // only when nothing else is in it
    }

private:
    bool step(const QString& path) {
        if (!m_progress.advance(m_done++, m_steps, QDir(m_root).relativeFilePath(path))) {
            m_cancelled = true;
            return false;
        }
        return true;
    }

    bool importDirectory(const ScannedFolder& folder, const QString& parentId) {
        if (!step(folder.path))
            return false;
        FrontMatter index{folder.name, {}, {}};
        if (!folder.indexFile.isEmpty()) {
            if (const std::optional<QString> text = readText(QFileInfo(folder.indexFile))) {
                index = splitFrontMatter(*text);
                if (index.title.trimmed().isEmpty())
                    index.title = folder.name;
                index.body = withCopiedFiles(markdownToHtml(index.body), folder.path);
            }
        }
        if (!m_failure.isEmpty())
            return false;
        const std::optional<QString> id = addItem(m_database, NewItemKind::Directory, parentId,
                                                  index.title, index.summary, index.body);
        if (!id)
            return false;
        ++m_outcome.directories;
        return importContents(folder, *id);
    }

    bool importDocument(const QFileInfo& file, const QString& parentId) {
        if (!step(file.filePath()))
            return false;
        const std::optional<QString> text = readText(file);
        if (!text)
            return true;
        QString name =
            file.completeBaseName().isEmpty() ? file.fileName() : file.completeBaseName();
        QString summary;
        QString body;
        switch (*importedKind(file)) {
        case FileKind::Markdown: {
            const FrontMatter parts = splitFrontMatter(*text);
            if (!parts.title.trimmed().isEmpty())
                name = parts.title;
            summary = parts.summary;
            body = withCopiedFiles(markdownToHtml(parts.body), file.path());
            break;
        }
        case FileKind::Html:
            body = withCopiedFiles(*text, file.path());
            break;
        case FileKind::Text:
            body = plainTextToHtml(*text);
            break;
        }
        if (!m_failure.isEmpty())
            return false;
        if (!addItem(m_database, NewItemKind::Document, parentId, name, summary, body))
            return false;
        ++m_outcome.documents;
        return true;
    }

    // The file's text; no value, counted, when it is too large, cannot be
    // read or is no text.
    std::optional<QString> readText(const QFileInfo& file) {
        if (file.size() > maxImportedFileBytes) {
            ++m_outcome.tooLarge;
            return std::nullopt;
        }
        const std::optional<QByteArray> bytes =
            readRegularFile(file.filePath(), maxImportedFileBytes);
        std::optional<QString> text = bytes ? decodeFileText(*bytes) : std::nullopt;
        if (!text)
            ++m_outcome.unreadable;
        return text;
    }

    QString withCopiedFiles(const QString& html, const QString& fileFolder) {
        return replaceReferences(
            html, [&](const QString& address) { return copiedFile(address, fileFolder); });
    }

    // The new address of the file at address, seen from a file in
    // fileFolder, once it is copied into the data directory; no value for an
    // address that names no file inside the folder (web addresses, absolute
    // paths, places outside) or when the copy fails (m_failure says why).
    std::optional<QString> copiedFile(const QString& address, const QString& fileFolder) {
        const std::optional<QString> addressed = addressedPath(address);
        if (!m_failure.isEmpty() || !addressed)
            return std::nullopt;
        // A name holding "%" may also be written as it stands.
        QString source = QDir::cleanPath(fileFolder + u'/' + QString(address).replace(u'\\', u'/'));
        if (!QFileInfo(source).isFile())
            source = QDir::cleanPath(fileFolder + u'/' + *addressed);
        const QFileInfo picture(source);
        if (!picture.isFile() || !isInside(source, m_root) ||
            !isInside(picture.canonicalFilePath(), m_canonicalRoot))
            return std::nullopt;
        const QString inFolder = QDir(m_root).relativeFilePath(source);
        if (const auto known = m_copies.constFind(inFolder); known != m_copies.cend())
            return *known;
        if (picture.size() > maxImportedFileBytes) {
            ++m_outcome.tooLarge;
            return std::nullopt;
        }
        if (m_copyFolder.isEmpty())
            m_copyFolder = newCopyFolder();
        const QString target = m_copyFolder + u'/' + inFolder;
        if (!QDir().mkpath(QFileInfo(target).path()) ||
            !QFile::copy(picture.canonicalFilePath(), target)) {
            m_failure = u"无法复制文件【"_s + inFolder + u"】到 "_s + QFileInfo(target).path();
            return std::nullopt;
        }
        ++m_outcome.copiedFiles;
        const QString reference =
            pathAddress(QDir(m_dataDirectory).relativeFilePath(m_copyFolder) + u'/' + inFolder);
        m_copies.insert(inFolder, reference);
        return reference;
    }

    // dataDirectory/导入/<folder name>, or with " (2)", " (3)" … when that is
    // taken: a folder of its own, so that no file is ever written over.
    QString newCopyFolder() const {
        QString name = QFileInfo(m_root).fileName();
        if (name.isEmpty())
            name = u"文件夹"_s;
        const QString base = m_dataDirectory + u"/导入/"_s + name;
        QString folder = base;
        for (int n = 2; QFileInfo::exists(folder); ++n)
            folder = base + u" (%1)"_s.arg(n);
        return folder;
    }

    DatabaseObjects& m_database;
    QString m_root;
    QString m_canonicalRoot;
    QString m_dataDirectory;
    int m_steps;
    int m_done = 0;
    Progress& m_progress;
    FolderImportOutcome& m_outcome;
    bool m_cancelled = false;
    QString m_failure;
    QString m_copyFolder;
    QHash<QString, QString> m_copies;
};

} // namespace

FolderImportOutcome importFolder(DatabaseObjects& database, const QString& folder,
                                 const QString& parentId, const QString& dataDirectory,
                                 Progress& progress) {
    FolderImportOutcome outcome;
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    std::optional<ScannedFolder> scanned = FolderScan(root, outcome.links).scan(root, true);
    if (!scanned || !QFileInfo(root).isDir()) {
        outcome.result = FolderImportOutcome::Result::Unreadable;
        return outcome;
    }
    const int steps = scanned->steps();
    if (steps == 0) {
        outcome.result = FolderImportOutcome::Result::NothingToImport;
        return outcome;
    }
    Importer importer(database, root, dataDirectory, steps, progress, outcome);
    const bool written = database.connection.runInTransaction([&] {
        return importer.targetExists(parentId) && importer.importContents(*scanned, parentId);
    });
    if (written) {
        outcome.result = FolderImportOutcome::Result::Imported;
        return outcome;
    }
    importer.removeCopies();
    FolderImportOutcome undone;
    undone.result = importer.cancelled() ? FolderImportOutcome::Result::Cancelled
                                         : FolderImportOutcome::Result::Failed;
    undone.failure = importer.failure();
    return undone;
}
