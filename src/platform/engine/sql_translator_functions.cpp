// The engine SQL translator: the aggregates and the functions of the engine SQL (see
// sql_translator_writer.h).
#include <cassert>

#include "platform/engine/sql_translator_writer.h"
#include "platform/engine/sql_value_codec.h"

namespace lodrix::sql_translation {

// Translates one function call into a Tx: the SQL text together with its type and the flags that
// tell callers how the value is held. Each branch translates its arguments through expr, checks
// their types, then writes either a SQLite function or one of the lx_ functions. An argument of
// Unknown type is let through, since nothing can be checked at this point. The intCells flag
// matters most afterwards: it marks results that are plain SQLite integers, which storedForm and
// orderBy must encode before they stand beside numbers in stored form.
Tx Writer::function(const SqlExpr& e, const Scope& scope) {
    const wstring& f = e.text;
    Tx t;
    if (f == u"COUNT") {
        t.type = SqlType::numeric(10, 0);
        t.intCells = true;
        t.aggregate = true;
        // Must come before the argument is read, as the star form is written without one.
        if (e.star) {
            t.sql = "COUNT(*)";
            return t;
        }
        Tx a = expr(*e.args[0], scope);
        std::string arg = a.sql;
        // Only DISTINCT compares the strings, so only it needs the collation; without it a
        // computed "Ab" and "ab" would count as two.
        if (e.distinct && a.type.kind == SqlTypeKind::String) {
            arg = paren(a) + collationOf(a.type, false);
        }
        t.sql = std::string("COUNT(") + (e.distinct ? "DISTINCT " : "") + arg + ")";
        return t;
    }
    if (f == u"SUM" || f == u"AVG") {
        Tx a = expr(*e.args[0], scope);
        if (a.type.kind != SqlTypeKind::Numeric && a.type.kind != SqlTypeKind::Unknown) {
            semantic(utf8(f) + " of " + kindName(a.type.kind), e.offset);
        }
        if (e.distinct) unsupported(utf8(f) + "(DISTINCT ...)", e.offset);
        t.aggregate = true;
        // An Unknown argument is given scale 0.
        int s = a.type.kind == SqlTypeKind::Numeric ? a.type.scale : 0;
        if (f == u"SUM") {
            t.type = SqlType::numeric(SqlDecimal::max_digits, s);
            t.sql = "lx_sum(" + a.sql + ")";
        } else {
            // A mean needs more decimals than its values: 1 and 2 have scale 0 but average 1.5. A
            // larger scale of the argument is kept.
            t.type = SqlType::numeric(SqlDecimal::max_digits, std::max(s, SqlDecimal::min_quotient_scale));
            t.sql = "lx_avg(" + a.sql + ")";
        }
        return t;
    }
    if (f == u"MIN" || f == u"MAX") {
        Tx a = expr(*e.args[0], scope);
        // The copy carries over the argument's type and intCells, as the result is one of the
        // argument's own values.
        t = a;
        t.aggregate = true;
        // MAX(5) over no rows is NULL, not 5; if the constant stayed, storedForm would write the
        // literal in place of the call.
        t.constant.reset();
        t.atomic = true;
        // Numbers are compared by value in their stored form; strings without regard to case.
        std::string arg = a.sql;
        if (a.constant) {
            t.intCells = false;
            arg = encoded(a);
        }
        // Integer cells skip this, because SQLite already orders them as numbers.
        if (a.type.kind == SqlTypeKind::Numeric && !t.intCells) {
            arg = operand(a) + collationOf(a.type, false);
        } else if (a.type.kind == SqlTypeKind::String) {
            arg = paren(a) + collationOf(a.type, false);
        }
        t.sql = utf8(f) + "(" + arg + ")";
        return t;
    }
    if (f == u"SUBSTRING") {
        Tx s = expr(*e.args[0], scope);
        SqlType num = SqlType::numeric(10, 0);
        Tx from = expr(*e.args[1], scope, &num);
        Tx count = expr(*e.args[2], scope, &num);
        if (s.type.kind != SqlTypeKind::String && s.type.kind != SqlTypeKind::Binary &&
            s.type.kind != SqlTypeKind::Unknown) {
            semantic(std::string("SUBSTRING of ") + kindName(s.type.kind), e.offset);
        }
        t.sql = "substr(" + s.sql + ", " + asInteger(from) + ", " + asInteger(count) + ")";
        t.type = s.type;
        // A constant count sets the length of the result type: SUBSTRING(s, 1, 3) gets 3, and a
        // negative count gets 0. A computed count leaves the source's length.
        if (count.constant && count.constant->fitsInt64()) {
            t.type.length = int(std::max<int64_t>(0, count.constant->toInt64()));
        }
        if (s.type.kind == SqlTypeKind::Binary) t.type.varying = false;
        return t;
    }
    if (f == u"DATEPART") {
        static constexpr const char16_t* kParts[] = {u"YEAR", u"QUARTER", u"MONTH", u"DAYOFYEAR", u"DAY",
                                                     u"WEEK", u"WEEKDAY", u"HOUR",  u"MINUTE",    u"SECOND"};
        const wstring& part = e.args[0]->text;
        bool ok = false;
        // The match is exact, so the part must arrive in upper case. It also means that only these
        // words reach the quoted literal below, which is why the text is not escaped.
        for (auto p : kParts) ok = ok || part == p;
        if (!ok) unsupported("DATEPART(" + utf8(part) + ", ...)", e.args[0]->offset);
        Tx d = dateArg(*e.args[1], scope);
        t.sql = "lx_datepart('" + utf8(part) + "', " + d.sql + ")";
        t.type = SqlType::numeric(10, 0);
        t.intCells = true;
        return t;
    }
    if (f == u"DATEADD") {
        // Shorter than the DATEPART list: DAYOFYEAR and WEEKDAY can be read from a date but not
        // added to one.
        static constexpr const char16_t* kParts[] = {u"YEAR", u"QUARTER", u"MONTH",  u"WEEK",
                                                     u"DAY",  u"HOUR",    u"MINUTE", u"SECOND"};
        const wstring& part = e.args[0]->text;
        bool ok = false;
        for (auto p : kParts) ok = ok || part == p;
        if (!ok) unsupported("DATEADD(" + utf8(part) + ", ...)", e.args[0]->offset);
        SqlType num = SqlType::numeric(10, 0);
        Tx n = expr(*e.args[1], scope, &num);
        Tx d = dateArg(*e.args[2], scope);
        // The part, the amount and the date keep the order in which they were written.
        t.sql = "lx_dateadd('" + utf8(part) + "', " + asInteger(n) + ", " + d.sql + ")";
        t.type = SqlType::of(SqlTypeKind::DateTime);
        return t;
    }
    if (f == u"FLOOR") {
        Tx a = expr(*e.args[0], scope);
        if (a.type.kind != SqlTypeKind::Numeric && a.type.kind != SqlTypeKind::Unknown) {
            semantic(std::string("FLOOR of ") + kindName(a.type.kind), e.offset);
        }
        // Integer cells have no fraction, so the argument is returned as it is, with its own type
        // and flags.
        if (a.intCells) return a;
        t.sql = "lx_floor(" + a.sql + ")";
        t.type = SqlType::numeric(SqlDecimal::max_digits, 0);
        return t;
    }
    // Has to throw, as there is no value to return for a name that no branch took.
    unsupported("function " + utf8(f), e.offset);
}

// Shared by DATEPART and DATEADD. DateTime is passed to expr as the wanted type, and the type that
// comes back is still checked, since an expression may have one of its own.
Tx Writer::dateArg(const SqlExpr& e, const Scope& scope) {
    SqlType date = SqlType::of(SqlTypeKind::DateTime);
    Tx d = expr(e, scope, &date);
    if (d.type.kind != SqlTypeKind::DateTime && d.type.kind != SqlTypeKind::Unknown) {
        semantic(std::string("a date is expected, not ") + kindName(d.type.kind), e.offset);
    }
    return d;
}

}  // namespace lodrix::sql_translation
