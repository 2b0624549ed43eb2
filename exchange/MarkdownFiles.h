#pragma once

#include "exchange/BodyReferences.h"
#include "exchange/ExportFormat.h"

// The export as Markdown: a directory is a folder, a document a .md file.
// Every file starts with a front matter block of its name and summary
// (title: and summary: as JSON strings, which YAML reads too), then the body
// converted to Markdown by QTextDocument. A directory's own name, summary
// and body go into _index.md in its folder when it has a summary or a body
// or its folder's name differs from its name (and always for the exported
// branch's own directory). Pictures and attachments the bodies reference go
// to Data/ at the root, referenced relatively from each file.
class MarkdownFiles : public ExportFormat {
public:
    MarkdownFiles(QString root, const QString& dataDirectory);

    QStringList reservedNames(bool atRoot) const override;
    QString documentExtension() const override;
    bool writeRoot(const QString& name, const std::optional<ItemTexts>& branchTexts) override;
    bool writeDocument(const TreeItem& item, const ItemTexts& texts, const QString& path,
                       int depth) override;
    bool enterDirectory(const TreeItem& item, const ItemTexts& texts, const QString& folderPath,
                        int depth) override;
    void leaveDirectory() override {}
    bool finish() override { return true; }
    QString failure() const override {
        return m_failure.isEmpty() ? m_copies.failure() : m_failure;
    }
    int copiedFiles() const override { return m_copies.copied(); }
    int missingFiles() const override { return m_copies.missing(); }

private:
    bool writeFile(const QString& path, int depth, const QString& name, const ItemTexts& texts);

    QString m_root;
    DataFileCopies m_copies;
    QString m_failure;
};

// The text as a JSON string: in double quotes, with \" \\ \n \t … and
// \uXXXX for every other character that is not printable.
QString jsonQuoted(const QString& text);

// The front matter block of a Markdown file: title and summary.
QString frontMatter(const QString& title, const QString& summary);

// The HTML body as Markdown (GitHub's dialect), by QTextDocument; nothing
// the body names is loaded, from disk or from the network.
QString markdownOf(const QString& html);
