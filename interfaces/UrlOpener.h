#pragma once

#include <QUrl>

// Hands an address to the desktop: a web address to the default browser, a
// local file to the application registered for it. The program hands the
// desktop's own (app/DesktopUrlOpener.h) to everything that opens addresses;
// tests record the calls instead.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual void openUrl(const QUrl& address) = 0;
};
