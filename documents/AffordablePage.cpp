#include "documents/AffordablePage.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

constexpr QChar zeroWidthSpace(0x200B);
constexpr char16_t zeroWidthJoiner = 0x200D;

bool isOneOf(QStringView name, std::initializer_list<QLatin1StringView> names) {
    for (const QLatin1StringView candidate : names) {
        if (name == candidate)
            return true;
    }
    return false;
}

// Qt's block elements (its element table's DisplayBlock).
bool isBlockElement(QStringView name) {
    return isOneOf(name, {"blockquote"_L1, "body"_L1, "caption"_L1, "center"_L1, "dd"_L1, "div"_L1,
                          "dl"_L1,         "dt"_L1,   "h1"_L1,      "h2"_L1,     "h3"_L1, "h4"_L1,
                          "h5"_L1,         "h6"_L1,   "hr"_L1,      "li"_L1,     "ol"_L1, "p"_L1,
                          "pre"_L1,        "qt"_L1,   "td"_L1,      "th"_L1,     "ul"_L1});
}

bool isTablePart(QStringView name) {
    return isOneOf(name, {"table"_L1, "tbody"_L1, "tfoot"_L1, "thead"_L1, "tr"_L1});
}

// Where a line ends whatever the text: blocks, table parts and <br>.
bool endsLine(QStringView name) {
    return isBlockElement(name) || isTablePart(name) || name == "br"_L1;
}

// Elements Qt never gives children.
bool isEmptyElement(QStringView name) {
    return isOneOf(name, {"img"_L1, "hr"_L1, "br"_L1, "meta"_L1});
}

// A space where a line may break. No-break spaces are not.
bool isBreakingSpace(QChar c) {
    const char16_t u = c.unicode();
    if (u == 0x00A0 || u == 0x2007 || u == 0x202F)
        return false;
    return c.isSpace() || u == 0x200B;
}

// Lines may break between two CJK ideographs.
bool isIdeograph(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) ||
           (u >= 0xF900 && u <= 0xFAFF);
}

// What sets the height of lines: the font (a line allowance for it; 0:
// the view's font), a line height as a factor of the font's (1: none) and
// a fixed line height (0: none).
struct LineStyle {
    double font = 0;
    double factor = 1;
    double fixed = 0;

    void add(const LineStyle& other) {
        font = qMax(font, other.font);
        factor = qMax(factor, other.factor);
        fixed = qMax(fixed, other.fixed);
    }
    // The allowance for a line inside an element whose own lines have
    // allowance outer.
    double allowance(double outer) const { return qMax(qMax(outer, font) * factor, fixed); }
};

// A number in a length, and its unit.
struct Length {
    double value = 0;
    QStringView unit;
};

// value in pixels, for the units Qt knows (others count as pixels).
double inPixels(const Length& length) {
    const QStringView u = length.unit;
    if (u == u"pt")
        return length.value * 4 / 3;
    if (u == u"pc")
        return length.value * 16;
    if (u == u"in")
        return length.value * 96;
    if (u == u"cm")
        return length.value * 96 / 2.54;
    if (u == u"mm")
        return length.value * 96 / 25.4;
    if (u == u"em" || u == u"ex" || u == u"rem" || u == u"ch")
        return length.value * 16;
    return length.value;
}

// The numbers of a CSS value, each with its unit. Numbers inside quotes
// and parentheses (url(), rgb()) and colours (#ff0000) are not lengths.
QList<Length> lengthsIn(QStringView value) {
    QList<Length> lengths;
    qsizetype i = 0;
    const qsizetype n = value.size();
    int depth = 0;
    while (i < n) {
        const QChar c = value[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype end = value.indexOf(c, i + 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            depth = qMax(0, depth - 1);
        } else if (depth == 0 &&
                   (c.isDigit() || (c == u'.' && i + 1 < n && value[i + 1].isDigit()))) {
            const bool partOfWord = i > 0 && (value[i - 1].isLetterOrNumber() ||
                                              value[i - 1] == u'#' || value[i - 1] == u'_');
            const qsizetype start = i;
            while (i < n && (value[i].isDigit() || value[i] == u'.'))
                ++i;
            const qsizetype unitStart = i;
            while (i < n && (value[i].isLetter() || value[i] == u'%'))
                ++i;
            if (!partOfWord) {
                bool ok = false;
                const double number = value.sliced(start, unitStart - start).toDouble(&ok);
                lengths.append({ok ? number : 0, value.sliced(unitStart, i - unitStart)});
            }
            continue;
        } else if (depth == 0 && (c.isLetter() || c == u'#')) {
            // A word or a colour: skip it, digits and all.
            while (i < n && (value[i].isLetterOrNumber() || value[i] == u'#' || value[i] == u'-' ||
                             value[i] == u'_'))
                ++i;
            continue;
        }
        ++i;
    }
    return lengths;
}

// What a CSS declaration does to the height of what it applies to.
struct CssEffect {
    LineStyle line;
    double lengths = 0; // vertical lengths
    bool huge = false;
};

bool isVerticalProperty(QStringView name) {
    return name.contains(u"top") || name.contains(u"bottom") || name.contains(u"height") ||
           name == u"margin" || name == u"padding" || name == u"border" ||
           name == u"border-width" || name == u"border-style" || name == u"border-spacing";
}

void addDeclaration(QStringView declaration, CssEffect& effect) {
    const qsizetype colon = declaration.indexOf(u':');
    if (colon < 0)
        return;
    const QString name = declaration.first(colon).trimmed().toString().toLower();
    const QStringView value = declaration.sliced(colon + 1);
    const QList<Length> lengths = lengthsIn(value);
    for (const Length& length : lengths) {
        const double pixels = inPixels(length);
        if (!(qAbs(pixels) <= pagelimits::maxLength)) // NaN too
            effect.huge = true;
    }
    using namespace pagelimits;
    LineStyle& line = effect.line;
    if (name == "font"_L1) {
        // The shorthand: a size, perhaps with a line height after '/'
        // (a number without a unit is a weight).
        for (const Length& length : lengths) {
            if (!length.unit.isEmpty() && length.unit != u"%" && length.unit != u"em") {
                line.font = qMax(line.font, 1.6 * qAbs(inPixels(length)));
                line.fixed = qMax(line.fixed, qAbs(inPixels(length)) + 2);
            }
        }
    } else if (name == "font-size"_L1) {
        if (lengths.isEmpty() && value.contains(u"large", Qt::CaseInsensitive))
            line.font = qMax(line.font, lineAllowance * largestHtmlFontFactor);
        for (const Length& length : lengths) {
            // Qt ignores relative font sizes; a line is at most 1.6 times
            // as high as its font.
            if (length.unit != u"%" && length.unit != u"em")
                line.font = qMax(line.font, 1.6 * qAbs(inPixels(length)));
        }
    } else if (name == "line-height"_L1) {
        for (const Length& length : lengths) {
            if (length.unit.isEmpty())
                line.factor = qMax(line.factor, qAbs(length.value));
            else if (length.unit == u"%")
                line.factor = qMax(line.factor, qAbs(length.value) / 100);
            else
                line.fixed = qMax(line.fixed, qAbs(inPixels(length)) + 2);
        }
    } else if (isVerticalProperty(name)) {
        for (const Length& length : lengths) {
            if (length.unit != u"%")
                effect.lengths += qAbs(inPixels(length));
        }
    }
}

// The declarations of a style attribute or a style sheet, which are
// separated by ';', '{' and '}'. rules counts the rules ('{').
CssEffect cssEffect(QStringView css, int* rules) {
    CssEffect effect;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= css.size(); ++i) {
        if (i < css.size() && css[i] != u';' && css[i] != u'{' && css[i] != u'}')
            continue;
        if (i < css.size() && css[i] == u'{' && rules)
            ++*rules;
        addDeclaration(css.sliced(start, i - start), effect);
        start = i + 1;
    }
    return effect;
}

// Style sheets may set the lines of every element.
void addSheetLines(PageMeasure& measure, const LineStyle& line) {
    measure.sheetLineFont = qMax(measure.sheetLineFont, line.font);
    measure.sheetLineFactor = qMax(measure.sheetLineFactor, line.factor);
    measure.sheetLineFixed = qMax(measure.sheetLineFixed, line.fixed);
}

// A number as Qt reads it from an HTML attribute, in pixels; a percentage
// counts nothing.
Length attributeLength(QStringView value, bool* huge) {
    value = value.trimmed();
    if (value.endsWith(u'%'))
        return {};
    if (value.endsWith(u"px", Qt::CaseInsensitive))
        value.chop(2);
    bool ok = false;
    double number = value.toDouble(&ok);
    if (!ok) { // Qt's integer attributes read the leading digits
        qsizetype digits = 0;
        while (digits < value.size() && value[digits].isDigit())
            ++digits;
        number = value.first(digits).toDouble(&ok);
        if (!ok)
            number = 0;
    }
    if (!(qAbs(number) <= pagelimits::maxLength))
        *huge = true;
    return {qAbs(number), {}};
}

// Reads a page the way QTextHtmlParser does (every '<' opens a tag, quoted
// attribute values run to their closing quote, '&' starts an entity of at
// most nine characters ending in ';'), keeps the stack of open elements as
// the parser's rules for buggy HTML would build it, and follows the runs of
// text characters without a break opportunity. With breaks to insert, it
// also writes the page with a zero-width space every breakRunEvery
// characters in the runs that start at those places.
class PageScanner {
public:
    PageScanner(QStringView text, const QList<qsizetype>* breakRunsAt)
        : m_text(text), m_end(text.size()), m_breakRunsAt(breakRunsAt) {
        m_measure.length = text.size();
        if (m_breakRunsAt)
            m_out.reserve(text.size() + text.size() / pagelimits::breakRunEvery + 16);
    }

    PageMeasure measure() {
        scan();
        return std::move(m_measure);
    }

    QString withBreaks() {
        scan();
        m_out.append(m_text.sliced(m_copied));
        return std::move(m_out);
    }

private:
    // What an element's own attributes ask of the height.
    struct OwnStyle {
        LineStyle line;
        double height = -1;         // its height attribute
        double width = -1;          // its width attribute
        bool relativeWidth = false; // a width relative to the view's
    };
    struct Open {
        QString name;
        double line; // the line allowance inside it
    };

    void scan();
    void tag();
    void closeTag();
    void startTag(const QString& name, bool closed, const OwnStyle& own);
    void exclamation();
    void attributes(const QString& element, OwnStyle& own);
    void attribute(const QString& element, const QString& key, QStringView value, OwnStyle& own);
    QStringView word();
    void eatSpace();
    bool at(QChar c, qsizetype ahead = 0) const {
        return m_pos + ahead < m_end && m_text[m_pos + ahead] == c;
    }
    void skipPast(QChar c) {
        while (m_pos < m_end) {
            if (m_text[m_pos++] == c)
                break;
        }
    }
    void endStyleText(qsizetype end);

    void textUnit(qsizetype position, qsizetype length);
    void lineBreak();
    void endRun();
    bool mayBreakBefore(qsizetype position) const;
    void checkLimits();

    double line() const {
        return m_stack.isEmpty() ? pagelimits::lineAllowance : m_stack.last().line;
    }
    void push(const QString& name, double line);
    void pop();
    bool isOpen(QLatin1StringView name) const { return m_open.value(name) > 0; }
    // Pops down to the nearest open element among names, or empties the
    // stack when none is open (Qt then puts the element at the top level).
    void popDownTo(std::initializer_list<QLatin1StringView> names);

    QStringView m_text;
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    PageMeasure m_measure;
    bool m_stopped = false;

    QList<Open> m_stack;
    QHash<QString, int> m_open; // how many elements of each name are open
    bool m_inStyle = false;     // the text is a style sheet
    bool m_inScript = false;    // the text is a script
    qsizetype m_styleStart = 0;
    qsizetype m_tagStart = 0;

    qsizetype m_run = 0; // characters of the current run
    qsizetype m_runStart = 0;
    bool m_lastWasIdeograph = false;

    const QList<qsizetype>* m_breakRunsAt = nullptr;
    qsizetype m_nextLongRun = 0;
    bool m_breakingRun = false;
    qsizetype m_sinceBreak = 0;
    QString m_out;
    qsizetype m_copied = 0;
};

void PageScanner::scan() {
    while (m_pos < m_end && !m_stopped) {
        const QChar c = m_text[m_pos];
        if (c == u'<') {
            m_tagStart = m_pos;
            ++m_pos;
            tag();
        } else if (c == u'&') {
            // An entity: '&', at most nine characters without a blank, ';'.
            qsizetype length = 1;
            for (qsizetype i = m_pos + 1; i < m_end && i - m_pos <= 9; ++i) {
                const QChar e = m_text[i];
                if (e.isSpace())
                    break;
                if (e == u';') {
                    if (i > m_pos + 1)
                        length = i - m_pos + 1;
                    break;
                }
            }
            textUnit(m_pos, length);
            m_pos += length;
        } else {
            textUnit(m_pos, 1);
            ++m_pos;
        }
    }
    if (m_inStyle)
        endStyleText(m_end);
    endRun();
    checkLimits();
    if (m_measure.exceedsLimits())
        m_measure.beyondLimits = true;
}

void PageScanner::eatSpace() {
    while (m_pos < m_end && m_text[m_pos].isSpace() && m_text[m_pos] != QChar::ParagraphSeparator)
        ++m_pos;
}

// One word as QTextHtmlParser::parseWord reads it: quoted, or up to '>',
// "/>", '<', '=' or a blank.
QStringView PageScanner::word() {
    if (at(u'"')) {
        const qsizetype start = ++m_pos;
        const qsizetype end = m_text.indexOf(u'"', start);
        m_pos = end < 0 ? m_end : end + 1;
        return m_text.sliced(start, (end < 0 ? m_end : end) - start);
    }
    if (at(u'\'')) {
        const qsizetype start = ++m_pos;
        while (m_pos < m_end) {
            const QChar c = m_text[m_pos++];
            // A quote after a backslash does not end the word.
            if (c == u'\'' && m_text[m_pos - 2] != u'\\')
                return m_text.sliced(start, m_pos - 1 - start);
        }
        return m_text.sliced(start);
    }
    const qsizetype start = m_pos;
    while (m_pos < m_end) {
        const QChar c = m_text[m_pos];
        if (c == u'>' || (c == u'/' && at(u'>', 1)) || c == u'<' || c == u'=' || c.isSpace())
            break;
        ++m_pos;
    }
    return m_text.sliced(start, m_pos - start);
}

void PageScanner::attributes(const QString& element, OwnStyle& own) {
    while (m_pos < m_end) {
        eatSpace();
        if (at(u'>') || at(u'/'))
            break;
        const QStringView key = word();
        if (key.isEmpty())
            break;
        eatSpace();
        QStringView value;
        if (at(u'=')) {
            ++m_pos;
            eatSpace();
            value = word();
        }
        attribute(element, key.toString().toLower(), value, own);
    }
}

void PageScanner::attribute(const QString& element, const QString& key, QStringView value,
                            OwnStyle& own) {
    bool& huge = m_measure.hugeLength;
    if (key == "style"_L1) {
        const CssEffect effect = cssEffect(value, nullptr);
        own.line.add(effect.line);
        own.relativeWidth = own.relativeWidth || value.contains(u"width", Qt::CaseInsensitive);
        m_measure.flowLengths += effect.lengths;
        huge = huge || effect.huge;
    } else if (key == "height"_L1) {
        own.height = attributeLength(value, &huge).value;
        m_measure.flowLengths += own.height;
    } else if (key == "width"_L1) {
        own.width = attributeLength(value, &huge).value;
        own.relativeWidth = own.relativeWidth || value.trimmed().endsWith(u'%');
    } else if (key == "hspace"_L1) {
        attributeLength(value, &huge);
    } else if (key == "vspace"_L1) {
        m_measure.flowLengths += 2 * attributeLength(value, &huge).value;
    } else if (key == "cellpadding"_L1 || key == "border"_L1) {
        // Above and below every cell of the table (or the element).
        const double length = 2 * attributeLength(value, &huge).value;
        if (element == "table"_L1)
            m_measure.cellLengths += length;
        else
            m_measure.flowLengths += length;
    } else if (key == "cellspacing"_L1) {
        m_measure.cellLengths += attributeLength(value, &huge).value;
    } else if (key == "size"_L1) {
        if (element == "font"_L1)
            own.line.font = pagelimits::lineAllowance * pagelimits::largestHtmlFontFactor;
        else if (element == "hr"_L1)
            m_measure.flowLengths += attributeLength(value, &huge).value;
    }
}

void PageScanner::exclamation() {
    ++m_pos;
    if (at(u'-') && at(u'-', 1)) {
        m_pos += 2;
        const qsizetype end = m_text.indexOf(u"-->"_s, m_pos);
        m_pos = end < 0 ? m_end : end + 3;
    } else {
        skipPast(u'>');
    }
}

// After '<'.
void PageScanner::tag() {
    eatSpace();
    // Comments and declarations leave the text around them as it is.
    if (at(u'!')) {
        exclamation();
        return;
    }
    // Any other tag ends a style sheet's or a script's text.
    if (m_inStyle)
        endStyleText(m_tagStart);
    m_inStyle = false;
    m_inScript = false;
    if (at(u'/')) {
        closeTag();
        return;
    }
    const QString name = word().toString().toLower();
    OwnStyle own;
    if (m_pos < m_end && m_text[m_pos].isSpace())
        attributes(name, own);
    bool closed = false;
    while (m_pos < m_end && m_text[m_pos] != u'>') {
        if (m_text[m_pos] == u'/')
            closed = true;
        ++m_pos;
    }
    m_pos = qMin(m_pos + 1, m_end);
    startTag(name, closed, own);
}

void PageScanner::endStyleText(qsizetype end) {
    const CssEffect effect =
        cssEffect(m_text.sliced(m_styleStart, end - m_styleStart), &m_measure.styleRules);
    addSheetLines(m_measure, effect.line);
    m_measure.sheetLengths += effect.lengths;
    m_measure.hugeLength = m_measure.hugeLength || effect.huge;
    m_inStyle = false;
}

void PageScanner::closeTag() {
    ++m_pos;
    const QString name = word().toString().toLower().trimmed();
    skipPast(u'>');
    // A close tag without an open element of its name is ignored.
    if (m_open.value(name) == 0)
        return;
    if (endsLine(name))
        lineBreak();
    while (!m_stack.isEmpty()) {
        const bool found = m_stack.last().name == name;
        pop();
        if (found)
            break;
    }
}

void PageScanner::startTag(const QString& name, bool closed, const OwnStyle& own) {
    using namespace pagelimits;
    ++m_measure.elements;
    if (name == "img"_L1) {
        ++m_measure.pictures;
        // Scaled to its width, a picture is at most ten times as high.
        const double width = own.relativeWidth ? widestView : own.width;
        if (own.height < 0)
            m_measure.pictureLengths += qMax(pictureAllowance, pictureAspectLimit * width);
    }
    // Where Qt puts the element, after its rules for buggy HTML.
    if (name == "td"_L1 || name == "th"_L1) {
        ++m_measure.tableCells;
        if (isOpen("tr"_L1)) {
            popDownTo({"tr"_L1});
        } else { // a cell without a row gets a table and a row
            push(u"table"_s, line());
            push(u"tr"_s, line());
        }
    } else if (name == "tr"_L1) {
        if (isOpen("table"_L1))
            popDownTo({"table"_L1, "thead"_L1, "tbody"_L1, "tfoot"_L1});
        else
            push(u"table"_s, line());
    } else if (isOneOf(name, {"thead"_L1, "tbody"_L1, "tfoot"_L1, "caption"_L1})) {
        popDownTo({"table"_L1});
    } else if (name == "dd"_L1) {
        popDownTo({"dt"_L1, "dl"_L1});
    } else if (name == "dt"_L1) {
        popDownTo({"dl"_L1});
    } else if (name == "p"_L1) {
        // A paragraph ends the paragraph it is in, with the inline
        // elements open inside that.
        for (qsizetype i = m_stack.size() - 1; i >= 0; --i) {
            if (isBlockElement(m_stack[i].name)) {
                if (m_stack[i].name == "p"_L1) {
                    while (m_stack.size() > i)
                        pop();
                }
                break;
            }
        }
    }
    // Paragraphs and list items do not nest in one of their own.
    if ((name == "p"_L1 || name == "li"_L1) && !m_stack.isEmpty() && m_stack.last().name == name)
        pop();
    if (endsLine(name))
        lineBreak();
    if (isBlockElement(name) || isTablePart(name))
        m_measure.flowLengths += blockMargins;
    if (!closed) {
        m_inStyle = name == "style"_L1;
        m_inScript = name == "script"_L1;
        m_styleStart = m_pos;
    }
    if (!closed && !name.isEmpty() && !isEmptyElement(name)) {
        LineStyle style = own.line;
        if ((name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6') ||
            name == "big"_L1)
            style.font = qMax(style.font, lineAllowance * largestHtmlFontFactor);
        push(name, style.allowance(line()));
    }
    checkLimits();
}

void PageScanner::push(const QString& name, double line) {
    m_stack.append({name, line});
    const int open = ++m_open[name];
    m_measure.nesting = qMax(m_measure.nesting, int(m_stack.size()));
    if (name == "table"_L1)
        m_measure.tableNesting = qMax(m_measure.tableNesting, open);
}

void PageScanner::pop() {
    --m_open[m_stack.last().name];
    m_stack.removeLast();
}

void PageScanner::popDownTo(std::initializer_list<QLatin1StringView> names) {
    bool anyOpen = false;
    for (const QLatin1StringView name : names)
        anyOpen = anyOpen || isOpen(name);
    while (!m_stack.isEmpty() && !(anyOpen && isOneOf(m_stack.last().name, names)))
        pop();
}

void PageScanner::checkLimits() {
    using namespace pagelimits;
    if (m_measure.nesting > maxNesting || m_measure.elements > maxElements ||
        m_measure.tableNesting > maxTableNesting || m_measure.tableCells > maxTableCells ||
        m_measure.pictures > maxPictures || m_measure.hugeLength) {
        m_measure.beyondLimits = true;
        // A page written with breaks has passed these limits already.
        m_stopped = m_breakRunsAt == nullptr;
    }
}

void PageScanner::textUnit(qsizetype position, qsizetype length) {
    const QChar c = m_text[position];
    if (m_inStyle || m_inScript)
        return;
    // A zero-width space only lets the line break (and is what this
    // inserts: a page with breaks measures as it did without).
    if (c == zeroWidthSpace) {
        endRun();
        return;
    }
    // Every other character may take a line of its own.
    ++m_measure.lines;
    m_measure.lineHeights += line();
    if (isBreakingSpace(c)) {
        endRun();
        return;
    }
    const bool ideograph = isIdeograph(c);
    if (ideograph && m_lastWasIdeograph)
        endRun();
    m_lastWasIdeograph = ideograph;
    if (m_run == 0) {
        m_runStart = position;
        m_sinceBreak = 0;
        m_breakingRun = false;
        if (m_breakRunsAt && m_nextLongRun < m_breakRunsAt->size() &&
            m_breakRunsAt->at(m_nextLongRun) == position) {
            m_breakingRun = true;
            ++m_nextLongRun;
        }
    }
    if (m_breakingRun && m_sinceBreak >= pagelimits::breakRunEvery && mayBreakBefore(position)) {
        m_out.append(m_text.sliced(m_copied, position - m_copied));
        m_out.append(zeroWidthSpace);
        m_copied = position;
        m_sinceBreak = 0;
    }
    m_run += length;
    m_sinceBreak += length;
}

void PageScanner::lineBreak() {
    ++m_measure.lines;
    m_measure.lineHeights += line();
    endRun();
}

void PageScanner::endRun() {
    if (m_run > pagelimits::maxUnbrokenRun)
        m_measure.longRuns.append(m_runStart);
    m_measure.longestRun = qMax(m_measure.longestRun, m_run);
    m_run = 0;
    m_lastWasIdeograph = false;
}

// Never between the halves of a surrogate pair, before a combining mark or
// next to a zero-width joiner.
bool PageScanner::mayBreakBefore(qsizetype position) const {
    const QChar c = m_text[position];
    if (c.isLowSurrogate() || c.isMark() || c.unicode() == zeroWidthJoiner)
        return false;
    if (position > 0) {
        const QChar before = m_text[position - 1];
        if (before.isHighSurrogate() || before.unicode() == zeroWidthJoiner)
            return false;
    }
    return true;
}

// A page with long runs broken up, or the page itself when it has none.
QString withRunsBroken(const QString& page, const PageMeasure& measure) {
    if (measure.longRuns.isEmpty())
        return page;
    return PageScanner(page, &measure.longRuns).withBreaks();
}

} // namespace

double PageMeasure::estimatedHeight() const {
    // Style sheets may give every line their font and line height.
    const double sheetFont = qMax(lineHeights, double(lines) * sheetLineFont) * sheetLineFactor;
    const double lineHeight = qMax(sheetFont, double(lines) * sheetLineFixed);
    return lineHeight + flowLengths + cellLengths * (tableCells + 1) +
           sheetLengths * (elements + 1) + pictureLengths;
}

bool PageMeasure::exceedsLimits() const {
    using namespace pagelimits;
    return hugeLength || nesting > maxNesting || elements > maxElements ||
           tableNesting > maxTableNesting || tableCells > maxTableCells || pictures > maxPictures ||
           qint64(styleRules) * qMax(1, elements) > maxStyleWork ||
           !(estimatedHeight() <= maxPageHeight); // NaN too
}

void addStyleSheet(PageMeasure& measure, QStringView css) {
    const CssEffect effect = cssEffect(css, &measure.styleRules);
    addSheetLines(measure, effect.line);
    measure.sheetLengths += effect.lengths;
    measure.hugeLength = measure.hugeLength || effect.huge;
}

PageMeasure measurePage(QStringView html) {
    return PageScanner(html, nullptr).measure();
}

QString plainTextPage(QStringView text) {
    QString page;
    page.reserve(text.size() + text.size() / 8 + 64);
    // The newline after the start tag is the one Qt drops there, so that a
    // line break the text starts with is kept.
    page += u"<pre style=\"white-space: pre-wrap\">\n"_s;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'&':
            page += u"&amp;"_s;
            break;
        case u'<':
            page += u"&lt;"_s;
            break;
        case u'>':
            page += u"&gt;"_s;
            break;
        case u'\r': // a line ends in CR LF, LF or CR alike
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                break;
            page += u'\n';
            break;
        default:
            page += c;
        }
    }
    page += u"</pre>"_s;
    return page;
}

namespace {

// The first length characters of text, or one less not to cut a pair of
// surrogates in two.
QStringView firstPart(QStringView text, qsizetype length) {
    if (text.size() <= length)
        return text;
    if (length > 0 && text[length - 1].isHighSurrogate() && text[length].isLowSurrogate())
        --length;
    return text.first(length);
}

} // namespace

AffordablePage affordablePage(const QString& body, qsizetype maxLength) {
    using namespace pagelimits;
    AffordablePage page;
    const QStringView shown = firstPart(body, maxLength);
    const bool cut = shown.size() < body.size();
    const PageMeasure measure = measurePage(shown);
    if (measure.beyondLimits) {
        // As plain text, each character may take a line of its own.
        const QStringView text = firstPart(shown, maxShownLength);
        const QString plain = plainTextPage(text);
        page.html = withRunsBroken(plain, measurePage(plain));
        page.message = text.size() < body.size()
                           ? u"正文过长且过于复杂，已按纯文本显示前 %1 个字符"_s.arg(text.size())
                           : u"正文过于复杂，已按纯文本显示"_s;
    } else {
        page.html = withRunsBroken(cut ? shown.toString() : body, measure);
        if (cut)
            page.message = u"正文过长，只显示了前 %1 个字符"_s.arg(shown.size());
    }
    // A body shown as it is keeps the measure just taken.
    page.measure = page.html.size() == shown.size() && !measure.beyondLimits
                       ? measure
                       : measurePage(page.html);
    page.large = shown.size() > largePageLength;
    return page;
}
