#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// What the HTML view can afford to lay out, and the page it is given when a
// body asks for more.
//
// The view (a QTextBrowser) parses and lays out a page on the GUI thread,
// and some pages cost it far more than their size, or never finish:
// - one word without a break opportunity is laid out in time growing with
//   the square of its length (a word of 1 MB took 78 s);
// - style rules are matched against every element along its ancestors
//   (30,000 nested tags took 48 s), and every rule of a style sheet against
//   every element;
// - nested tables are laid out again at every level, twice as long a level;
// - a paragraph is laid out at once however long it is;
// - Qt 6's layout loops for ever on whatever lies lower than 8,388,607 px
//   from the top of the page (its unpaged "page" ends there): 1,000
//   paragraphs with a top margin of 20,000 px hang the window, and so does
//   a long text in a view made narrow enough.
// So a body is measured before it is written to TempPage, in one pass over
// its text with the tokenizer of Qt's HTML parser, and:
// - a body longer than maxShownLength is cut to its first maxShownLength
//   characters;
// - a body (or its first part) beyond any of the limits below is shown as
//   plain text: its source, escaped, in a <pre> that wraps;
// - in a page shown as HTML or as plain text, a run of more than
//   maxUnbrokenRun characters without a break opportunity gets a zero-width
//   space after every breakRunEvery characters, outside tags, entities,
//   style sheets and scripts and never inside a character;
// - anything else is written exactly as it is.
// Only the page shown changes: the stored body and the edit box keep the
// text as written.
//
// The height of a page is estimated from above, whatever the width of the
// view: every character and every line break may take a line of its own
// (as it does in a view a few pixels wide), a line as high as its font and
// line height allow, and every vertical length the page names (margins,
// paddings, heights, table spacing; those of style sheets once for every
// element, those of a table once for every cell), pictures as high as the
// view lets them be (HtmlView).
//
// Measured on the development machine (2 slow cores, offscreen,
// RelWithDebInfo), from setting the address to the first paint: bodies up
// to 50 MB of each of the kinds above (a word of 1 MB, 30,000 nested tags,
// 50 MB of text, of tags, of entities) now take 0.02 to 0.2 s, where they
// took 5 s to 143 s or never finished; the slowest page within the limits
// that could be made (200,000 characters with a table of 9,800 cells, 520
// pictures, 10,000 elements in 250 nested blocks and 60 style rules) takes
// 1.9 s, 2.4 s in a view 20 px wide.
namespace pagelimits {

// Characters (UTF-16 code units) of a body the view shows. Each may take a
// line of its own, at most 24 px high: 200,000 of them stay below
// maxPageHeight (also as plain text), and a paragraph of that length is laid
// out in 0.5 s.
inline constexpr qsizetype maxShownLength = 200'000;
// The estimated height of a page, in pixels: below the 8,388,607 px where
// Qt's layout stops finishing, with room for what the estimate leaves out
// (list bullets, rounding).
inline constexpr double maxPageHeight = 7'500'000;
// A line of text in the view's own font, from above (14 px here).
inline constexpr double lineAllowance = 24;
// The margins Qt gives a block of its own: 12 px above and below a
// paragraph, 18 and 12 around <h1>.
inline constexpr double blockMargins = 30;
// The highest of the font sizes HTML itself offers (<font size="7">,
// <h1>), as a factor of the view's font (2.4 in Qt).
inline constexpr double largestHtmlFontFactor = 2.4;
// Any length beyond this (1,000,000 px) makes the page plain text: Qt keeps
// lengths in fixed point and overflows long before such values add up.
inline constexpr double maxLength = 1'000'000;
// Elements open inside each other. The cost of an element grows with the
// number of its ancestors: 10,000 nested tags took 1.8 s, 30,000 took 48 s.
inline constexpr int maxNesting = 256;
// Start tags. Each costs the parser and the layout some tens of
// microseconds: 30,000 take about 1 s.
inline constexpr int maxElements = 30'000;
// Tables inside tables. Each level lays the one inside it out about twice
// again: 12 levels took 0.13 s, 16 took 2 s.
inline constexpr int maxTableNesting = 8;
// Cells of all tables together: 10,000 take about 0.7 s.
inline constexpr int maxTableCells = 10'000;
// Picture elements: 1,000 take about 0.3 s, and each may load a file.
inline constexpr int maxPictures = 1'000;
// A picture's allowance in the height, unless the page gives its height:
// pictures are shown at most this high, or ten times as high as wide
// (HtmlView), so a width given in the page counts ten times.
inline constexpr double pictureAllowance = 10'000;
inline constexpr double pictureAspectLimit = 10;
// The widest view counted with, for a picture as wide as the view.
inline constexpr double widestView = 8'000;
// Style rules times elements: every rule is matched against every element,
// 2 M pairs take about 1.4 s. The page's own <style> rules count here; the
// view lets style sheet files have what is left (HtmlView).
inline constexpr qint64 maxStyleWork = 2'000'000;
// Characters in a row without a break opportunity that are laid out as they
// are: a run of 2,000 takes a few milliseconds, one of 100,000 took 1 s.
inline constexpr qsizetype maxUnbrokenRun = 2'000;
// How often a longer run gets a zero-width space.
inline constexpr qsizetype breakRunEvery = 1'000;
// From this length on, a page is laid out under the busy cursor.
inline constexpr qsizetype largePageLength = 50'000;

} // namespace pagelimits

// What a page asks of the view.
struct PageMeasure {
    qsizetype length = 0;
    int elements = 0;     // start tags
    int nesting = 0;      // the deepest nesting of open elements
    int tableNesting = 0; // the deepest nesting of tables
    int tableCells = 0;
    int pictures = 0;
    int styleRules = 0;        // rules of the page's style sheets
    qsizetype longestRun = 0;  // characters without a break opportunity
    QList<qsizetype> longRuns; // where each run longer than maxUnbrokenRun starts

    // The height, from above (see estimatedHeight).
    qint64 lines = 0;       // characters and line breaks shown
    double lineHeights = 0; // the lines, each as high as its font allows
    // The lines style sheets may give every element: a font's line
    // allowance, a line height as a factor and a fixed line height.
    double sheetLineFont = 0;
    double sheetLineFactor = 1;
    double sheetLineFixed = 0;
    double flowLengths = 0;    // vertical lengths that count once
    double cellLengths = 0;    // ... once for every table cell
    double sheetLengths = 0;   // ... once for every element (style sheets)
    double pictureLengths = 0; // pictures' allowances
    bool hugeLength = false;   // some length beyond pagelimits::maxLength

    // Some limit is passed. The measuring may stop there, so the counts
    // above are then lower bounds.
    bool beyondLimits = false;

    double estimatedHeight() const;
    // Whether the counts are beyond a limit (sets nothing).
    bool exceedsLimits() const;
};

// Measures html in one pass, the way Qt's HTML parser reads it.
PageMeasure measurePage(QStringView html);

// Adds a style sheet that the page loads to its measure: its rules, and the
// lengths and font sizes it may give every element.
void addStyleSheet(PageMeasure& measure, QStringView css);

// The page the view is given for a body.
struct AffordablePage {
    QString html;       // what is written to TempPage
    QString message;    // for the status line; empty when the body is shown whole as HTML
    bool large = false; // to be laid out under the busy cursor
    PageMeasure measure; // of html
};

// maxLength is where a body is cut; plain text is always cut at
// pagelimits::maxShownLength. A page made by affordablePage comes back
// from it unchanged when given a maxLength of affordablePageLength.
AffordablePage affordablePage(const QString& body,
                              qsizetype maxLength = pagelimits::maxShownLength);

// The longest page affordablePage makes: plain text escaped (up to five
// characters for one, "&amp;") with its zero-width spaces.
inline constexpr qsizetype affordablePageLength = 6 * pagelimits::maxShownLength;

// The text as a page showing it verbatim: escaped, in a <pre> that wraps.
QString plainTextPage(QStringView text);
