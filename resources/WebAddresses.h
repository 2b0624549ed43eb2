#pragma once

#include <QString>

// Where the two 关于 items and the welcome page's link lead.

// The about page's path under Data/. The program writes the page there
// (AboutPage.h), beside TempPage, so that the welcome page links to it with
// this relative address.
inline const QString aboutPagePath = QStringLiteral("关于/岚笺学习机.html");

// The project's home page as the build names it (LANJIAN_HOME_PAGE), or the
// empty text when it names none: the about page stands in for it then.
QString homePageAddress();
