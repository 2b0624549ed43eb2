/*
 * Routes a clicked link. http, https and mailto go straight to the URL opener; any other link must
 * map to a local path, or nothing happens. The path must exist, or the status line reports it.
 * What is neither a file nor a directory is refused with a status message. A file that
 * runsWhenOpened flags needs a Yes answer first, and it then opens by its file URL.
 */
#include "documents/LinkOpener.h"

#include "documents/LocalFile.h"
#include "interfaces/Prompts.h"
#include "interfaces/UrlOpener.h"
#include "interfaces/StatusView.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

bool isWebAddress(const QUrl& link) {
    const QString scheme = link.scheme();
    return scheme == "http"_L1 || scheme == "https"_L1 || scheme == "mailto"_L1;
}

} // namespace

LinkOpener::LinkOpener(UrlOpener& opener, StatusView& status, Prompts& prompts)
    : m_opener(opener), m_status(status), m_prompts(prompts) {}

void LinkOpener::openLink(const QUrl& link) {
    if (isWebAddress(link)) {
        m_opener.openUrl(link);
        return;
    }
    const QString path = localPathOf(link);
    if (path.isEmpty())
        return;
    // existingFile may return the slash-separated form of the path; that form is the one reported
    // and opened from here on.
    const QString file = existingFile(path);
    if (file.isEmpty()) {
        m_status.showStatus(u"找不到文件【"_s + withSlashSeparators(path) + u"】"_s);
        return;
    }
    const QFileInfo info(file);
    if (!info.isFile() && !info.isDir()) {
        m_status.showStatus(u"【"_s + withSlashSeparators(file) + u"】不是普通的文件，不能打开"_s);
        return;
    }
    if (runsWhenOpened(file) &&
        !m_prompts.askYesNo(
            u"【"_s + withSlashSeparators(file) +
                u"】是可执行的程序、脚本或启动器，打开它就会运行它。真的要打开吗？"_s,
            u"打开文件"_s, Prompts::Icon::Question))
        return;
    m_opener.openUrl(QUrl::fromLocalFile(file));
}
