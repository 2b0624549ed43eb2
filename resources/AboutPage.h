#pragma once

#include <QString>

// What the about page tells that only the running program knows: where its
// files are, and the home page the build names (empty for none).
struct AboutFacts {
    QString runDirectory;
    QString dataDirectory;
    QString backupDirectory;
    QString draftDirectory;
    QString homePage;
};

// The about page shipped with the program, a complete HTML document: the
// version, the licence, where the files are and the keyboard's use.
QString aboutPage(const AboutFacts& facts);
