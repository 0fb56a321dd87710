// The engine SQL translator: SELECT cores, UNION, ORDER BY and SELECT ... INTO (see
// sql_translator_writer.h).
#include <algorithm>
#include <cassert>
#include <string_view>

#include "platform/engine/sql_translator_writer.h"
#include "platform/engine/sql_value_codec.h"

namespace lodrix::sql_translation {

std::string Writer::storedForm(const Tx& v, const SqlResultColumn* target) {
    if (target && target->type.kind == SqlTypeKind::Numeric && !target->integerCells &&
        v.type.kind != SqlTypeKind::Unknown) {
        // Values are rounded to the column's scale and checked against its precision.
        if (v.constant) {
            try {
                return numeric_sql_literal(v.constant->fitted(target->type.length, target->type.scale));
            } catch (const SqlDecimalError& err) {
                throw SqlError(SqlError::Kind::Semantic, utf8(err.text()));
            }
        }
        return "lx_cast_numeric(" + v.sql + ", " + std::to_string(target->type.length) + ", " +
               std::to_string(target->type.scale) + ")";
    }
    if (target && !v.nullLiteral && target->type.length > 0 &&
        (target->type.kind == SqlTypeKind::String || target->type.kind == SqlTypeKind::Binary)) {
        // Longer values are refused, never cut; fixed lengths are padded as the engine pads.
        const char* fn = target->type.kind == SqlTypeKind::String ? "lx_fit_string(" : "lx_fit_binary(";
        return fn + v.sql + ", " + std::to_string(target->type.length) + ", " + (target->type.varying ? "0" : "1") +
               ")";
    }
    if (v.type.kind == SqlTypeKind::Numeric && (v.intCells || v.constant)) {
        return encoded(v);
    }
    return v.sql;
}

// Whether an expression holds an aggregate of its own query (not one of a subquery).
bool Writer::hasAggregate(const SqlExpr& top) {
    return !walkNodes(top, [](const SqlExpr& e) {
        const bool aggregate =
            e.kind == SqlExprKind::Function &&
            (e.text == u"SUM" || e.text == u"AVG" || e.text == u"MIN" || e.text == u"MAX" || e.text == u"COUNT");
        return aggregate ? Walk::Stop : Walk::Into;
    });
}

bool Writer::selectsAggregate(const SqlSelectCore& c) {
    for (const auto& item : c.items) {
        if (item.expr && hasAggregate(*item.expr)) return true;
    }
    return false;
}

namespace {

// Whether SQLite reads a GROUP BY or ORDER BY term as a result column's number: an integer literal,
// with a sign or brackets around it.
bool read_as_column_number(std::string_view term) {
    while (term.size() >= 2 && term.front() == '(' && term.back() == ')') term = term.substr(1, term.size() - 2);
    if (!term.empty() && (term.front() == '-' || term.front() == '+')) term.remove_prefix(1);
    return !term.empty() && std::all_of(term.begin(), term.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// A GROUP BY or ORDER BY term as SQLite is to read it. One written exactly as a result column is
// written as that column's number: SQLite reads a number there as a copy of the column's
// expression (a COLLATE after the number stays on it), the same expression the term would have
// been matched with; a term written out is compared with every result column to find that match,
// so that as many terms as columns cost the square of their number in SQLite's compile. A
// constant that the engine writes as an integer (a LOGICAL, a date, a whole number) and no result
// column repeats is a cast, not a column's number, so that it groups and orders as the constant.
Tx Writer::groupOrOrderTerm(Tx t, const CoreOut& core) {
    const auto same = core.ordinals.find(t.sql);
    if (same != core.ordinals.end()) {
        t.sql = std::to_string(same->second);
        t.atomic = true;
    } else if (read_as_column_number(t.sql)) {
        t.sql = "CAST(" + t.sql + " AS INTEGER)";
        t.atomic = true;
    }
    return t;
}

Writer::CoreOut Writer::core(const SqlSelectCore& c, const Scope* parent, const Targets& targets, bool ordered) {
    CoreOut out;
    out.scope.parent = parent;
    std::string from = fromList(c.from, out.scope);
    std::string items;
    size_t position = 0;
    const bool numbered = !c.groupBy.empty() || ordered;
    for (const auto& item : c.items) {
        if (!item.expr) {
            bool any = false;
            for (const auto& s : out.scope.sources) {
                if (!item.starQualifier.empty() && !sql_names_equal(s.alias, item.starQualifier)) {
                    continue;
                }
                any = true;
                for (const auto& col : s.columns) {
                    if (!items.empty()) items += ", ";
                    std::string value = quote(s.alias) + "." + quote(col.name);
                    if (numbered) out.ordinals.emplace(value, position + 1);
                    items += value;
                    out.columns.push_back(col);
                    out.identity.push_back(false);
                    ++position;
                }
            }
            if (!any) semantic("no source " + utf8(item.starQualifier) + " for *", 0);
            continue;
        }
        if (!items.empty()) items += ", ";
        SqlResultColumn col;
        col.name = item.alias;
        if (col.name.empty() && item.expr->kind == SqlExprKind::Column) col.name = item.expr->text;
        if (item.expr->kind == SqlExprKind::Identity) {
            if (!targets.into) {
                semantic("IDENTITY is allowed only in the select list of SELECT ... INTO", item.expr->offset);
            }
            items += "NULL";
            col.type = SqlType::numeric(10, 0);
            col.integerCells = true;
            out.identity.push_back(true);
        } else {
            const SqlResultColumn* target =
                targets.columns && position < targets.columns->size() ? &(*targets.columns)[position] : nullptr;
            Tx v = expr(*item.expr, out.scope, target ? &target->type : nullptr);
            col.type = v.type;
            col.integerCells = v.intCells;
            col.indexed = v.indexed;
            std::string value;
            if (target || targets.into || targets.encodeNumbers) {
                value = storedForm(v, target);
                if (target) {
                    col.integerCells = target->integerCells;
                } else if (v.type.kind == SqlTypeKind::Numeric) {
                    col.integerCells = false;
                }
            } else {
                value = std::move(v.sql);
            }
            // DISTINCT and UNION compare rows under the collation of each column: a column
            // brings its own, a string computed from one (SUBSTRING, CASE, "+") must be given
            // the engine's, or "Ab" and "ab" would count as two rows.
            if ((c.distinct || targets.comparedRows) && v.type.kind == SqlTypeKind::String &&
                item.expr->kind != SqlExprKind::Column && !v.text) {
                value = "(" + value + ")" + collationOf(v.type, false);
            }
            if (numbered) out.ordinals.emplace(value, position + 1);
            items += value;
            out.identity.push_back(false);
        }
        // Every named column leaves under its name, so that a derived table can be read by it.
        if (!col.name.empty()) items += " AS " + quote(col.name);
        out.columns.push_back(col);
        ++position;
    }
    // Made at its length: a long select list is then held once more, not up to twice.
    std::string s;
    s.reserve(items.size() + from.size() + 32);
    s = "SELECT ";
    if (c.distinct) s += "DISTINCT ";
    s += items;
    std::string().swap(items);
    if (c.having && c.groupBy.empty() && !selectsAggregate(c)) {
        // HAVING without GROUP BY under a select list without aggregates (as EXISTS writes
        // it: SELECT 1 … HAVING SUM(…) > 0): the whole FROM is one group, and the list is
        // selected once when the condition holds. SQLite takes HAVING only in an aggregate
        // query, so the condition is computed by one (which always gives one row).
        std::string inner = "SELECT " + condition(*c.having, out.scope).sql + " AS \"_h\"";
        if (!from.empty()) inner += " FROM " + from;
        if (c.where) inner += " WHERE " + condition(*c.where, out.scope).sql;
        out.head = s + " FROM (" + inner + ") WHERE \"_h\"";
        return out;
    }
    if (!from.empty()) s += " FROM " + from;
    if (c.where) s += " WHERE " + condition(*c.where, out.scope).sql;
    if (!c.groupBy.empty()) {
        // Groups do not depend on the order of their terms: the ones that compare fastest
        // (numbers, dates, binaries) go first, so that sorting the rows into groups seldom
        // reaches the case-folded string keys.
        std::vector<std::string> fast, strings;
        for (const auto& term : c.groupBy) {
            Tx g = expr(*term, out.scope);
            // A string's key is a call on it, which a column's number cannot stand in.
            if (g.type.kind == SqlTypeKind::String) {
                strings.push_back(groupKey(g));
                continue;
            }
            fast.push_back(groupKey(groupOrOrderTerm(std::move(g), out)));
        }
        fast.insert(fast.end(), strings.begin(), strings.end());
        s += " GROUP BY ";
        for (size_t i = 0; i < fast.size(); ++i) {
            if (i) s += ", ";
            s += fast[i];
        }
    }
    if (c.having) s += " HAVING " + condition(*c.having, out.scope).sql;
    out.head = std::move(s);
    return out;
}

std::string Writer::orderBy(const SqlSelect& sel, const CoreOut& first, bool compound) {
    if (sel.orderBy.empty()) return {};
    std::string out = " ORDER BY ";
    for (size_t i = 0; i < sel.orderBy.size(); ++i) {
        const SqlExpr& e = *sel.orderBy[i].expr;
        if (i) out += ", ";
        std::string term;
        SqlType type;
        bool ints = false;
        const SqlResultColumn* named = nullptr;
        if (e.kind == SqlExprKind::Column && e.qualifier.empty()) {
            for (const auto& c : first.columns) {
                if (!c.name.empty() && sql_names_equal(c.name, e.text)) {
                    named = &c;
                    break;
                }
            }
        }
        if (named) {
            term = quote(named->name);
            type = named->type;
            ints = named->integerCells;
        } else if (compound && e.kind == SqlExprKind::Column) {
            // A compound SELECT orders by its result columns: a qualified name names one.
            for (const auto& c : first.columns) {
                if (sql_names_equal(c.name, e.text)) named = &c;
            }
            if (!named) {
                semantic("ORDER BY of a UNION must name a result column: " + utf8(e.text), e.offset);
            }
            term = quote(named->name);
            type = named->type;
            ints = named->integerCells;
        } else if (compound) {
            unsupported("ORDER BY expression in a UNION", e.offset);
        } else {
            Tx t = expr(e, first.scope);
            // A constant or integer number is ordered by its encoded form, a call on it.
            const bool encoded = t.type.kind == SqlTypeKind::Numeric && (t.constant || t.intCells);
            if (!encoded) t = groupOrOrderTerm(std::move(t), first);
            term = t.type.kind == SqlTypeKind::Numeric ? operand(t) : paren(t);
            type = t.type;
            ints = t.intCells;
        }
        term += collationOf(type, ints);
        out += term;
        if (sel.orderBy[i].descending) out += " DESC";
    }
    return out;
}

bool Writer::mixedNumberForms(const std::vector<CoreOut>& parts) {
    for (size_t k = 0; k < parts[0].columns.size(); ++k) {
        for (size_t i = 1; i < parts.size(); ++i) {
            if (k < parts[i].columns.size() && parts[i].columns[k].integerCells != parts[0].columns[k].integerCells) {
                return true;
            }
        }
    }
    return false;
}

SelectOut Writer::select(const SqlSelect& sel, const Scope* parent) { return select(sel, parent, Targets()); }

SelectOut Writer::select(const SqlSelect& sel, const Scope* parent, const Targets& targets) {
    const Level level(*this);
    SelectOut out;
    bool compound = sel.parts.size() > 1;
    Targets partTargets = targets;
    for (bool all : sel.unionAll) partTargets.comparedRows = partTargets.comparedRows || !all;
    std::vector<CoreOut> parts;
    for (size_t i = 0; i < sel.parts.size(); ++i) {
        if (i > 0 && !sel.parts[i].into.empty()) {
            semantic("INTO is allowed only in the first part of a UNION", 0);
        }
        if (!compound) summedFirst_ = summedFirstOf(sel.parts[i], sel.orderBy);
        parts.push_back(core(sel.parts[i], parent, partTargets, !compound && !sel.orderBy.empty()));
        summedFirst_ = {};
        if (i > 0 && parts[i].columns.size() != parts[0].columns.size()) {
            semantic("the parts of a UNION select different numbers of columns", 0);
        }
    }
    if (compound && !targets.into && !targets.columns && !targets.encodeNumbers && mixedNumberForms(parts)) {
        // One column of a UNION must hold one form of number in every part.
        Targets encode = targets;
        encode.encodeNumbers = true;
        return select(sel, parent, encode);
    }
    out.columns = parts[0].columns;
    for (size_t i = 1; i < parts.size(); ++i) {
        for (size_t k = 0; k < out.columns.size(); ++k) {
            auto& c = out.columns[k];
            const auto& o = parts[i].columns[k];
            if (c.type.kind == SqlTypeKind::Unknown) c.type = o.type;
            // Numbers of one column must share a form across the parts.
            if (c.integerCells != o.integerCells) c.integerCells = false;
        }
    }
    if (!compound) {
        out.sql = parts[0].head + orderBy(sel, parts[0], false);
        if (sel.parts[0].top) out.sql += " LIMIT " + std::to_string(*sel.parts[0].top);
        return out;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out.sql += sel.unionAll[i - 1] ? " UNION ALL " : " UNION ";
        std::string head = parts[i].head;
        if (sel.parts[i].top) {
            head = "SELECT * FROM (" + head + " LIMIT " + std::to_string(*sel.parts[i].top) + ")";
        }
        out.sql += head;
    }
    out.sql += orderBy(sel, parts[0], true);
    return out;
}

void Writer::selectStatement(const SqlSelect& sel, SqlTranslation& out) {
    const wstring& into = sel.parts[0].into;
    if (into.empty()) {
        SelectOut s = select(sel, nullptr);
        out.kind = SqlTranslation::Kind::Query;
        out.sql = std::move(s.sql);
        out.columns = std::move(s.columns);
        out.tables = tables_;
        return;
    }
    if (!is_temp_table_name(into)) {
        unsupported("SELECT ... INTO a permanent table " + utf8(into), 0);
    }
    // The new table's rows come from the statement without INTO; numbers leave in their
    // stored form, and an IDENTITY column is numbered once the rows are in.
    Targets targets;
    targets.into = true;
    SelectOut s = select(sel, nullptr, targets);
    out.kind = SqlTranslation::Kind::SelectInto;
    out.intoTable = into;
    const auto& items = sel.parts[0].items;
    for (size_t k = 0; k < s.columns.size(); ++k) {
        auto& c = s.columns[k];
        if (c.name.empty()) c.name = u"NoName";
        for (size_t j = 0; j < k; ++j) {
            if (sql_names_equal(s.columns[j].name, c.name)) {
                semantic("the column name " + utf8(c.name) + " is used twice in SELECT ... INTO", 0);
            }
        }
        if (k < items.size() && items[k].expr && items[k].expr->kind == SqlExprKind::Identity) {
            out.identityColumn = int(k) + 1;
            c.integerCells = false;
        }
    }
    out.sql = std::move(s.sql);
    out.columns = std::move(s.columns);
    out.tables = tables_;
}

}  // namespace lodrix::sql_translation
