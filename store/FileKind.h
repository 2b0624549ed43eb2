#pragma once

#include <QString>

class QFile;

// What a path names, symbolic links followed.
enum class FileKind {
    Missing,     // nothing, a dangling link, or a path that cannot be looked at
    RegularFile, // a file that can be read without waiting on anyone
    Directory,
    Other // a FIFO, a socket or a device
};

FileKind fileKindAt(const QString& path);

// Why the thing at path cannot be a knowledge base file by its kind alone,
// in words; empty for a regular file and for a missing path, whose opener
// says itself that nothing is there.
QString notRegularFileReason(const QString& path);

// Opens the regular file at path for reading without ever waiting: a FIFO or
// a device is not opened at all, and one swapped in for the file after the
// check is opened without blocking and closed again. False, with file left
// closed, when path names no regular file or it cannot be read.
bool openRegularFileForReading(QFile& file, const QString& path);
