/*
 * Scans statement text with one scanner, nextSpan, which both tokenize and shapeOf walk from
 * position 0, each resuming at the previous span's end. tokenize turns each span into a Token,
 * stripping quotes and brackets. shapeOf copies the text into a key with every literal replaced by
 * a placeholder, and collects the literal values in order. When scanning fails, shapeOf returns
 * none instead of throwing, so that tokenize later raises the syntax error.
 */
#include "store/sql/Lexer.h"

#include "store/sql/SqlFailure.h"

namespace sql {

namespace {

bool startsName(QChar c) {
    return c.isLetter() || c == u'_';
}

bool continuesName(QChar c) {
    // Digits and combining marks may follow the first character, so "a1" is one name, while "1a"
    // is rejected in the integer branch.
    return c.isLetterOrNumber() || c == u'_' || c.isMark();
}

bool isDigit(QChar c) {
    // Only ASCII digits start an Integer, so every Integer span holds only characters that
    // toLongLong can parse.
    return c >= u'0' && c <= u'9';
}

// Where one token lies in the statement text, quotes and brackets included.
struct Span {
    Token::Kind kind;
    qsizetype start;
    qsizetype end; // just after the token
};

// The token after position i, spaces skipped; End at the end of the text.
Span nextSpan(const QString& statement, qsizetype i) {
    const qsizetype length = statement.size();
    while (i < length && statement.at(i).isSpace())
        ++i;
    const qsizetype start = i;
    if (i == length)
        return {Token::Kind::End, start, start};
    const QChar c = statement.at(i);
    if (startsName(c)) {
        while (i < length && continuesName(statement.at(i)))
            ++i;
        return {Token::Kind::Name, start, i};
    }
    if (isDigit(c)) {
        while (i < length && isDigit(statement.at(i)))
            ++i;
        // A digit run followed directly by a name start is rejected rather than split, so "12abc"
        // never lexes as 12 then abc.
        if (i < length && startsName(statement.at(i)))
            throw failures::syntaxError(
                QStringLiteral("第 %1 个字符处的数字后面紧跟着字母。").arg(i + 1));
        return {Token::Kind::Integer, start, i};
    }
    if (c == u'\'') {
        ++i;
        while (true) {
            const qsizetype quote = statement.indexOf(u'\'', i);
            if (quote < 0)
                throw failures::syntaxError(
                    QStringLiteral("第 %1 个字符开始的文本缺少结尾的单引号。").arg(start + 1));
            // A doubled quote is an escaped quote, and the search resumes after both; for 'it''s'
            // the span runs to the last quote, quotes included.
            if (quote + 1 < length && statement.at(quote + 1) == u'\'')
                i = quote + 2;
            else
                return {Token::Kind::Text, start, quote + 1};
        }
    }
    if (c == u'[') {
        // The name ends at the first ']', with no escape, so a bracketed name cannot contain ']'.
        const qsizetype close = statement.indexOf(u']', i + 1);
        if (close < 0)
            throw failures::syntaxError(
                QStringLiteral("第 %1 个字符开始的名称缺少结尾的 ']'。").arg(start + 1));
        if (QStringView(statement).mid(i + 1, close - i - 1).trimmed().isEmpty())
            throw failures::syntaxError(
                QStringLiteral("第 %1 个字符处的方括号中没有名称。").arg(start + 1));
        return {Token::Kind::BracketedName, start, close + 1};
    }
    // Two-character operators are tried before single ones, so "<=" is one Symbol. At the end of
    // the text, following is a null QChar that matches neither.
    const QChar following = i + 1 < length ? statement.at(i + 1) : QChar();
    if ((c == u'<' && (following == u'>' || following == u'=')) || (c == u'>' && following == u'='))
        return {Token::Kind::Symbol, start, start + 2};
    if (QStringView(u"=<>+-&(),*;").contains(c))
        return {Token::Kind::Symbol, start, start + 1};
    throw failures::syntaxError(QStringLiteral("第 %1 个字符“%2”无法识别。").arg(start + 1).arg(c));
}

// The value of a quoted text: its content with '' standing for one quote.
QString textValue(QStringView quoted) {
    QString content = quoted.mid(1, quoted.size() - 2).toString();
    // Skips the replace when there is no quote; 'it''s' gives it's.
    if (content.contains(u'\''))
        content.replace(QStringLiteral("''"), QStringLiteral("'"));
    return content;
}

} // namespace

std::vector<Token> tokenize(const QString& statement) {
    std::vector<Token> tokens;
    // The loop leaves only through the End case; a SqlFailure from nextSpan propagates to the
    // caller.
    for (Span span = nextSpan(statement, 0);; span = nextSpan(statement, span.end)) {
        const QStringView source = QStringView(statement).mid(span.start, span.end - span.start);
        switch (span.kind) {
        case Token::Kind::End:
            tokens.push_back({Token::Kind::End, QString(), span.start});
            return tokens;
        case Token::Kind::Text:
            tokens.push_back({span.kind, textValue(source), span.start});
            break;
        case Token::Kind::BracketedName:
            tokens.push_back({span.kind, source.mid(1, source.size() - 2).toString(), span.start});
            break;
        default:
            tokens.push_back({span.kind, source.toString(), span.start});
            break;
        }
    }
}

std::optional<StatementShape> shapeOf(const QString& statement) {
    StatementShape shape;
    // The key is never longer than the text, since "42" becomes "0" and 'abc' becomes ''.
    shape.key.reserve(statement.size());
    qsizetype copied = 0; // of the text, into the key
    try {
        for (Span span = nextSpan(statement, 0); span.kind != Token::Kind::End;
             span = nextSpan(statement, span.end)) {
            const QStringView source =
                QStringView(statement).mid(span.start, span.end - span.start);
            if (span.kind == Token::Kind::Integer) {
                bool fits = false;
                const qint64 value = source.toLongLong(&fits);
                // Digits beyond the range of qint64 give no shape.
                if (!fits)
                    return std::nullopt;
                shape.literals.emplace_back(value);
            } else if (span.kind == Token::Kind::Text) {
                shape.literals.emplace_back(textValue(source));
            } else {
                // Other tokens stay in the uncopied stretch and go into the key with the next
                // literal or at the end.
                continue;
            }
            // Copies everything since the last literal, spacing included, so texts that differ
            // only in spacing get different keys. For "ID = 42", the key is "ID = 0" and literals
            // is [42].
            shape.key += QStringView(statement).mid(copied, span.start - copied);
            shape.key += span.kind == Token::Kind::Integer ? QLatin1StringView("0")
                                                           : QLatin1StringView("''");
            copied = span.end;
        }
    } catch (const SqlFailure&) {
        return std::nullopt;
    }
    shape.key += QStringView(statement).mid(copied);
    return shape;
}

} // namespace sql
