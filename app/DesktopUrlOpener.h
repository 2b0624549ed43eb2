#pragma once

#include "interfaces/UrlOpener.h"

// The desktop's own opener: the default browser, the registered application.
class DesktopUrlOpener : public UrlOpener {
public:
    // Does not wait for the other program and reports nothing.
    void openUrl(const QUrl& address) override;
};
