/*
 * Colours HTML source line by line with a small state machine: text, comment, tag, double-quoted
 * value, single-quoted value. The state a line ends in is stored as its block state and resumes
 * the next line, so constructs spanning lines keep their colour. colourForPalette takes the tag,
 * value and comment colours from designColours and rehighlights everything; comments are also
 * italic.
 */
#include "documents/HtmlHighlighter.h"

#include "look/DesignColours.h"

#include <algorithm>

namespace {

// A "<" opens markup only when a name, "/", "!" or "?" follows it, so that
// "1 < 2" in a text stays text.
bool opensMarkup(const QString& text, qsizetype at) {
    // A "<" that is the line's last character opens nothing.
    if (at + 1 >= text.size())
        return false;
    const QChar next = text.at(at + 1);
    return next.isLetter() || next == u'/' || next == u'!' || next == u'?';
}

} // namespace

HtmlHighlighter::HtmlHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    m_commentFormat.setFontItalic(true);
    colourForPalette();
}

void HtmlHighlighter::colourForPalette() {
    const DesignColours colours = designColours();
    m_tagFormat.setForeground(colours.markupTag);
    m_valueFormat.setForeground(colours.markupValue);
    m_commentFormat.setForeground(colours.markupComment);
    rehighlight();
}

void HtmlHighlighter::highlightBlock(const QString& text) {
    // previousBlockState is -1 for the first block or one not yet highlighted; the max turns that
    // into InText.
    int state = std::max(previousBlockState(), int(InText));
    const qsizetype length = text.size();
    qsizetype at = 0;
    // Where the search for the end of a comment or value starts: past its
    // opening when it opens on this line, else at the start of the line.
    qsizetype searchFrom = 0;
    while (at < length) {
        switch (state) {
        case InText: {
            qsizetype open = text.indexOf(u'<', at);
            // Skips every "<" that opens no markup: in "1 < 2 <b>", the first is passed over and
            // the search stops at "<b".
            while (open >= 0 && !opensMarkup(text, open))
                open = text.indexOf(u'<', open + 1);
            if (open < 0) {
                at = length;
            } else if (QStringView(text).sliced(open).startsWith(u"<!--")) {
                state = InComment;
                at = open;
                // The search for "-->" starts past "<!--", so in "<!-->" the comment's own dashes
                // do not close it.
                searchFrom = open + 4;
            } else {
                state = InTag;
                at = open;
            }
            break;
        }
        case InComment: {
            const qsizetype close = text.indexOf(u"-->", searchFrom);
            // Adding 3 takes in the "-->". An unclosed comment is coloured to the line's end and
            // stays InComment for the next line.
            const qsizetype end = close < 0 ? length : close + 3;
            setFormat(int(at), int(end - at), m_commentFormat);
            at = end;
            if (close >= 0)
                state = InText;
            break;
        }
        case InTag: {
            qsizetype end = at;
            // A tag runs up to ">" or a quote; a quote starts a value, so a ">" inside a value
            // does not end the tag.
            while (end < length && text.at(end) != u'>' && text.at(end) != u'"' &&
                   text.at(end) != u'\'')
                ++end;
            if (end < length && text.at(end) == u'>') {
                setFormat(int(at), int(end + 1 - at), m_tagFormat);
                state = InText;
                at = end + 1;
            } else {
                // The tag is coloured up to the quote, and at stays on it, so the opening quote
                // takes the value colour. searchFrom skips past it so it cannot close itself. With
                // no quote the line ends and the tag continues on the next line.
                setFormat(int(at), int(end - at), m_tagFormat);
                if (end < length) {
                    state = text.at(end) == u'"' ? InDoubleQuotedValue : InSingleQuotedValue;
                    searchFrom = end + 1;
                }
                at = end;
            }
            break;
        }
        default: { // a quoted value
            const QChar quote = state == InDoubleQuotedValue ? u'"' : u'\'';
            const qsizetype close = text.indexOf(quote, searchFrom);
            // Adding 1 takes in the closing quote. An unclosed value is coloured to the line's
            // end, and its state carries over to the next line.
            const qsizetype end = close < 0 ? length : close + 1;
            setFormat(int(at), int(end - at), m_valueFormat);
            at = end;
            if (close >= 0)
                state = InTag;
            break;
        }
        }
    }
    // QSyntaxHighlighter highlights the next block again when this state differs from before,
    // which is how a newly opened comment or tag colours the following lines.
    setCurrentBlockState(state);
}
