#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

// The addresses a body's tags name in their src and href attributes, as the
// browser reads them (character references decoded). replacement is called
// for each; where it gives a text, the attribute's value becomes that text.
// The body comes back unchanged elsewhere.
QString replaceReferences(const QString& body,
                          const std::function<std::optional<QString>(const QString&)>& replacement);

// An address relative to the page: no scheme, not from the root, not a
// bare fragment.
bool isRelativeAddress(const QString& address);

// The path a relative address names, relative to its page: with "/" as
// separator, its percent-encoding undone, its query and fragment dropped;
// no value for an address that is not relative or names no path.
std::optional<QString> addressedPath(const QString& address);

// The path, relative to the data directory and with "/" as separator, that
// a relative address names there ("img\a.png", "img/%E5%9B%BE.png"); no
// value for an address that is not relative or that leaves the data
// directory ("../x").
std::optional<QString> dataRelativeFile(const QString& address);

// Copies the files inside a data directory that bodies reference into the
// Data folder of an export, each once, keeping its path below Data.
class DataFileCopies {
public:
    DataFileCopies(const QString& dataDirectory, QString exportDataFolder);

    // The file's path below Data, copied on its first reference; no value
    // when the address names no regular file inside the data directory
    // (counted as missing when it is relative).
    std::optional<QString> copy(const QString& address);

    int copied() const { return m_copied; }
    int missing() const { return m_missing; }
    // A copy could not be written: the export is incomplete.
    const QString& failure() const { return m_failure; }

private:
    QString m_dataDirectory; // canonical
    QString m_exportDataFolder;
    QHash<QString, bool> m_done; // relative path → copied
    int m_copied = 0;
    int m_missing = 0;
    QString m_failure;
};
