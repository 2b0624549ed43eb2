#pragma once

// Files a foreign body may point the view at, made in a temporary
// directory, and a watchdog that turns a hang into a failure.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtEndian>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hostile {

inline bool makeFifo(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// A file of size bytes that takes no room on disk.
inline bool makeSparseFile(const QString& path, qint64 size) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray bigEndian(quint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray pngChunk(const char* type, const QByteArray& data) {
    const QByteArray chunk = QByteArray(type) + data;
    return bigEndian(quint32(data.size())) + chunk + bigEndian(crc32(chunk));
}

// A PNG file that claims width × height pixels but holds hardly any
// picture data: a reader tells its format and size from it, and decoding
// it fails (after setting aside room for all those pixels).
inline QByteArray pngClaiming(quint32 width, quint32 height) {
    QByteArray header = bigEndian(width) + bigEndian(height);
    header.append("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, no interlace
    const QByteArray emptyZlib("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", emptyZlib) + pngChunk("IEND", {});
}

// Fails the whole program, naming the step, when a step runs longer than
// allowed: a hang then shows as a failure instead of a test that never
// ends. Before that it opens the pipes it knows of for writing, which
// releases a reader blocked on one, so that such a step ends and fails on
// its own.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit) : m_limit(limit), m_thread([this] { run(); }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void watchPipe(const QString& path) {
        std::lock_guard lock(m_mutex);
        m_pipes.push_back(QFile::encodeName(path).toStdString());
    }
    void start(const QByteArray& step) {
        {
            std::lock_guard lock(m_mutex);
            m_step = step.toStdString();
            m_deadline = std::chrono::steady_clock::now() + m_limit;
            m_running = true;
        }
        m_changed.notify_all();
    }
    void stop() {
        {
            std::lock_guard lock(m_mutex);
            m_running = false;
        }
        m_changed.notify_all();
    }

private:
    void run() {
        std::unique_lock lock(m_mutex);
        while (!m_quit) {
            if (!m_running) {
                m_changed.wait(lock);
                continue;
            }
            if (m_changed.wait_until(lock, m_deadline) != std::cv_status::timeout)
                continue;
            if (!m_running || std::chrono::steady_clock::now() < m_deadline)
                continue;
            for (const std::string& pipe : m_pipes) {
                const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
            // A second chance, for a step that was only waiting on a pipe.
            m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            if (m_changed.wait_until(lock, m_deadline) == std::cv_status::timeout && m_running) {
                std::fprintf(stderr, "FAIL! hung: %s\n", m_step.c_str());
                std::fflush(stderr);
                std::_Exit(EXIT_FAILURE);
            }
        }
    }

    const std::chrono::seconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_pipes;
    std::string m_step;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_running = false;
    bool m_quit = false;
    std::thread m_thread; // last: starts once the rest is ready
};

} // namespace hostile
