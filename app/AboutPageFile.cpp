#include "app/AboutPageFile.h"

#include "app/ApplicationContext.h"
#include "documents/Drafts.h"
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
    QSaveFile file(path);
    if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly) ||
        file.write(aboutPage(facts).toUtf8()) < 0 || !file.commit())
        return {};
    return path;
}
