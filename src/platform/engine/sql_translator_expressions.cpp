// The engine SQL translator: expressions and conditions, AND and OR chains, unary minus and CASE
// (see sql_translator_writer.h).
#include <cassert>

#include "platform/engine/sql_translator_writer.h"
#include "platform/engine/sql_value_codec.h"

namespace lodrix::sql_translation {

// Brackets go on only where the text has an operator at its top level: "a IS NULL" becomes "(a IS
// NULL)", while a function call stays bare.
std::string paren(const Tx& t) { return t.atomic ? t.sql : "(" + t.sql + ")"; }

// Joins the half-open range [from, to), so an empty range gives an empty string. The caller picks
// the range, which lets one list be cut into groups without copying it.
std::string joined_terms(const std::vector<std::string>& terms, size_t from, size_t to, std::string_view separator) {
    std::string out;
    for (size_t i = from; i < to; ++i) {
        if (i != from) out += separator;
        out += terms[i];
    }
    return out;
}

// A chain of an associative operator (AND, OR, ||): its terms joined flat, in bracketed groups of
// at most chain_group terms when there are more (with groups of two, a OR b OR c OR d would be
// written (a OR b) OR (c OR d)).
std::string joined_chain(std::vector<std::string> terms, std::string_view separator) {
    // Each pass replaces the terms by their groups, in order, until one group's worth is left, so
    // nesting grows with the number of passes and not with the number of terms. With groups of
    // two, five terms become (a OR b), (c OR d), e, then ((a OR b) OR (c OR d)), e, which are
    // joined last.
    while (terms.size() > chain_group) {
        std::vector<std::string> groups;
        for (size_t i = 0; i < terms.size(); i += chain_group) {
            const size_t end = std::min(terms.size(), i + chain_group);
            groups.push_back(end - i == 1 ? std::move(terms[i]) : "(" + joined_terms(terms, i, end, separator) + ")");
        }
        terms = std::move(groups);
    }
    return joined_terms(terms, 0, terms.size(), separator);
}

// The hint is the type the surrounding expression asks for. It reaches literals, parameters,
// operators, CASE and CAST; the other kinds find their type from their own operands and ignore it.
Tx Writer::expr(const SqlExpr& e, const Scope& scope, const SqlType* hint) {
    const Level level(*this);
    switch (e.kind) {
        case SqlExprKind::Column: return column(e, scope);
        case SqlExprKind::Number:
        case SqlExprKind::String:
        case SqlExprKind::Binary:
        case SqlExprKind::Timestamp:
        case SqlExprKind::Null:
        case SqlExprKind::True:
        case SqlExprKind::False:
        case SqlExprKind::Parameter: return literal(e, hint);
        case SqlExprKind::Negate: return negate(e, scope);
        case SqlExprKind::Not: {
            Tx a = condition(*e.args[0], scope);
            Tx t;
            // NOT binds tighter than AND and OR, so a compound operand needs its brackets: without
            // them NOT (a AND b) would negate a alone.
            t.sql = "NOT " + paren(a);
            t.type = SqlType::of(SqlTypeKind::Logical);
            t.atomic = false;
            return t;
        }
        case SqlExprKind::Binary2: return binary(e, scope, hint);
        case SqlExprKind::Function: return function(e, scope);
        case SqlExprKind::Case: return caseExpr(e, scope, hint);
        case SqlExprKind::Cast: return cast(e, scope, hint);
        case SqlExprKind::In: return in(e, scope);
        case SqlExprKind::IsNull: {
            Tx a = expr(*e.args[0], scope);
            Tx t;
            t.sql = paren(a) + (e.negated ? " IS NOT NULL" : " IS NULL");
            t.type = SqlType::of(SqlTypeKind::Logical);
            t.atomic = false;
            return t;
        }
        case SqlExprKind::Like: return like(e, scope);
        case SqlExprKind::Exists: {
            // The current scope goes along as the outer one, so that the subquery can refer to
            // columns of the query around it.
            SelectOut sub = select(*e.subquery, &scope);
            Tx t;
            t.sql = "EXISTS (" + sub.sql + ")";
            t.type = SqlType::of(SqlTypeKind::Logical);
            return t;
        }
        case SqlExprKind::Subquery: {
            SelectOut sub = select(*e.subquery, &scope);
            if (sub.columns.size() != 1) {
                semantic("a subquery used as a value must select one column", e.offset);
            }
            Tx t;
            t.sql = "(" + sub.sql + ")";
            t.type = sub.columns[0].type;
            // Passed on so that a comparison or CASE around the subquery knows that its cells are
            // plain integers and encodes them before they meet encoded numbers.
            t.intCells = sub.columns[0].integerCells;
            return t;
        }
        case SqlExprKind::Identity:
            semantic("IDENTITY is allowed only in the select list of SELECT ... INTO", e.offset);
    }
    assert(false);
    return {};
}

// A value used as a condition: LOGICAL values are compared with 0.
Tx Writer::condition(const SqlExpr& e, const Scope& scope) {
    Tx t = expr(e, scope);
    // An Unknown type passes too, since an untyped value gives nothing to check.
    if (t.type.kind != SqlTypeKind::Logical && t.type.kind != SqlTypeKind::Unknown) {
        semantic(std::string("a condition is expected, not ") + kindName(t.type.kind), e.offset);
    }
    return t;
}

// Translates a pair of operands so that a literal side takes the type of the other side.
std::pair<Tx, Tx> Writer::operands(const SqlExpr& a, const SqlExpr& b, const Scope& scope, const SqlType* hint) {
    // For 5 = price the column is translated first and the 5 then takes its type. The pair still
    // comes back in source order, which subtraction and division depend on.
    if (isLiteral(a) && !isLiteral(b)) {
        Tx tb = expr(b, scope, hint);
        Tx ta = expr(a, scope, &tb.type);
        return {ta, tb};
    }
    Tx ta = expr(a, scope, hint);
    Tx tb = expr(b, scope, ta.type.kind == SqlTypeKind::Unknown ? hint : &ta.type);
    // Reached only when both sides are literals, as a literal beside anything else was handled
    // above. The left one is translated again, now with the type found on the right.
    if (ta.type.kind == SqlTypeKind::Unknown && tb.type.kind != SqlTypeKind::Unknown && isLiteral(a)) {
        ta = expr(a, scope, &tb.type);
    }
    return {ta, tb};
}

Tx Writer::negate(const SqlExpr& e, const Scope& scope) {
    Tx a = expr(*e.args[0], scope);
    Tx t;
    t.type = a.type;
    // A constant stays a constant under the minus, so arithmetic and casts around it can still be
    // folded.
    if (a.constant) {
        t.constant = -*a.constant;
        t.intCells = plainInteger(t);
        t.sql = t.intCells ? std::to_string(t.constant->toInt64()) : numeric_sql_literal(*t.constant);
        // A leading minus must be bracketed next to another operator, as SQL reads "--" as the
        // start of a comment.
        if (t.intCells && t.constant->isNegative()) t.atomic = false;
        return t;
    }
    if (a.type.kind != SqlTypeKind::Numeric && a.type.kind != SqlTypeKind::Unknown) {
        semantic(std::string("unary minus of ") + kindName(a.type.kind), e.offset);
    }
    // An untyped operand becomes NUMERIC(38, 0), so the result of a minus always has a type.
    t.type = a.type.kind == SqlTypeKind::Unknown ? SqlType::numeric(38, 0) : a.type;
    t.sql = "lx_neg(" + a.sql + ")";
    return t;
}

Tx Writer::binary(const SqlExpr& e, const Scope& scope, const SqlType* hint) {
    const wstring& op = e.text;
    if (op == u"AND" || op == u"OR") {
        // A AND B AND C: one flat chain (AND and OR are associative, so its groups may be
        // bracketed as SQLite's limits ask).
        const auto nodes =
            leftChain(e, [&](const SqlExpr& x) { return x.kind == SqlExprKind::Binary2 && x.text == op; });
        // The nodes run from the innermost outwards. For a AND b AND c the innermost gives a as
        // its left side, then each node adds its right side: b, c. An OR inside an AND chain is
        // one term and keeps its brackets.
        std::vector<std::string> terms{paren(condition(*nodes.front()->args[0], scope))};
        for (const SqlExpr* node : nodes) terms.push_back(paren(condition(*node->args[1], scope)));
        Tx t;
        t.sql = joined_chain(terms, " " + utf8(op) + " ");
        t.type = SqlType::of(SqlTypeKind::Logical);
        t.atomic = false;
        return t;
    }
    if (isArithmetic(e)) return arithmetic(e, scope, hint);
    return comparison(e, scope);
}

Tx Writer::caseExpr(const SqlExpr& e, const Scope& scope, const SqlType* hint) {
    size_t i = 0;
    std::string out = "CASE";
    std::optional<Tx> operand;
    if (e.hasOperand) {
        operand = expr(*e.args[0], scope);
        out += " " + paren(*operand);
        i = 1;
    }
    // The arguments are the optional operand, the WHEN/THEN pairs and the optional ELSE. For CASE
    // x WHEN 1 THEN a ELSE b there are four: i is 1, end is 3, and the values are arguments 2 and
    // 3.
    size_t end = e.args.size() - (e.hasElse ? 1 : 0);
    // The result type: the first typed THEN/ELSE value (or the caller's hint).
    SqlType type = hint ? *hint : SqlType();
    std::vector<const SqlExpr*> values;
    for (size_t k = i + 1; k < end; k += 2) values.push_back(e.args[k].get());
    if (e.hasElse) values.push_back(e.args.back().get());
    bool allInt = true;
    // Literals are passed over at first, so that in CASE WHEN c THEN 0 ELSE price END the column
    // decides the type and not the 0. Only if this finds nothing does the next loop let literals
    // decide.
    for (const SqlExpr* v : values) {
        if (type.kind != SqlTypeKind::Unknown) break;
        if (!isLiteral(*v)) type = expr(*v, scope).type;
    }
    if (type.kind == SqlTypeKind::Unknown) {
        for (const SqlExpr* v : values) {
            Tx tv = expr(*v, scope);
            if (tv.type.kind != SqlTypeKind::Unknown) {
                type = tv.type;
                break;
            }
        }
    }
    // The values are translated again, now with the common type as their hint; the passes above
    // served only to find it.
    std::vector<Tx> vs;
    for (const SqlExpr* v : values) {
        vs.push_back(expr(*v, scope, &type));
        // A NULL fits either form of number, so it does not stop the result from being plain
        // integers.
        if (!vs.back().nullLiteral && !plainInteger(vs.back())) allInt = false;
    }
    bool numeric = type.kind == SqlTypeKind::Numeric;
    // All branches must yield numbers in one form. THEN 1 ELSE 2 gives plain integers; THEN 1 ELSE
    // 2.5 encodes both, because a column mixing the two forms could not be marked correctly by
    // intCells.
    auto valueSql = [&](const Tx& v) {
        if (!numeric) return v.sql;
        return allInt ? (v.constant ? asInteger(v) : v.sql) : encoded(v);
    };
    size_t vi = 0;
    for (size_t k = i; k + 1 < end; k += 2) {
        if (operand) {
            Tx w = expr(*e.args[k], scope, &operand->type);
            std::string l, r;
            // This also checks the types, so a WHEN value that clashes with the operand raises a
            // semantic error at its own offset.
            compareForms(*operand, w, l, r, e.args[k]->offset);
            out += " WHEN " + r;
        } else {
            out += " WHEN " + condition(*e.args[k], scope).sql;
        }
        out += " THEN " + valueSql(vs[vi++]);
    }
    // vi has passed one value for each THEN, so it now stands at the ELSE value, which was added
    // last.
    if (e.hasElse) out += " ELSE " + valueSql(vs[vi++]);
    out += " END";
    Tx t;
    t.sql = out;
    t.type = type;
    t.intCells = numeric && allInt;
    return t;
}

}  // namespace lodrix::sql_translation
