#include "documents/LocalFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

QString localPathOf(const QUrl& address) {
    if (address.isLocalFile())
        return address.toLocalFile();
    // "C:\docs\report.pdf" parses as the scheme "c" with the path "\docs\report.pdf".
    if (address.scheme().size() == 1)
        return address.scheme().toUpper() + u':' + withSlashSeparators(address.path());
    return {};
}

QString withSlashSeparators(const QString& path) {
    return QDir::cleanPath(QString(path).replace(u'\\', u'/'));
}

QString existingFile(const QString& path) {
    // No file name holds a NUL character.
    if (path.isEmpty() || path.contains(QChar(0)))
        return {};
    if (QFileInfo::exists(path))
        return path;
    const QString slashed = withSlashSeparators(path);
    if (slashed != path && QFileInfo::exists(slashed))
        return slashed;
    return {};
}

namespace {

enum class Longer { Refused, Cut };

std::optional<QByteArray> readRegular(const QString& path, qint64 maxBytes, Longer longer) {
    if (path.isEmpty() || path.contains(QChar(0)) || maxBytes < 0)
        return std::nullopt;
    // Looked at before anything is opened: opening a pipe waits for a writer,
    // and opening some devices does something by itself.
    const QFileInfo info(path);
    if (!info.isFile() || (longer == Longer::Refused && info.size() > maxBytes))
        return std::nullopt;
    // Read one byte more than allowed to see that a whole file is too long.
    const qint64 wanted = longer == Longer::Refused ? maxBytes + 1 : maxBytes;
#ifdef Q_OS_UNIX
    // Without waiting, so that a pipe swapped in after the look above
    // cannot hold us; the opened file is then checked once more.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        (longer == Longer::Refused && status.st_size > maxBytes))
        return std::nullopt;
    // Files under /proc and /sys tell no size: grow as they are read.
    QByteArray bytes;
    bytes.resize(qMin<qint64>(wanted, status.st_size + 1));
    qint64 got = 0;
    while (got < wanted) {
        if (got == bytes.size())
            bytes.resize(qMin<qint64>(wanted, qMax<qint64>(2 * got, 4096)));
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    bytes.squeeze();
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.isSequential())
        return std::nullopt;
    QByteArray bytes = file.read(wanted);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
#endif
    if (longer == Longer::Refused && bytes.size() > maxBytes)
        return std::nullopt;
    return bytes;
}

// Extensions of files a desktop starts rather than shows: launchers,
// programs, scripts and installers, of Linux and of Windows (bodies come
// from the old platform, and Wine opens these on Linux).
constexpr QLatin1StringView runnableSuffixes[] = {
    "desktop"_L1, "sh"_L1,         "bash"_L1,        "zsh"_L1,  "ksh"_L1, "csh"_L1,
    "tcsh"_L1,    "fish"_L1,       "command"_L1,     "run"_L1,  "bin"_L1, "appimage"_L1,
    "flatpak"_L1, "flatpakref"_L1, "flatpakrepo"_L1, "snap"_L1, "deb"_L1, "rpm"_L1,
    "exe"_L1,     "com"_L1,        "bat"_L1,         "cmd"_L1,  "msi"_L1, "msp"_L1,
    "scr"_L1,     "pif"_L1,        "cpl"_L1,         "lnk"_L1,  "hta"_L1, "vbs"_L1,
    "vbe"_L1,     "js"_L1,         "jse"_L1,         "wsf"_L1,  "wsh"_L1, "ps1"_L1,
    "reg"_L1,     "jar"_L1,        "jnlp"_L1,        "py"_L1,   "pyw"_L1, "pl"_L1,
    "rb"_L1,      "apk"_L1,        "dmg"_L1,         "pkg"_L1,  "app"_L1,
};

// Content types whose files a desktop runs: programs and scripts (every
// script type derives from application/x-executable), launchers, installers.
constexpr QLatin1StringView runnableTypes[] = {
    "application/x-executable"_L1,
    "application/x-sharedlib"_L1,
    "application/x-pie-executable"_L1,
    "application/x-desktop"_L1,
    "application/vnd.appimage"_L1,
    "application/x-iso9660-appimage"_L1,
    "application/x-ms-dos-executable"_L1,
    "application/x-ms-ne-executable"_L1,
    "application/vnd.microsoft.portable-executable"_L1,
    "application/x-msdownload"_L1,
    "application/x-msi"_L1,
    "application/x-ms-shortcut"_L1,
    "application/x-java-archive"_L1,
    "application/x-java-jnlp-file"_L1,
    "application/vnd.flatpak"_L1,
    "application/vnd.flatpak.ref"_L1,
    "application/vnd.flatpak.repo"_L1,
    "application/vnd.debian.binary-package"_L1,
    "application/x-rpm"_L1,
    "application/vnd.android.package-archive"_L1,
    "application/x-apple-diskimage"_L1,
};

bool isRunnableType(const QMimeType& type) {
    for (const QLatin1StringView runnable : runnableTypes) {
        if (type.inherits(runnable))
            return true;
    }
    return false;
}

bool hasRunnableSuffix(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    for (const QLatin1StringView runnable : runnableSuffixes) {
        if (suffix == runnable)
            return true;
    }
    return false;
}

} // namespace

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes) {
    return readRegular(path, maxBytes, Longer::Refused);
}

std::optional<QByteArray> readRegularFileStart(const QString& path, qint64 maxBytes) {
    return readRegular(path, maxBytes, Longer::Cut);
}

bool runsWhenOpened(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    constexpr auto anyExecute =
        QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    if (info.permissions() & anyExecute)
        return true;
    const QString target = info.canonicalFilePath();
    if (hasRunnableSuffix(info.fileName()) || (!target.isEmpty() && hasRunnableSuffix(target)))
        return true;
    const QMimeDatabase types;
    if (isRunnableType(types.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension)))
        return true;
    // By content: a binary program, whatever it is called. Text that reads
    // like a script opens in a text viewer when it may not be executed.
    const std::optional<QByteArray> start = readRegularFileStart(path, 4096);
    if (!start)
        return false;
    const QMimeType byContent = types.mimeTypeForData(*start);
    return isRunnableType(byContent) && !byContent.inherits(u"text/plain"_s);
}
