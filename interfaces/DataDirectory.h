#pragma once

#include <QString>

// runDirectory/Data: the home of TempPage, pictures, attachments and backups.
inline QString dataDirectoryOf(const QString& runDirectory) {
    return runDirectory + QStringLiteral("/Data");
}
