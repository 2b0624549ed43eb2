#include "store/FileKind.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

FileKind fileKindAt(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat status {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return FileKind::Missing;
    if (S_ISREG(status.st_mode))
        return FileKind::RegularFile;
    if (S_ISDIR(status.st_mode))
        return FileKind::Directory;
    return FileKind::Other;
#else
    const QFileInfo info(path);
    if (!info.exists())
        return FileKind::Missing;
    if (info.isDir())
        return FileKind::Directory;
    return info.isFile() ? FileKind::RegularFile : FileKind::Other;
#endif
}

QString notRegularFileReason(const QString& path) {
    switch (fileKindAt(path)) {
    case FileKind::Missing:
    case FileKind::RegularFile:
        return {};
    case FileKind::Directory:
        return QStringLiteral("这是一个文件夹，不是知识库文件。");
    case FileKind::Other:
        break;
    }
    return QStringLiteral("这不是普通文件（而是管道、套接字或设备），不是知识库文件。");
}

bool openRegularFileForReading(QFile& file, const QString& path) {
    if (fileKindAt(path) != FileKind::RegularFile)
        return false;
#ifdef Q_OS_UNIX
    // O_NONBLOCK keeps the open itself from waiting for a FIFO's writer, if
    // one took the file's place since the check.
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return false;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return false;
    }
    // Reads of a regular file never wait: the flag has done its work.
    if (const int flags = ::fcntl(descriptor, F_GETFL); flags >= 0)
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return false;
    }
    return true;
#else
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
#endif
}
