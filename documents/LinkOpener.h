#pragma once

#include <QUrl>

class Prompts;
class StatusView;
class UrlOpener;

// Follows a link clicked in an HTML view. A web or mail address goes to the
// default browser; a local file (an attachment) opens in the desktop's
// default application, and a missing one is reported in the status line.
// A local file that the desktop would run rather than show (runsWhenOpened:
// a program, script, launcher or installer) opens only when the user
// answers Yes to a question first. What is neither a regular file nor a
// directory (a device, a pipe, a socket) is not handed on; the status line
// says so. Scripts and every other scheme do nothing.
class LinkOpener {
public:
    LinkOpener(UrlOpener& opener, StatusView& status, Prompts& prompts);

    // link is resolved against the page it was clicked in.
    void openLink(const QUrl& link);

private:
    UrlOpener& m_opener;
    StatusView& m_status;
    Prompts& m_prompts;
};
