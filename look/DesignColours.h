#pragma once

#include <QColor>

#include <functional>

class QObject;
class QPalette;

// The colours the window's design fixes. They are the design's own on a
// light palette; on a dark one each gives way to the palette's colour for the
// same part, so that nothing becomes light text on a light ground or dark
// text on a dark one.
struct DesignColours {
    QColor windowBackground;
    QColor searchBoxFirstText;   // the search box's text as the window opens
    QColor searchBoxPlaceholder; // its text while it shows " 搜索..." again
    QColor searchBoxKeyword;     // its text while a keyword is typed
    QColor treeBoxBackground;
    QColor treeBoxText;
    // The code box's markup highlighting.
    QColor markupTag;
    QColor markupValue;
    QColor markupComment;
};

// True when the palette shows light text on a dark ground.
bool isDarkPalette(const QPalette& palette);

// The design colours for the application's palette (QGuiApplication::palette).
DesignColours designColours();

// A dark palette as a desktop's dark theme gives it, to see the window in
// one (the screenshots, the tests).
QPalette sampleDarkPalette();

// Runs apply now and again whenever the application's palette changes (the
// desktop switched between light and dark), for as long as widget lives.
void followPalette(QObject* widget, std::function<void()> apply);
