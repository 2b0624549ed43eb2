#include "resources/AboutPage.h"

#include <QFile>

using namespace Qt::StringLiterals;

// Registering the page's resource also keeps it in the program: a static
// library's resources are linked only when referenced. Outside any
// namespace, as the macro needs.
static void registerAboutPage() {
    Q_INIT_RESOURCE(about);
}

namespace {

QString code(const QString& path) {
    return path.toHtmlEscaped();
}

QString homePageParagraph(const QString& homePage) {
    if (homePage.isEmpty())
        return u"这一版没有设置项目主页（构建选项 LANJIAN_HOME_PAGE），"
               u"“关于 岚笺工作室”和欢迎页上的链接打开的就是本页。"_s;
    const QString escaped = homePage.toHtmlEscaped();
    return u"项目主页：<a href=\""_s + escaped + u"\">"_s + escaped + u"</a>"_s;
}

} // namespace

QString aboutPage(const AboutFacts& facts) {
    static const bool registered = (registerAboutPage(), true);
    Q_UNUSED(registered);
    QFile file(u":/about/about.html"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString page = QString::fromUtf8(file.readAll());
    page.replace(u"{{version}}"_s, QStringLiteral(LANJIAN_VERSION))
        .replace(u"{{runDirectory}}"_s, code(facts.runDirectory))
        .replace(u"{{dataDirectory}}"_s, code(facts.dataDirectory))
        .replace(u"{{backupDirectory}}"_s, code(facts.backupDirectory))
        .replace(u"{{draftDirectory}}"_s, code(facts.draftDirectory))
        .replace(u"{{homePage}}"_s, homePageParagraph(facts.homePage));
    return page;
}
