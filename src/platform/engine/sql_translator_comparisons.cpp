// The engine SQL translator: comparisons under the engine's collations, IN and LIKE (see
// sql_translator_writer.h).
#include <cassert>

#include "platform/engine/sql_translator_writer.h"
#include "platform/engine/sql_value_codec.h"

namespace lodrix::sql_translation {

Tx Writer::comparison(const SqlExpr& e, const Scope& scope) {
    auto [a, b] = operands(*e.args[0], *e.args[1], scope, nullptr);
    Tx t;
    t.type = SqlType::of(SqlTypeKind::Logical);
    t.atomic = false;
    std::string op = " " + utf8(e.text) + " ";
    std::string l, r;
    compareForms(a, b, l, r, e.offset);
    // Stored numbers (columns, results of the exact functions, literals) are canonical texts,
    // one text per value, so their equality is that of their bytes: SQLite then compares them
    // itself (a scan, a join's automatic index) instead of calling the numeric collation for
    // every row. Where a side is a column that an index holds, the collation stays, so that
    // the index (built in that collation) still serves the comparison.
    if ((e.text == u"=" || e.text == u"<>") && a.type.kind == SqlTypeKind::Numeric &&
        b.type.kind == SqlTypeKind::Numeric && (a.constant || !a.intCells) && (b.constant || !b.intCells) &&
        !a.indexed && !b.indexed && !(a.constant && b.constant)) {
        r = operand(b) + " COLLATE BINARY";
    }
    t.sql = l + op + r;
    return t;
}

// The two sides of a comparison in forms SQLite compares as the engine does.
void Writer::compareForms(const Tx& a, const Tx& b, std::string& l, std::string& r, size_t offset) {
    SqlTypeKind ka = a.type.kind, kb = b.type.kind;
    if (ka != SqlTypeKind::Unknown && kb != SqlTypeKind::Unknown && ka != kb &&
        !((ka == SqlTypeKind::Binary && kb == SqlTypeKind::RowVersion) ||
          (kb == SqlTypeKind::Binary && ka == SqlTypeKind::RowVersion))) {
        semantic(std::string("comparison of ") + kindName(ka) + " with " + kindName(kb), offset);
    }
    if (ka == SqlTypeKind::Numeric || kb == SqlTypeKind::Numeric) {
        bool ints = (plainInteger(a) || ka == SqlTypeKind::Unknown) &&
                    (plainInteger(b) || kb == SqlTypeKind::Unknown) && (a.intCells || b.intCells) &&
                    !(a.constant && b.constant);
        if (ints && ka != SqlTypeKind::Unknown && kb != SqlTypeKind::Unknown) {
            l = plainInteger(a) && !a.intCells ? asInteger(a) : paren(a);
            r = plainInteger(b) && !b.intCells ? asInteger(b) : paren(b);
            if (a.constant) l = asInteger(a);
            if (b.constant) r = asInteger(b);
            return;
        }
        l = operand(a);
        r = operand(b) + collationOf(SqlType::numeric(38, 0), false);
        return;
    }
    l = paren(a);
    r = paren(b);
    // A fixed-length column holds its values padded with blanks: a literal compared with it
    // is padded the same way, so that "=" and the order work on equal terms.
    if (a.text && kb == SqlTypeKind::String && !b.type.varying) l = padded(*a.text, b.type);
    if (b.text && ka == SqlTypeKind::String && !a.type.varying) r = padded(*b.text, a.type);
    if (ka == SqlTypeKind::String || kb == SqlTypeKind::String) {
        SqlType text = SqlType::string(0, true, a.type.nocase || b.type.nocase);
        r += collationOf(text, false);
    }
}

std::string Writer::padded(const wstring& text, const SqlType& fixed) {
    if (fixed.length <= 0 || int(text.size()) >= fixed.length) return stringLiteral(text);
    return stringLiteral(text + wstring(size_t(fixed.length) - text.size(), u' '));
}

// A GROUP BY term whose values are equal exactly when the engine's comparison finds them
// equal, and which sorts bytewise: grouping a million rows then calls no collation. Stored
// numbers are canonical texts (one text per value); strings group by their case fold.
std::string Writer::groupKey(const Tx& g) {
    if (g.type.kind == SqlTypeKind::Numeric && !g.intCells) return paren(g) + " COLLATE BINARY";
    if (g.type.kind == SqlTypeKind::String) return "lx_group_key(" + g.sql + ")";
    return g.sql;
}

// A NUMERIC operand in its stored form, ready to take a COLLATE.
std::string Writer::operand(const Tx& t) {
    if (t.constant || t.intCells) return encoded(t);
    return paren(t);
}

Tx Writer::in(const SqlExpr& e, const Scope& scope) {
    Tx a = expr(*e.args[0], scope);
    Tx t;
    t.type = SqlType::of(SqlTypeKind::Logical);
    t.atomic = false;
    bool numeric = a.type.kind == SqlTypeKind::Numeric;
    std::string left = numeric ? operand(a) : paren(a);
    std::string collation = collationOf(a.type, false);
    if (!collation.empty()) left = "(" + left + collation + ")";
    std::string list;
    if (e.subquery) {
        SelectOut sub = select(*e.subquery, &scope);
        if (sub.columns.size() != 1) semantic("IN (SELECT ...) must select one column", e.offset);
        if (numeric && sub.columns[0].integerCells) {
            list = "SELECT lx_num(" + quote(sub.columns[0].name) + ") FROM (" + sub.sql + ")";
        } else {
            list = sub.sql;
        }
    } else {
        for (size_t i = 1; i < e.args.size(); ++i) {
            Tx v = expr(*e.args[i], scope, &a.type);
            if (!list.empty()) list += ", ";
            std::string l, r;
            compareForms(a, v, l, r, e.args[i]->offset);
            if (numeric) {
                list += encoded(v);
            } else if (v.text && a.type.kind == SqlTypeKind::String && !a.type.varying) {
                list += padded(*v.text, a.type);
            } else {
                list += paren(v);
            }
        }
    }
    t.sql = left + (e.negated ? " NOT IN (" : " IN (") + list + ")";
    return t;
}

Tx Writer::like(const SqlExpr& e, const Scope& scope) {
    Tx a = expr(*e.args[0], scope);
    SqlType text = SqlType::string(0, true, false);
    Tx p = expr(*e.args[1], scope, &text);
    if (a.type.kind != SqlTypeKind::String && a.type.kind != SqlTypeKind::Unknown) {
        semantic(std::string("LIKE on ") + kindName(a.type.kind), e.offset);
    }
    std::string esc = "NULL";
    if (e.args.size() == 3) esc = expr(*e.args[2], scope, &text).sql;
    Tx t;
    t.type = SqlType::of(SqlTypeKind::Logical);
    t.sql = std::string(e.negated ? "NOT " : "") + "lx_like(" + a.sql + ", " + p.sql + ", " + esc + ", " +
            (a.type.nocase ? "1" : "0") + ")";
    t.atomic = !e.negated;
    return t;
}

}  // namespace lodrix::sql_translation
