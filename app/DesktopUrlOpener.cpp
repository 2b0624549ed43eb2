/*
 * Hands the address to QDesktopServices and ignores whether opening succeeded.
 */
#include "app/DesktopUrlOpener.h"

#include <QDesktopServices>

void DesktopUrlOpener::openUrl(const QUrl& address) {
    QDesktopServices::openUrl(address);
}
