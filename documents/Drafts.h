#pragma once

#include "documents/EditSession.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// The draft of an unsaved edit session: the session's snapshot, the
// knowledge base it belongs to (its canonical path) and when it was written.
// Each knowledge base has at most one, in dataDirectory/drafts as
// <name>-<key>.draft (see storageKeyOf), written whole or not at all. It
// is a small JSON object with a format name and version, so that a file of
// another kind or a later version is recognised and never misread.
struct Draft {
    QString knowledgeBase;
    QDateTime written;
    EditSnapshot session;
};

// A draft file larger than this is not read: no typed text comes near it,
// and reading it must not take the memory or time of a huge file.
inline constexpr qint64 maximumDraftSize = qint64(64) * 1024 * 1024;

// The folder that holds the drafts.
QString draftFolder(const QString& dataDirectory);
// The file that holds the draft of the knowledge base at path.
QString draftFilePath(const QString& dataDirectory, const QString& knowledgeBasePath);

QByteArray encodeDraft(const Draft& draft);
// The draft the bytes hold; no value for anything that is not a complete,
// well-formed draft of this format (a mode, an ID, a line break out of range
// included).
std::optional<Draft> decodeDraft(const QByteArray& bytes);

// Writes the draft to file atomically (the old one stays until the new one is
// complete on disk). The empty text on success, else the reason.
QString writeDraft(const QString& file, const Draft& draft);

// What looking for a knowledge base's draft found.
struct DraftLookup {
    enum class Kind {
        None,     // no draft file
        Found,    // a draft of this knowledge base
        Unusable, // damaged, truncated, too large, of another kind or of
                  // another knowledge base: moved aside to keptAside
    };
    Kind kind = Kind::None;
    Draft draft;
    // Unusable: where the file now is (empty when it could not be moved).
    QString keptAside;
};

// Reads the draft file of the knowledge base at canonical path
// knowledgeBase. An unusable file is never read into a session and never
// deleted: it is renamed to <file>.unusable (replacing an earlier one), so
// that whatever it still holds can be looked at.
DraftLookup findDraft(const QString& file, const QString& knowledgeBase);
