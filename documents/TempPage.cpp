/*
 * Names the preview page file Temp.html in the data directory and writes a text there as UTF-8
 * through writeWholeFile.
 */
#include "documents/TempPage.h"

#include "interfaces/DataDirectory.h"
#include "store/WholeFile.h"

QString tempPage(const QString& runDirectory) {
    return dataDirectoryOf(runDirectory) + QStringLiteral("/Temp.html");
}

bool writeTempPage(const QString& file, const QString& text) {
    return writeWholeFile(file, text.toUtf8());
}
