#pragma once

#include "store/sql/SqliteDatabase.h"

#include <QString>
#include <optional>
#include <vector>

namespace sql {

// One token of a statement text. Keywords are names too: the parser tells
// them apart, ignoring letter case.
struct Token {
    enum class Kind {
        Name,          // a plain name or keyword: NKTB, Select, varchar
        BracketedName, // [any name], never a keyword
        Integer,       // digits only
        Text,          // 'quoted', with '' standing for one quote
        Symbol,        // = <> < > <= >= + - & ( ) , * ;
        End,           // after the last token
    };
    Kind kind = Kind::End;
    QString text;     // the name, the text's content, the digits or the symbol
    qsizetype offset; // where the token starts, counting characters from 0
};

// Splits a statement text into tokens, the last one of kind End. Throws
// SqlFailure (syntax error) for an unterminated quote or bracket and for a
// character that starts no token.
std::vector<Token> tokenize(const QString& statement);

// A statement text with its literals (quoted texts and integers) taken out:
// key is the text with each literal written as '' or 0, and literals holds
// their values in the order of the text. Two statements share a key exactly
// when their tokens are the same but for the values of their literals.
struct StatementShape {
    QString key;
    std::vector<SqlValue> literals;
};

// The shape of a statement; none when tokenize would fail on it or an
// integer does not fit in 64 bits, so that such a statement is read in full
// and fails as it always does.
std::optional<StatementShape> shapeOf(const QString& statement);

} // namespace sql
