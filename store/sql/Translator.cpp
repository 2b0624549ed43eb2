/*
 * Translates parsed Select, Insert, Update and Delete statements into SQLite text against the
 * catalogue's table definitions. ExpressionTranslator walks an expression tree, gives each node a
 * static type, rejects mismatched types, and replaces every literal with a numbered parameter
 * appended to the statement's parameter list, so the SQL text depends only on the statement's
 * shape. Parameters are numbered in the order the walk meets the literals, so the order of
 * translation calls fixes their numbers. planSelect builds the rowid query and, when they apply,
 * an indexed search and a page query; the other translators each build one statement.
 */
#include "store/sql/Translator.h"

#include "store/sql/LikeMatcher.h"
#include "store/sql/SqlFailure.h"
#include "store/sql/TableCatalogue.h"

namespace sql {

namespace {

// The static type of an expression. A condition (a comparison, like, Is Null,
// And, Or, Not) is not a value; a number may stand as a condition (true when
// not 0), as in the old engine.
enum class ValueType { Integer, Text, Null, Condition };

// A fragment of SQLite text and the static type of its value.
struct Translated {
    QByteArray sql;
    ValueType type;
};

// Shares the parameter list by reference: each literal it meets appends to that list, and
// numbering carries on across calls on the same translator.
class ExpressionTranslator {
public:
    // table null: no column can be named (the values of an Insert).
    ExpressionTranslator(const TableDefinition* table, std::vector<SqlValue>& parameters)
        : m_table(table), m_parameters(parameters) {}

    // An expression whose value is stored or compared.
    QByteArray value(const Expression& expression) {
        Translated result = translate(expression);
        // Rejects a comparison used as a value, as in setting a column to A = B.
        if (result.type == ValueType::Condition)
            throw failures::typeMismatch();
        return result.sql;
    }

    // An expression that decides whether a row takes part.
    QByteArray condition(const Expression& expression) {
        Translated result = translate(expression);
        // Only text is refused: integers, NULL and conditions may all decide a row.
        if (result.type == ValueType::Text)
            throw failures::typeMismatch();
        return result.sql;
    }

private:
    Translated translate(const Expression& e) {
        switch (e.kind) {
        case Expression::Kind::Integer:
            // The literal becomes a parameter: the first literal of a statement reads ?1.
            return {parameter(e.integer), ValueType::Integer};
        case Expression::Kind::Text:
            return {parameter(e.text), ValueType::Text};
        case Expression::Kind::Null:
            // NULL is written inline and takes no parameter, so it does not shift the numbers of
            // the literals after it.
            return {"NULL", ValueType::Null};
        case Expression::Kind::Column:
            return column(e.text);
        case Expression::Kind::Negate: {
            const Translated operand = translate(*e.left);
            // Negating NULL stays Null, so -NULL can still meet either type later.
            if (operand.type != ValueType::Integer && operand.type != ValueType::Null)
                throw failures::typeMismatch();
            return {"(-" + operand.sql + ")", operand.type};
        }
        case Expression::Kind::Not:
            return {"(NOT " + condition(*e.left) + ")", ValueType::Condition};
        case Expression::Kind::Like: {
            // The text is translated before the pattern, so its literals get the lower numbers,
            // though the function takes the pattern first.
            const QByteArray text = value(*e.left);
            const QByteArray pattern = value(*e.right);
            const QByteArray match =
                QByteArray(likeFunctionName) + "(" + pattern + ", " + text + ")";
            return {e.negated ? "(NOT " + match + ")" : match, ValueType::Condition};
        }
        case Expression::Kind::IsNull:
            // A condition as operand is rejected by value.
            return {"(" + value(*e.left) + (e.negated ? " IS NOT NULL)" : " IS NULL)"),
                    ValueType::Condition};
        case Expression::Kind::Binary:
            return binary(e);
        }
        // Reached only when kind holds none of the values listed above.
        throw failures::typeMismatch();
    }

    Translated binary(const Expression& e) {
        using Op = Expression::Operator;
        if (e.op == Op::And || e.op == Op::Or) {
            // Both sides must be conditions, so a text operand of And or Or fails.
            const QByteArray left = condition(*e.left);
            const QByteArray right = condition(*e.right);
            return {"(" + left + (e.op == Op::And ? " AND " : " OR ") + right + ")",
                    ValueType::Condition};
        }
        // Left before right: parameters run from left to right through the expression.
        const Translated left = translate(*e.left);
        const Translated right = translate(*e.right);
        if (left.type == ValueType::Condition || right.type == ValueType::Condition)
            throw failures::typeMismatch();
        const bool eitherText = left.type == ValueType::Text || right.type == ValueType::Text;
        const bool eitherInteger =
            left.type == ValueType::Integer || right.type == ValueType::Integer;
        switch (e.op) {
        case Op::Plus:
            // With any text side, plus concatenates: Name + 1 is Text. Unlike Concatenate, a NULL
            // side makes the whole result NULL.
            if (eitherText)
                return {"(" + left.sql + " || " + right.sql + ")", ValueType::Text};
            // Integer when either side is an integer; NULL + NULL stays Null.
            return {"(" + left.sql + " + " + right.sql + ")",
                    eitherInteger ? ValueType::Integer : ValueType::Null};
        case Op::Concatenate:
            // NULL sides count as empty text: NULL & 'x' gives 'x'.
            return {"(coalesce(" + left.sql + ", '') || coalesce(" + right.sql + ", ''))",
                    ValueType::Text};
        default:
            break;
        }
        // Only the comparisons remain here; text against integer is refused, while Null compares
        // with either.
        if (eitherText && eitherInteger)
            throw failures::typeMismatch();
        return {"(" + left.sql + " " + comparison(e.op) + " " + right.sql + ")",
                ValueType::Condition};
    }

    // GreaterOrEqual, and any operator not listed above, reach the default.
    static QByteArray comparison(Expression::Operator op) {
        switch (op) {
        case Expression::Operator::Equal:
            return "=";
        case Expression::Operator::NotEqual:
            return "<>";
        case Expression::Operator::Less:
            return "<";
        case Expression::Operator::Greater:
            return ">";
        case Expression::Operator::LessOrEqual:
            return "<=";
        default:
            return ">=";
        }
    }

    Translated column(const QString& name) {
        // Without a table, as for the values of an Insert, every column name fails as unknown.
        const ColumnDefinition* column = m_table ? m_table->column(name) : nullptr;
        if (!column)
            throw failures::unknownColumn(name);
        // Written with the name as defined, not as typed, so letter case follows the definition.
        return {quotedSqlName(column->name), column->type.kind == ColumnType::Kind::Integer
                                                 ? ValueType::Integer
                                                 : ValueType::Text};
    }

    QByteArray parameter(SqlValue value) {
        m_parameters.push_back(std::move(value));
        // The number is the list's new size: the third literal becomes ?3.
        return "?" + QByteArray::number(qsizetype(m_parameters.size()));
    }

    const TableDefinition* m_table;
    std::vector<SqlValue>& m_parameters;
};

const TableDefinition& findTable(const TableCatalogue& catalogue, const QString& name) {
    const TableDefinition* table = catalogue.find(name);
    if (!table)
        throw failures::unknownTable(name);
    return *table;
}

const ColumnDefinition& findColumn(const TableDefinition& table, const QString& name) {
    const ColumnDefinition* column = table.column(name);
    if (!column)
        throw failures::unknownColumn(name);
    return *column;
}

// The columns named, each once, in the order given.
std::vector<const ColumnDefinition*> distinctColumns(const TableDefinition& table,
                                                     const std::vector<QString>& names) {
    std::vector<const ColumnDefinition*> columns;
    for (const QString& name : names) {
        const ColumnDefinition* column = &findColumn(table, name);
        // Pointers are compared, and column() ignores case, so id and ID resolve to the same
        // definition and count as a repeat.
        if (std::find(columns.begin(), columns.end(), column) != columns.end())
            throw failures::duplicateColumn(name);
        columns.push_back(column);
    }
    return columns;
}

QByteArray whereClause(ExpressionTranslator& translator, const ExpressionPtr& where) {
    // Without a where nothing is translated and the parameter list stays as it was.
    return where ? " WHERE " + translator.condition(*where) : QByteArray();
}

} // namespace

SelectPlan planSelect(const Select& statement, const TableCatalogue& catalogue) {
    const TableDefinition& table = findTable(catalogue, statement.table);
    const QByteArray tableName = quotedSqlName(table.name);
    SelectPlan plan;
    plan.table = table.name;
    std::vector<const ColumnDefinition*> columns;
    // By default every column in definition order; named columns replace them, and a name may
    // repeat.
    for (const ColumnDefinition& column : table.columns)
        columns.push_back(&column);
    if (!statement.columns.empty()) {
        columns.clear();
        for (const QString& name : statement.columns)
            columns.push_back(&findColumn(table, name));
    }
    for (const ColumnDefinition* column : columns)
        plan.columns.push_back({column->name, table.columnRead(*column)});

    // The rowid runs in the direction of the last term, so that an index on
    // that column yields the order without sorting.
    QByteArray orderBy = " ORDER BY ";
    // Terms Name, then Date descending, give ORDER BY Name, Date DESC, then the rowid DESC; the
    // rowid makes the order total.
    bool descending = false;
    for (const OrderTerm& term : statement.order) {
        orderBy += quotedSqlName(findColumn(table, term.column).name) +
                   (term.descending ? " DESC, " : ", ");
        descending = term.descending;
    }
    orderBy += table.rowid + (descending ? " DESC" : "");

    const QByteArray selectRowids = "SELECT " + table.rowid + " FROM " + tableName;
    ExpressionTranslator translator(&table, plan.rows.parameters);
    plan.rows.sql = selectRowids + whereClause(translator, statement.where) + orderBy;
    // An indexed search is tried only for a where with exactly one literal, and only when
    // searchShape yields a shape.
    if (statement.where && plan.rows.parameters.size() == 1) {
        if (auto shape = searchindex::searchShape(*statement.where, table)) {
            // Translated again into a throwaway list, so the literal is ?1 again as in rows.sql,
            // leaving ?2 for the candidate rowids.
            std::vector<SqlValue> sameParameters;
            const QByteArray condition =
                ExpressionTranslator(&table, sameParameters).condition(*statement.where);
            plan.indexedSearch = SelectPlan::IndexedSearch{
                std::move(*shape), selectRowids + " WHERE " + table.rowid + " IN (" +
                                       searchindex::candidateRowids("?2") + ") AND " + condition +
                                       orderBy};
        }
    }
    // A filtered select gets no rowPage.
    plan.yieldsWholeTable = !statement.where;
    plan.pagesFollowRowids = statement.order.empty();
    if (plan.yieldsWholeTable && plan.pagesFollowRowids) {
        // In rowid order a page resumes by range: rowids up to ?1 and above ?2, the last rowid
        // already read, at most ?3 of them, with no OFFSET.
        plan.rowPage = selectRowids + " WHERE " + table.rowid + " <= ?1 AND " + table.rowid +
                       " > ?2" + orderBy + " LIMIT ?3";
    } else if (plan.yieldsWholeTable) {
        // Ordered by columns a page cannot resume by rowid, so it takes ?2 rows after skipping ?3.
        plan.rowPage =
            selectRowids + " WHERE " + table.rowid + " <= ?1" + orderBy + " LIMIT ?2 OFFSET ?3";
    }
    return plan;
}

SqliteStatement translateInsert(const Insert& statement, const TableCatalogue& catalogue) {
    const TableDefinition& table = findTable(catalogue, statement.table);
    std::vector<const ColumnDefinition*> columns;
    if (statement.columns.empty()) {
        for (const ColumnDefinition& column : table.columns)
            columns.push_back(&column);
    } else {
        columns = distinctColumns(table, statement.columns);
    }
    // Each named or implied column needs exactly one value.
    if (columns.size() != statement.values.size())
        throw failures::valueCountMismatch();
    SqliteStatement result;
    ExpressionTranslator translator(nullptr, result.parameters);
    QByteArray names;
    QByteArray values;
    for (size_t i = 0; i < columns.size(); ++i) {
        const QByteArray separator = i == 0 ? "" : ", ";
        names += separator + quotedSqlName(columns[i]->name);
        // Values are translated in column order, so their parameters follow that order.
        values += separator + translator.value(*statement.values[i]);
    }
    result.sql =
        "INSERT INTO " + quotedSqlName(table.name) + " (" + names + ") VALUES (" + values + ")";
    return result;
}

SqliteStatement translateUpdate(const Update& statement, const TableCatalogue& catalogue) {
    const TableDefinition& table = findTable(catalogue, statement.table);
    std::vector<QString> names;
    for (const Assignment& assignment : statement.assignments)
        names.push_back(assignment.column);
    // columns[i] matches assignments[i], since names were gathered in that order.
    const std::vector<const ColumnDefinition*> columns = distinctColumns(table, names);
    SqliteStatement result;
    ExpressionTranslator translator(&table, result.parameters);
    QByteArray sql = "UPDATE " + quotedSqlName(table.name) + " SET ";
    for (size_t i = 0; i < columns.size(); ++i) {
        sql += (i == 0 ? "" : ", ") + quotedSqlName(columns[i]->name) + " = " +
               translator.value(*statement.assignments[i].value);
    }
    // The where is translated after the assignments, so its literals follow theirs: SET A = ?1
    // WHERE B = ?2.
    result.sql = sql + whereClause(translator, statement.where);
    return result;
}

SqliteStatement translateDelete(const Delete& statement, const TableCatalogue& catalogue) {
    const TableDefinition& table = findTable(catalogue, statement.table);
    SqliteStatement result;
    ExpressionTranslator translator(&table, result.parameters);
    // Without a where every row of the table is deleted.
    result.sql =
        "DELETE FROM " + quotedSqlName(table.name) + whereClause(translator, statement.where);
    return result;
}

} // namespace sql
