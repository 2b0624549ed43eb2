#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

// The local file path an address names, or the empty text for an address
// that names no local file (web and mail addresses, scripts, every other
// scheme). A file: URL gives its path; a drive path as bodies written on the
// old platform hold it ("C:\docs\report.pdf") gives that path with slashes.
// Relative addresses are expected to be resolved against the page already.
QString localPathOf(const QUrl& address);

// The file that path names as it stands or, failing that, with every
// backslash taken as a separator (old bodies write "img\photo.png"). Empty
// when neither exists, and for a path holding a NUL character.
QString existingFile(const QString& path);

// path with every backslash taken as a separator, cleaned.
QString withSlashSeparators(const QString& path);

// The bytes of the regular file at path (a symbolic link to one counts), or
// no value when path names anything else (a directory, a device, a pipe, a
// socket), cannot be read, or holds more than maxBytes bytes. Never blocks
// and never opens what is not a regular file: the kind and size are checked
// before the file is opened, the file is opened without waiting (a pipe put
// in its place meanwhile cannot hold the caller), and the opened file is
// checked again; at most maxBytes + 1 bytes are ever read, so a file that
// grows meanwhile is refused too.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes);

// The first bytes, at most maxBytes, of the regular file at path, under the
// same rules as readRegularFile except that a longer file is not refused.
std::optional<QByteArray> readRegularFileStart(const QString& path, qint64 maxBytes);

// Whether the desktop would run the existing file at path rather than show
// it, were it opened in its default application. That is so for a regular
// file
// - with any execute permission bit set: a program or script the desktop
//   may start;
// - whose name (or, for a symbolic link, its target's name) ends in the
//   extension of a launcher, program, script or installer: .desktop, .sh,
//   .AppImage, .exe, .bat, .jar, .py, .deb … (the list in LocalFile.cpp, so
//   it holds also where the system knows no such type), or whose type by
//   name is such a type;
// - whose content is a binary program (ELF, Windows executable, AppImage …),
//   whatever its name.
// A script without execute permission that only reads like one (a .txt file
// starting with "#!") opens in a text viewer, and is not counted.
bool runsWhenOpened(const QString& path);
