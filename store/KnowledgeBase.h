#pragma once

#include "store/FileCheck.h"

#include <QString>
#include <atomic>

class StatusView;
struct DatabaseObjects;

// The last component of path, extension included: the text after the last
// "/", or the whole path when it has none.
QString fileNameOf(const QString& path);

// The file's canonical path (links resolved), its absolute path while it
// does not exist.
QString canonicalPathOf(const QString& path);

// The knowledge base's name in the names of the files kept for it in the
// data directory (backups, drafts): its file name without the extension,
// then 8 hex digits of a hash of its canonical path, so that knowledge bases
// of one name in different folders (and only they) keep files of their own,
// and a link to a file shares the file's.
QString storageKeyOf(const QString& path);

// What an attempt to open a knowledge base file came to.
struct OpenOutcome {
    enum class Kind {
        Opened,    // open, both record sets reading it
        Converted, // an old program's file, converted in place, then opened
        Damaged,   // a damaged file: nothing is open
        Failed,    // not opened for any other reason: nothing is open
    };

    Kind kind = Kind::Failed;
    QString path;
    // Converted: the message that names the kept original.
    QString conversionReport;
    // Open, but its tables carry triggers of another program: it is open for
    // reading only.
    bool readOnly = false;

    bool isOpen() const { return kind == Kind::Opened || kind == Kind::Converted; }
};

// Opens the knowledge base file at path on the connection; an old program's
// file is converted first, telling progress how the conversion goes (and why
// it failed). After a failure nothing is open, the previous file included.
OpenOutcome openKnowledgeBase(DatabaseObjects& database, const QString& path, StatusView& progress);

// Checks the whole knowledge base file at path for damage, on a connection
// of its own that only reads: it takes a while for a big file, so it is meant
// for a thread other than the window's. Setting stop ends it early, unchecked.
FileCheck checkKnowledgeBase(const QString& path, const std::atomic<bool>& stop);

// What an attempt to write a new knowledge base file came to.
enum class Creation {
    BlankName,     // a name of blanks: nothing was tried
    IllegalName,   // a path separator, a NUL, "." or "..": nothing was written
    AlreadyExists, // something is at the path already; it was left alone
    WriteFailed,   // the file could not be written; nothing is left of it
    Written,
};

// runDirectory/<name>.db, the file a new knowledge base of that name gets.
QString newKnowledgeBasePath(const QString& runDirectory, const QString& name);
// Writes the empty knowledge base image as runDirectory/<name>.db. Nothing
// existing is ever replaced.
Creation writeNewKnowledgeBase(const QString& runDirectory, const QString& name);
