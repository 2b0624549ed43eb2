#pragma once

#include "exchange/ItemTree.h"

#include <QString>
#include <QStringList>

// How one kind of export writes what the walk through a branch hands it
// (exchange/BranchExport.h walks, names the files and counts). Paths are
// relative to the export's root folder, with "/" between folders; depth is
// the number of folders between the root and the folder a file is in.
class ExportFormat {
public:
    virtual ~ExportFormat() = default;

    // Names that no item may take in a folder of the export: its own files.
    virtual QStringList reservedNames(bool atRoot) const = 0;
    // Appended to a document's name to make its file name (".html").
    virtual QString documentExtension() const = 0;

    // The root of the export. branchTexts: the branch's own directory's
    // summary and body; none when the whole knowledge base is exported.
    virtual bool writeRoot(const QString& name, const std::optional<ItemTexts>& branchTexts) = 0;
    virtual bool writeDocument(const TreeItem& item, const ItemTexts& texts, const QString& path,
                               int depth) = 0;
    // A directory's folder has been made at folderPath; its children follow,
    // then leaveDirectory.
    virtual bool enterDirectory(const TreeItem& item, const ItemTexts& texts,
                                const QString& folderPath, int depth) = 0;
    virtual void leaveDirectory() = 0;
    // After the last item: the files that sum up the whole export.
    virtual bool finish() = 0;

    // Why a write failed.
    virtual QString failure() const = 0;
    // Pictures and attachments copied along, and relative addresses in
    // bodies that named no file in the data directory.
    virtual int copiedFiles() const = 0;
    virtual int missingFiles() const = 0;
};

// The folder at an export's top that holds the pictures and attachments the
// bodies reference; no item takes its name there, and importing the export
// leaves it out.
inline const QString exportedDataFolder = QStringLiteral("Data");

// Writes text as a new UTF-8 file at path; false when it cannot be written whole.
bool writeTextFile(const QString& path, const QString& text);
