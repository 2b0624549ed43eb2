#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// Names of files and folders made from item names, safe on every desktop
// system: none of / \ : * ? " < > |, no control character, no trailing dot
// or blank, no reserved device name (CON, PRN, AUX, NUL, COM1…, LPT1…), at
// most maxFileNameLength characters and never empty.

inline constexpr int maxFileNameLength = 100;

// The name as a file name: every unsafe character becomes "_", a reserved
// device name gets a "_" appended, an overlong name is cut (in whole
// characters, to at most maxFileNameLength characters and 200 bytes of
// UTF-8), a name left empty becomes "未命名".
QString safeFileName(const QString& name);

// Hands out the names of one folder's entries: safe, and distinct from each
// other and from the reserved names regardless of letter case; a name
// already given gets " (2)", " (3)"… before its extension.
class FolderNames {
public:
    explicit FolderNames(const QStringList& reserved = {});

    // A new entry's name for the item name, with the extension (".md", or
    // empty for a folder) appended.
    QString take(const QString& name, const QString& extension = QString());

private:
    QSet<QString> m_taken; // case-folded
};
