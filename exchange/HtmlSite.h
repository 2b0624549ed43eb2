#pragma once

#include "exchange/BodyReferences.h"
#include "exchange/ExportFormat.h"

#include <QList>

// The export as a static website that opens offline in any browser:
// index.html holds the catalogue as nested lists; every document, and every
// directory with a body, has a page of its own (a directory's is index.html
// in its folder) with its name, summary and stored body, and links back up
// the tree. Pictures and attachments the bodies reference go to Data/, and
// each page's <base> points there, so the bodies stay byte for byte as
// stored. The pages run no script and fetch nothing from the network.
class HtmlSite : public ExportFormat {
public:
    HtmlSite(QString root, const QString& dataDirectory);

    QStringList reservedNames(bool atRoot) const override;
    QString documentExtension() const override;
    bool writeRoot(const QString& name, const std::optional<ItemTexts>& branchTexts) override;
    bool writeDocument(const TreeItem& item, const ItemTexts& texts, const QString& path,
                       int depth) override;
    bool enterDirectory(const TreeItem& item, const ItemTexts& texts, const QString& folderPath,
                        int depth) override;
    void leaveDirectory() override;
    bool finish() override;
    QString failure() const override {
        return m_failure.isEmpty() ? m_copies.failure() : m_failure;
    }
    int copiedFiles() const override { return m_copies.copied(); }
    int missingFiles() const override { return m_copies.missing(); }

private:
    // One step of the way back up: a name, and the address it leads to
    // (its page, or its entry in the catalogue); none for the page itself.
    struct Step {
        QString name;
        QString address;
    };

    bool writePage(const QString& path, int depth, const QString& name, const ItemTexts& texts,
                   const QString& contents);
    QString pathLinks() const;
    // The list entry of the item, linked to its page when it has one.
    QString catalogueEntry(const TreeItem& item, const QString& page) const;

    QString m_root;
    DataFileCopies m_copies;
    QString m_name;
    std::optional<ItemTexts> m_branchTexts;
    QList<Step> m_path; // from the root down to the directory being written
    QString m_catalogue;
    QString m_failure;
};
