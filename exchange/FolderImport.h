#pragma once

#include <QString>

class Progress;
struct DatabaseObjects;

// Files larger than this are not imported (they are counted instead): a
// knowledge base item holds a note, not a data dump.
inline constexpr qint64 maxImportedFileBytes = 64 * 1024 * 1024;

// What importing a folder came to. The counts are those of a finished
// import; after a cancelled or failed one nothing was added and they are 0.
struct FolderImportOutcome {
    enum class Result {
        Imported,
        NothingToImport, // the folder holds no file to import: nothing was written
        Unreadable,      // the folder cannot be listed: nothing was written
        Cancelled,
        Failed, // a write failed: nothing was added
    };

    Result result = Result::Failed;
    int documents = 0;
    int directories = 0;
    int copiedFiles = 0; // pictures and attachments copied into the data directory
    int tooLarge = 0;    // files over maxImportedFileBytes, left out
    int unreadable = 0;  // files that could not be read, or are no text, left out
    int links = 0;       // links out of the folder or back into a folder met already, not followed
    // Failed: what failed when it was not the knowledge base's write (whose
    // errorText the connection keeps); empty otherwise.
    QString failure;
};

// Imports the folder's contents below parentId ("0": the top level), in one
// transaction, with the program's own add of items:
// - a folder becomes a directory named after it, or after the title of the
//   _index.md in it, which also gives the directory's summary and body; a
//   folder holding files but none to import becomes nothing, an empty one an
//   empty directory;
// - a .md file becomes a document named by the title of its front matter or
//   its file name, its summary from the front matter, its body the Markdown
//   as HTML; an .html or .htm file a document of that HTML; a .txt file a
//   document of its text with its line breaks;
// - hidden files and folders, and every other file, are left out, and so is
//   a folder named Data at the top: in an export it holds the pictures and
//   attachments, which come along as the notes reference them.
// The files the HTML references (pictures, attachments) that lie inside the
// folder are copied below dataDirectory/导入/<folder name>[ (n)]/, at their
// place in the folder, and referenced there relative to the data directory,
// as the program's own pictures are. Links are followed only to places inside the folder, and no
// folder twice. Progress learns each step and can cancel; a cancelled or
// failed import leaves the knowledge base and the data directory as they
// were.
FolderImportOutcome importFolder(DatabaseObjects& database, const QString& folder,
                                 const QString& parentId, const QString& dataDirectory,
                                 Progress& progress);
