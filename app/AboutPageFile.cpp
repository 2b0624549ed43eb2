#include "app/AboutPageFile.h"

#include "app/ApplicationContext.h"
#include "documents/Drafts.h"
#include "documents/LocalFile.h"
#include "resources/AboutPage.h"
#include "resources/WebAddresses.h"
#include "store/Backup.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

QString writeAboutPage(const ApplicationContext& context) {
    const AboutFacts facts{QDir::toNativeSeparators(context.runDirectory()),
                           QDir::toNativeSeparators(context.dataDirectory()),
                           QDir::toNativeSeparators(backupFolder(context.runDirectory())),
                           QDir::toNativeSeparators(draftFolder(context.dataDirectory())),
                           homePageAddress()};
    const QString path = context.dataDirectory() + u'/' + aboutPagePath;
    const QByteArray page = aboutPage(facts).toUtf8();
    // The page as it stands is read (never blocking, at most the page's size)
    // to spare the window a write and a disk sync at every start.
    if (readRegularFile(path, page.size()) == page)
        return path;
    QSaveFile file(path);
    if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly) ||
        file.write(page) < 0 || !file.commit())
        return {};
    return path;
}
