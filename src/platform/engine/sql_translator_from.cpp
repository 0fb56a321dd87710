// The engine SQL translator: the FROM list (tables, derived tables, joins) and the sums before
// the join (see sql_translator_writer.h).
#include <cassert>

#include "platform/engine/sql_translator_writer.h"
#include "platform/engine/sql_value_codec.h"

namespace lodrix::sql_translation {

// Turns the FROM list into SQL text and, as it goes, fills scope.sources, from which column names
// are later resolved. fromList takes the list left to right and fromRef recurses through joins.
// For a grouped inner join of two plain tables, select() first asks summedFirstOf whether one side
// is used only through SUM and keeps the answer in summedFirst_. When fromRef reaches that very
// table node, it writes the grouped subquery made by summedFirst in the table's place, under the
// same alias, so the rest of the statement is translated as usual.
std::string Writer::fromRef(const SqlTableRef& ref, Scope& scope) {
    const Level level(*this);
    switch (ref.kind) {
        case SqlTableRef::Kind::Table: {
            TableFound t = findTable(ref.name, ref.offset);
            wstring alias = ref.alias.empty() ? ref.name : ref.alias;
            // Only this query's own sources are compared, those already pushed to the left, so a
            // subquery may reuse an alias of the query around it.
            for (const auto& s : scope.sources) {
                if (sql_names_equal(s.alias, alias)) {
                    semantic("the name " + utf8(alias) + " is used twice in FROM", ref.offset);
                }
            }
            // Pushed before the check below, which reads the source back as scope.sources.back().
            scope.sources.push_back({alias, t.columns, t.rowId});
            if (summedFirst_.table == &ref) {
                if (auto summed = summedFirst(scope.sources.back(), t.sqlName)) return *summed + " AS " + quote(alias);
            }
            return t.sqlName + " AS " + quote(alias);
        }
        case SqlTableRef::Kind::Derived: {
            // The subquery gets scope.parent, not scope: it may read the enclosing queries but not
            // its neighbours in the same FROM.
            SelectOut sub = select(*ref.subquery, scope.parent);
            scope.sources.push_back({ref.alias, sub.columns, {}});
            return "(" + sub.sql + ") AS " + quote(ref.alias);
        }
        case SqlTableRef::Kind::Join: {
            // Left goes before right because the order of scope.sources is the order in which *
            // lists the columns.
            std::string l = fromRef(*ref.left, scope);
            std::string r = fromRef(*ref.right, scope);
            // A join on the right keeps its parentheses: its own ON closes it first.
            if (ref.right->kind == SqlTableRef::Kind::Join) r = "(" + r + ")";
            const char* kw = ref.join == SqlJoinKind::Inner   ? " INNER JOIN "
                             : ref.join == SqlJoinKind::Left  ? " LEFT OUTER JOIN "
                             : ref.join == SqlJoinKind::Right ? " RIGHT OUTER JOIN "
                             : ref.join == SqlJoinKind::Full  ? " FULL OUTER JOIN "
                                                              : " CROSS JOIN ";
            std::string out = l + kw + r;
            // ON is translated last, once both sides have pushed their sources; earlier, its
            // columns would not be found.
            if (ref.on) out += " ON " + condition(*ref.on, scope).sql;
            return out;
        }
    }
    return {};
}

// An empty list gives an empty string, which core() takes as the sign to write no FROM at all.
std::string Writer::fromList(const std::vector<SqlTableRefPtr>& list, Scope& scope) {
    std::string out;
    for (const auto& ref : list) {
        if (!out.empty()) out += ", ";
        out += fromRef(*ref, scope);
    }
    return out;
}

// Whether every use of the side `alias` in `e` is SUM of one of its columns (collected into
// `summed`), every other column is of the side `other`, and no other aggregate or subquery is
// met.
bool Writer::onlySummed(const SqlExpr& top, const wstring& alias, const wstring& other, std::vector<wstring>& summed) {
    return walkNodes(top, [&](const SqlExpr& e) {
        // A subquery could read the summed side's single rows, which are gone once they are
        // summed.
        if (e.subquery || e.kind == SqlExprKind::Identity) return Walk::Stop;
        // A column without a qualifier stops the walk too, since no table has been looked up yet
        // to tell which side it belongs to.
        if (e.kind == SqlExprKind::Column) return sql_names_equal(e.qualifier, other) ? Walk::Past : Walk::Stop;
        if (e.kind != SqlExprKind::Function) return Walk::Into;
        // These would see one row per key instead of the original ones: 3 and 5 under one key
        // become 8, so COUNT would give 1 instead of 2 and AVG 8 instead of 4.
        if (e.text == u"COUNT" || e.text == u"AVG" || e.text == u"MIN" || e.text == u"MAX") return Walk::Stop;
        if (e.text != u"SUM") return Walk::Into;
        // SUM must take a bare column of the summed side. A sum over the other side depends on how
        // many rows each of its rows joins, and that number changes when rows are folded.
        if (e.distinct || e.args.size() != 1 || !e.args[0] || e.args[0]->kind != SqlExprKind::Column ||
            !sql_names_equal(e.args[0]->qualifier, alias)) {
            return Walk::Stop;
        }
        const wstring& name = e.args[0]->text;
        bool known = false;
        // A column summed both in the select list and in HAVING is collected once, so the subquery
        // writes it once.
        for (const auto& n : summed) known = known || sql_names_equal(n, name);
        if (!known) summed.push_back(name);
        return Walk::Past;
    });
}

// Works because a sum of partial sums is the full sum. With rows 3 and 5 under key 1, the subquery
// gives 8; if two rows of the other side have key 1, the join gives 8 + 8 = 16, the same as 3 + 5
// + 3 + 5. A statement that does not fit gives an empty result and is written plainly.
Writer::SummedFirst Writer::summedFirstOf(const SqlSelectCore& c, const std::vector<SqlOrderItem>& orderBy) {
    if (c.distinct || c.where || c.groupBy.empty() || c.from.size() != 1) return {};
    const SqlTableRef& join = *c.from[0];
    if (join.kind != SqlTableRef::Kind::Join || join.join != SqlJoinKind::Inner || !join.on || !join.left ||
        !join.right || join.left->kind != SqlTableRef::Kind::Table || join.right->kind != SqlTableRef::Kind::Table) {
        return {};
    }
    const SqlExpr& on = *join.on;
    // With a single equality of two columns, rows that share a key value join the same rows, so
    // they can be folded beforehand.
    if (on.kind != SqlExprKind::Binary2 || on.text != u"=" || on.args.size() != 2 ||
        on.args[0]->kind != SqlExprKind::Column || on.args[1]->kind != SqlExprKind::Column) {
        return {};
    }
    const auto aliasOf = [](const SqlTableRef& t) { return t.alias.empty() ? t.name : t.alias; };
    for (const SqlTableRef* side : {join.right.get(), join.left.get()}) {
        const wstring alias = aliasOf(*side);
        const wstring other = aliasOf(side == join.left.get() ? *join.right : *join.left);
        // Left to the plain form, where fromRef reports the repeated name.
        if (sql_names_equal(alias, other)) return {};
        const SqlExpr& a = *on.args[0];
        const SqlExpr& b = *on.args[1];
        const SqlExpr* key = nullptr;
        // The equality may be written either way round; the key is whichever column belongs to the
        // side being tried.
        if (sql_names_equal(a.qualifier, alias) && sql_names_equal(b.qualifier, other)) key = &a;
        if (sql_names_equal(b.qualifier, alias) && sql_names_equal(a.qualifier, other)) key = &b;
        if (!key) continue;
        SummedFirst out;
        out.table = side;
        out.key = key->text;
        bool only = true;
        for (const auto& item : c.items) {
            // An item without an expression is a *, which would show the side's single rows.
            only = only && item.expr && onlySummed(*item.expr, alias, other, out.summed);
        }
        for (const auto& term : c.groupBy) only = only && onlySummed(*term, alias, other, out.summed);
        if (c.having) only = only && onlySummed(*c.having, alias, other, out.summed);
        // An ORDER BY that names a result column without a qualifier fails here, and the statement
        // keeps its plain form.
        for (const auto& o : orderBy) only = only && o.expr && onlySummed(*o.expr, alias, other, out.summed);
        if (!only || out.summed.empty()) continue;
        // The key and its sum would leave the subquery under one name, and ON could not tell them
        // apart.
        for (const auto& n : out.summed) {
            if (sql_names_equal(n, out.key)) only = false;
        }
        if (only) return out;
    }
    return {};
}

// The summed side's rows summed by its join column, or nothing when a column is not found (the
// statement then takes its plain form, which reports it).
std::optional<std::string> Writer::summedFirst(const Source& source, const std::string& sqlName) const {
    const SqlResultColumn* key = findIn(source, summedFirst_.key);
    if (!key) return std::nullopt;
    std::string out = "(SELECT " + columnSql(*key);
    for (const auto& name : summedFirst_.summed) {
        const SqlResultColumn* col = findIn(source, name);
        // The plain form then reports a SUM of the wrong type.
        if (!col || col->type.kind != SqlTypeKind::Numeric) return std::nullopt;
        // The sum keeps the column's own name, so the outer SUM reads it with unchanged text.
        out += ", lx_sum(" + columnSql(*col) + ") AS " + columnSql(*col);
    }
    // BINARY overrides the column's own collation, so keys that differ only in case, as "Ab" and
    // "ab", stay separate rows. Splitting too finely does no harm, as the outer SUM adds the
    // pieces; merging them would leave one spelling to stand for both in the join.
    return out + " FROM " + sqlName + " GROUP BY " + columnSql(*key) + " COLLATE BINARY)";
}

}  // namespace lodrix::sql_translation
