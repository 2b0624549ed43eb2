/*
 * Returns the home page fixed at build time by LANJIAN_HOME_PAGE.
 */
#include "resources/WebAddresses.h"

QString homePageAddress() {
    return QStringLiteral(LANJIAN_HOME_PAGE);
}
