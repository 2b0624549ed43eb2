#include "store/Backup.h"

#include "interfaces/DataDirectory.h"
#include "store/FileKind.h"
#include "store/KnowledgeBase.h"
#include "store/sql/SqliteDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <sqlite3.h>
#include <zstd.h>

#include <algorithm>
#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using sql::busyTimeoutMilliseconds;
using sql::sqlitePath;

constexpr qsizetype backupsKept = 7;
// The backups of one knowledge base take at most this many times its size.
constexpr qint64 rotationSizeFactor = 2;
// 1 MiB of 4 KiB pages: a step takes a few milliseconds, all that a save
// may have to wait for.
constexpr int pagesPerStep = 256;
constexpr qint64 chunkSize = 1 << 20;
// zstd's level 6: for knowledge base pages within a tenth of the size of
// level 9, at more than twice its speed (40 MB of pages: 4.4 MB in 0.4 s),
// so that the worker is soon done; seven backups fit the rotation's bound
// many times over either way.
constexpr int compressionLevel = 6;
// A file whose state changed less than this before its state was taken may
// change again without its state showing it (time stamps are coarse), so
// its backup's record of it is not trusted.
constexpr qint64 raceMarginNanoseconds = 1'000'000'000;
const QString dateFormat = QStringLiteral("yyyy-MM-dd");
const QString compressedSuffix = QStringLiteral(".db.zst");
const QString uncompressedSuffix = QStringLiteral(".db");
// The first bytes of a zstd skippable frame, which decompressors pass over.
constexpr quint32 labelFrameMagic = 0x184D2A5B;
constexpr quint32 labelSizeLimit = 4096;
const QByteArray labelHeading = QByteArrayLiteral("lanjian-backup 1");

// Asks for a stop between the steps of one backup, and remembers a yes.
class StopCheck {
public:
    explicit StopCheck(const BackupStopRequest& request) : m_request(request) {}

    bool operator()() {
        m_stopped = m_stopped || (m_request && m_request());
        return m_stopped;
    }
    bool stopped() const { return m_stopped; }

private:
    const BackupStopRequest& m_request;
    bool m_stopped = false;
};

QString backupFileName(const QString& name, QDate day) {
    return name + QLatin1Char('-') + day.toString(dateFormat) + compressedSuffix;
}

// The day in the name of a backup of the knowledge base called name with
// that suffix; an invalid date when file is none.
QDate dayOfBackup(const QString& file, const QString& name, const QString& suffix) {
    const QString prefix = name + QLatin1Char('-');
    if (!file.startsWith(prefix) || !file.endsWith(suffix))
        return QDate();
    const QString date = file.mid(prefix.size(), file.size() - prefix.size() - suffix.size());
    return date.size() == dateFormat.size() ? QDate::fromString(date, dateFormat) : QDate();
}

// The compressed backups of the knowledge base called name in folder,
// oldest first.
QFileInfoList backupsOf(const QString& name, const QDir& folder) {
    QFileInfoList backups;
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files, QDir::Name)) {
        if (dayOfBackup(file.fileName(), name, compressedSuffix).isValid())
            backups << file; // the dates sort as texts do
    }
    return backups;
}

// Removes the unfinished copies (and their journals) of the knowledge base
// called name that a writer which died left behind: those a day old, so
// that a copy in progress in another instance is never touched.
void removeAbandonedCopies(const QString& name, const QDir& folder) {
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString fileName = file.fileName();
        if (fileName.startsWith(name + QLatin1Char('-')) &&
            (fileName.endsWith(QStringLiteral(".part")) ||
             fileName.endsWith(QStringLiteral(".part-journal"))) &&
            file.lastModified() < dayAgo)
            QFile::remove(file.filePath());
    }
}

// Keeps the newest seven backups, and drops the oldest while they take more
// than twice the size of their knowledge base; the newest always stays.
void trimRotation(const QString& name, const QDir& folder, qint64 knowledgeBaseSize) {
    QFileInfoList backups = backupsOf(name, folder);
    qint64 total = 0;
    for (const QFileInfo& backup : std::as_const(backups))
        total += backup.size();
    while (backups.size() > 1 &&
           (backups.size() > backupsKept || total > rotationSizeFactor * knowledgeBaseSize)) {
        total -= backups.front().size();
        QFile::remove(backups.takeFirst().filePath());
    }
}

// The permission bits of the file at path, links followed.
std::optional<unsigned> permissionBits(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return unsigned(status.st_mode & 0777);
#else
    Q_UNUSED(path);
    return std::nullopt;
#endif
}

// Gives the file open in file the permission bits, besides its owner's
// reading and writing while it is written.
void grantWhileWriting(QFile& file, std::optional<unsigned> permissions) {
#ifdef Q_OS_UNIX
    if (permissions)
        ::fchmod(file.handle(), *permissions | S_IRUSR | S_IWUSR);
#else
    Q_UNUSED(file);
    Q_UNUSED(permissions);
#endif
}

bool setPermissions(const QString& path, std::optional<unsigned> permissions) {
#ifdef Q_OS_UNIX
    return !permissions || ::chmod(QFile::encodeName(path).constData(), *permissions) == 0;
#else
    Q_UNUSED(path);
    Q_UNUSED(permissions);
    return true;
#endif
}

// Writes what file holds through to the disk, so that a crash after the
// rename never leaves a backup of missing blocks.
bool flushToDisk(QFile& file) {
    if (!file.flush())
        return false;
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#else
    return true;
#endif
}

// Moves from to to in one step unless something is at to already: another
// writer's finished copy is never replaced, let alone truncated.
bool renameUnlessTaken(const QString& from, const QString& to) {
#ifdef Q_OS_UNIX
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    const int renamed =
        ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (renamed == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A file system without that flag: a hard link is just as exclusive.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return true;
    }
    if (errno == EEXIST)
        return false;
    // Nor hard links: a plain rename, which at worst replaces, in one step,
    // a copy of the same day by another.
    return !QFileInfo::exists(to) && ::rename(source.constData(), target.constData()) == 0;
#else
    return QFile::rename(from, to);
#endif
}

// What a knowledge base file looked like at one moment: enough to tell that
// it was written since, without reading it. The change time is used since
// no program can set it back, and the inode tells a file put in its place.
struct FileState {
    qint64 inode = 0;
    qint64 size = 0;
    qint64 changed = 0;  // nanoseconds since the epoch
    qint64 walSize = -1; // -1: no write-ahead log
    qint64 walChanged = 0;

    bool operator==(const FileState&) const = default;
};

#ifdef Q_OS_UNIX
qint64 nanoseconds(const timespec& time) {
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::optional<FileState> fileStateOf(const QString& path) {
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return std::nullopt;
    FileState state{qint64(file.st_ino), qint64(file.st_size), nanoseconds(file.st_ctim)};
    struct stat wal {};
    if (::stat(QFile::encodeName(path + QStringLiteral("-wal")).constData(), &wal) == 0) {
        state.walSize = qint64(wal.st_size);
        state.walChanged = nanoseconds(wal.st_ctim);
    }
    return state;
}

qint64 nanosecondsNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}
#else
// Without change times every backup compares the copy itself.
std::optional<FileState> fileStateOf(const QString&) {
    return std::nullopt;
}

qint64 nanosecondsNow() {
    return QDateTime::currentMSecsSinceEpoch() * 1'000'000;
}
#endif

// What a backup records of its copy, in a skippable frame before the
// compressed data: the hash of the uncompressed copy, which tells whether
// the knowledge base changed since, and the state of the file when the copy
// began, which tells it without copying as long as the state stays the same.
struct BackupLabel {
    QByteArray hash; // SHA-256 of the copy, in hex
    FileState state;
    qint64 stateTaken = 0; // nanoseconds since the epoch

    QByteArray frame() const {
        const QByteArray text =
            labelHeading + "\nsha256 " + hash + "\nstate " + QByteArray::number(state.inode) + ' ' +
            QByteArray::number(state.size) + ' ' + QByteArray::number(state.changed) + ' ' +
            QByteArray::number(state.walSize) + ' ' + QByteArray::number(state.walChanged) +
            "\ntaken " + QByteArray::number(stateTaken) + '\n';
        QByteArray frame;
        for (const quint32 word : {labelFrameMagic, quint32(text.size())})
            for (int byte = 0; byte < 4; ++byte)
                frame.append(char((word >> (8 * byte)) & 0xFF));
        return frame + text;
    }

    // Whether the file is in the state recorded long enough after its last
    // change for the state to show any later one.
    bool showsUnchanged(const FileState& current) const {
        const qint64 lastChange = std::max(state.changed, state.walChanged);
        return current == state && lastChange < stateTaken - raceMarginNanoseconds;
    }
};

quint32 littleEndian(const QByteArray& bytes, int at) {
    quint32 word = 0;
    for (int byte = 3; byte >= 0; --byte)
        word = (word << 8) | quint8(bytes[at + byte]);
    return word;
}

// The label at the start of the backup at path; none when it is unreadable
// or has none.
std::optional<BackupLabel> labelOf(const QString& path) {
    QFile file(path);
    if (!openRegularFileForReading(file, path))
        return std::nullopt;
    const QByteArray header = file.read(8);
    if (header.size() != 8 || littleEndian(header, 0) != labelFrameMagic ||
        littleEndian(header, 4) > labelSizeLimit)
        return std::nullopt;
    const QList<QByteArray> lines = file.read(littleEndian(header, 4)).split('\n');
    if (lines.size() < 4 || lines[0] != labelHeading || !lines[1].startsWith("sha256 ") ||
        !lines[2].startsWith("state ") || !lines[3].startsWith("taken "))
        return std::nullopt;
    const QList<QByteArray> state = lines[2].mid(6).split(' ');
    if (state.size() != 5)
        return std::nullopt;
    BackupLabel label;
    label.hash = lines[1].mid(7);
    label.state = {state[0].toLongLong(), state[1].toLongLong(), state[2].toLongLong(),
                   state[3].toLongLong(), state[4].toLongLong()};
    label.stateTaken = lines[3].mid(6).toLongLong();
    return label;
}

QString sqliteReason(sqlite3* handle, int resultCode) {
    return handle ? QString::fromUtf8(sqlite3_errmsg(handle))
                  : QString::fromUtf8(sqlite3_errstr(resultCode));
}


// How long one step of the copy has waited for a writer's lock.
struct StepWait {
    QElapsedTimer timer;
    StopCheck& stop;
};

// SQLite's busy handler for the copy's reads: waits for a writer's lock up to
// busyTimeoutMilliseconds in one step, a millisecond at a time, so that a
// lock given back is taken up at once, and not at all once a stop is asked
// for. SQLite's own timeout would count the waits of all the steps of a copy
// together (it resets its count only when a statement runs), so that a long
// copy beside a writer that saves often would at last give up.
int waitForLock(void* stepWait, int) {
    auto* wait = static_cast<StepWait*>(stepWait);
    if (wait->timer.hasExpired(busyTimeoutMilliseconds) || wait->stop())
        return 0;
    sqlite3_sleep(1);
    return 1;
}

// Copies the database at source into a new file at target, pagesPerStep
// pages a step, each step under a read lock of its own; SQLite starts again
// when another connection writes between steps, so the copy is a snapshot.
// SQLite's message when that fails, backupStoppedReason when stopped, or
// the empty text.
QString copyDatabase(const QString& source, const QString& target, StopCheck& stop) {
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    QString reason;
    StepWait stepWait{QElapsedTimer(), stop};
    int rc = sqlite3_open_v2(sqlitePath(source).constData(), &from, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_handler(from, &waitForLock, &stepWait);
        rc = sqlite3_open_v2(sqlitePath(target).constData(), &to,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK)
            reason = sqliteReason(to, rc);
    } else {
        reason = sqliteReason(from, rc);
    }
    if (reason.isEmpty()) {
        // The copy is written once and hashed: no journal, no syncs.
        sqlite3_exec(to, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr,
                     nullptr);
        sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
        if (!backup) {
            reason = sqliteReason(to, sqlite3_errcode(to));
        } else {
            do {
                stepWait.timer.start();
                rc = stop() ? SQLITE_OK : sqlite3_backup_step(backup, pagesPerStep);
            } while (!stop.stopped() && rc == SQLITE_OK);
            sqlite3_backup_finish(backup);
            if (stop.stopped())
                reason = backupStoppedReason;
            else if (rc != SQLITE_DONE)
                reason = sqliteReason(to, rc);
        }
    }
    sqlite3_close(from);
    if (const int closed = sqlite3_close(to); closed != SQLITE_OK && reason.isEmpty())
        reason = QString::fromUtf8(sqlite3_errstr(closed));
    return reason;
}

// The SHA-256 of the file at path in hex; empty when it cannot be read or
// when stopped.
QByteArray hashOf(const QString& path, StopCheck& stop) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!file.atEnd()) {
        if (stop())
            return QByteArray();
        const QByteArray chunk = file.read(chunkSize);
        if (chunk.isEmpty())
            return QByteArray();
        hash.addData(chunk);
    }
    return hash.result().toHex();
}

// Compresses the file at source into target, which holds the label already.
// The reason in words when that fails, backupStoppedReason when stopped.
QString compressInto(const QString& source, QFile& target, StopCheck& stop) {
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取副本（%1）").arg(file.errorString());
    const std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(ZSTD_createCCtx(),
                                                                       &ZSTD_freeCCtx);
    if (!context)
        return QStringLiteral("内存不足");
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, compressionLevel);
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_checksumFlag, 1);
    ZSTD_CCtx_setPledgedSrcSize(context.get(), quint64(file.size()));
    QByteArray output(qsizetype(ZSTD_CStreamOutSize()), Qt::Uninitialized);
    bool finished = false;
    while (!finished) {
        if (stop())
            return backupStoppedReason;
        const QByteArray chunk = file.read(chunkSize);
        if (chunk.isEmpty() && !file.atEnd())
            return QStringLiteral("无法读取副本（%1）").arg(file.errorString());
        const ZSTD_EndDirective mode = file.atEnd() ? ZSTD_e_end : ZSTD_e_continue;
        ZSTD_inBuffer input{chunk.constData(), size_t(chunk.size()), 0};
        bool drained = false;
        while (!drained) {
            ZSTD_outBuffer out{output.data(), size_t(output.size()), 0};
            const size_t left = ZSTD_compressStream2(context.get(), &out, &input, mode);
            if (ZSTD_isError(left))
                return QString::fromUtf8(ZSTD_getErrorName(left));
            if (target.write(output.constData(), qint64(out.pos)) != qint64(out.pos))
                return target.errorString();
            drained = mode == ZSTD_e_end ? left == 0 : input.pos == input.size;
        }
        finished = mode == ZSTD_e_end;
    }
    return QString();
}

// Writes the decompressed backup at source into target. The reason in words
// when that fails.
QString decompressInto(const QString& source, QFile& target) {
    QFile file(source);
    if (!openRegularFileForReading(file, source))
        return QStringLiteral("无法读取备份文件【%1】").arg(source);
    const std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(ZSTD_createDCtx(),
                                                                       &ZSTD_freeDCtx);
    if (!context)
        return QStringLiteral("内存不足");
    QByteArray output(qsizetype(ZSTD_DStreamOutSize()), Qt::Uninitialized);
    size_t expected = 1; // a frame not yet ended
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(chunkSize);
        if (chunk.isEmpty())
            return QStringLiteral("无法读取备份文件【%1】").arg(source);
        ZSTD_inBuffer input{chunk.constData(), size_t(chunk.size()), 0};
        while (input.pos < input.size) {
            ZSTD_outBuffer out{output.data(), size_t(output.size()), 0};
            expected = ZSTD_decompressStream(context.get(), &out, &input);
            if (ZSTD_isError(expected))
                return QStringLiteral("备份文件【%1】已损坏（%2）")
                    .arg(source, QString::fromUtf8(ZSTD_getErrorName(expected)));
            if (target.write(output.constData(), qint64(out.pos)) != qint64(out.pos))
                return target.errorString();
        }
    }
    if (expected != 0)
        return QStringLiteral("备份文件【%1】不完整").arg(source);
    return QString();
}

// Copies the uncompressed backup at source into target.
QString copyInto(const QString& source, QFile& target) {
    QFile file(source);
    if (!openRegularFileForReading(file, source))
        return QStringLiteral("无法读取备份文件【%1】").arg(source);
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(chunkSize);
        if (chunk.isEmpty() || target.write(chunk) != chunk.size())
            return QStringLiteral("无法复制备份文件【%1】").arg(source);
    }
    return QString();
}

} // namespace

QString backupFolder(const QString& runDirectory) {
    return dataDirectoryOf(runDirectory) + QStringLiteral("/backup");
}

QString backupFilePath(const QString& path, const QString& runDirectory, QDate day) {
    return backupFolder(runDirectory) + QLatin1Char('/') + backupFileName(storageKeyOf(path), day);
}

QString backUpKnowledgeBase(const QString& path, const QString& runDirectory, QDate today,
                            const BackupStopRequest& stopRequested) {
    const QString folderPath = backupFolder(runDirectory);
    if (!QDir().mkpath(folderPath) || !QFileInfo(folderPath).isDir())
        return QStringLiteral("无法创建备份文件夹【%1】").arg(folderPath);
    QDir folder(folderPath);
    const QString name = storageKeyOf(path);
    const QString target = folder.filePath(backupFileName(name, today));
    if (QFileInfo(target).isFile())
        return QString();
    // Only a regular file is copied: SQLite's open of a FIFO would wait.
    if (const QString odd = notRegularFileReason(path); !odd.isEmpty())
        return QStringLiteral("无法读取知识库【%1】：%2").arg(path, odd);
    const std::optional<unsigned> permissions = permissionBits(path);

    // The fast way to know that nothing changed: the file is as the newest
    // backup found it. Else the copy's hash tells.
    const QFileInfoList backups = backupsOf(name, folder);
    const std::optional<BackupLabel> newest =
        backups.isEmpty() ? std::nullopt : labelOf(backups.back().filePath());
    BackupLabel label;
    label.stateTaken = nanosecondsNow();
    const std::optional<FileState> state = fileStateOf(path);
    if (state)
        label.state = *state;
    if (newest && state && newest->showsUnchanged(*state))
        return QString();

    // Copied, then compressed, under names of this writer's own first, so
    // that a failed copy never passes for the day's backup and two instances
    // starting together never write into one file. They are created readable
    // by their owner alone, and the backup is never granted more than the
    // knowledge base grants, besides its owner's reading and writing while
    // it is written.
    QTemporaryFile copy(target + QStringLiteral(".XXXXXX.part"));
    QTemporaryFile partial(target + QStringLiteral(".XXXXXX.part"));
    // The name is given only when the file is linked into the folder, which
    // can fail even after the file was opened.
    const QString copyPath = copy.open() ? copy.fileName() : QString();
    const QString partialPath = partial.open() ? partial.fileName() : QString();
    if (copyPath.isEmpty() || partialPath.isEmpty())
        return QStringLiteral("无法写入备份文件【%1】（%2）")
            .arg(target, copyPath.isEmpty() ? copy.errorString() : partial.errorString());
    copy.close(); // SQLite's locks must not share the file with another descriptor
    grantWhileWriting(partial, permissions);

    StopCheck stop(stopRequested);
    QString reason = copyDatabase(path, copyPath, stop);
    QFile::remove(copyPath + QStringLiteral("-journal"));
    if (!reason.isEmpty())
        return reason == backupStoppedReason
                   ? reason
                   : QStringLiteral("无法写入备份文件【%1】（SQLite：%2）").arg(target, reason);
    label.hash = hashOf(copyPath, stop);
    if (label.hash.isEmpty())
        return stop.stopped() ? backupStoppedReason
                              : QStringLiteral("无法读取备份文件【%1】").arg(copyPath);
    if (newest && newest->hash == label.hash)
        return QString(); // unchanged since the newest backup

    const QByteArray frame = label.frame();
    if (partial.write(frame) != frame.size())
        reason = partial.errorString();
    if (reason.isEmpty())
        reason = compressInto(copyPath, partial, stop);
    if (reason.isEmpty() && !flushToDisk(partial))
        reason = partial.errorString();
    partial.close();
    if (reason == backupStoppedReason)
        return reason;
    if (!reason.isEmpty()) {
        reason = QStringLiteral("无法写入备份文件【%1】（%2）").arg(target, reason);
    } else if (!setPermissions(partialPath, permissions)) {
        reason = QStringLiteral("无法设置备份文件【%1】的权限").arg(target);
    } else if (!renameUnlessTaken(partialPath, target) && !QFileInfo(target).isFile()) {
        // Another instance that got there first made the day's backup.
        reason = QStringLiteral("无法写入备份文件【%1】").arg(target);
    }
    if (!QFileInfo::exists(partialPath))
        partial.setAutoRemove(false); // it is the backup now
    if (!reason.isEmpty())
        return reason;

    removeAbandonedCopies(name, folder);
    trimRotation(name, folder, label.state.size + std::max<qint64>(label.state.walSize, 0));
    return QString();
}

QList<BackupCopy> backupsOfKnowledgeBase(const QString& path, const QString& runDirectory) {
    const QString name = storageKeyOf(path);
    QList<BackupCopy> copies;
    const QDir folder(backupFolder(runDirectory));
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files)) {
        for (const bool compressed : {true, false}) {
            const QDate day = dayOfBackup(file.fileName(), name,
                                          compressed ? compressedSuffix : uncompressedSuffix);
            if (day.isValid())
                copies.append({file.filePath(), day, file.lastModified(), file.size(), compressed});
        }
    }
    std::sort(copies.begin(), copies.end(), [](const BackupCopy& a, const BackupCopy& b) {
        return a.day != b.day ? a.day > b.day : a.made > b.made;
    });
    return copies;
}

Restoration restoreBackup(const BackupCopy& backup, const QString& knowledgeBasePath) {
    const QFileInfo knowledgeBase(knowledgeBasePath);
    const QString stem = knowledgeBase.absolutePath() + QLatin1Char('/') +
                         knowledgeBase.completeBaseName() + QLatin1Char('-') +
                         backup.day.toString(dateFormat);
    QTemporaryFile partial(stem + QStringLiteral(".XXXXXX.part"));
    if (!partial.open())
        return {QString(), QStringLiteral("无法在【%1】写入文件（%2）")
                               .arg(knowledgeBase.absolutePath(), partial.errorString())};
    grantWhileWriting(partial, permissionBits(knowledgeBasePath));
    QString failure =
        backup.compressed ? decompressInto(backup.path, partial) : copyInto(backup.path, partial);
    if (failure.isEmpty() && !flushToDisk(partial))
        failure = partial.errorString();
    partial.close();
    if (failure.isEmpty() && !setPermissions(partial.fileName(), permissionBits(knowledgeBasePath)))
        failure = QStringLiteral("无法设置文件【%1】的权限").arg(partial.fileName());
    if (!failure.isEmpty())
        return {QString(), failure};
    // The first free name: a file that is there, or appears meanwhile, is
    // never replaced.
    constexpr int namesTried = 1000;
    for (int number = 1; number <= namesTried; ++number) {
        const QString path = stem +
                             (number == 1 ? QString() : QStringLiteral(" (%1)").arg(number)) +
                             uncompressedSuffix;
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            continue;
        if (renameUnlessTaken(partial.fileName(), path)) {
            partial.setAutoRemove(false);
            return {path, QString()};
        }
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return {QString(), QStringLiteral("无法写入文件【%1】").arg(path)};
    }
    return {QString(), QStringLiteral("【%1】已有太多同名文件").arg(stem + uncompressedSuffix)};
}
