// Comparisons of values stored in several columns, written as conditions over the columns.
#include "stmttext/stored_value_comparison.h"

#include <cassert>

#include "platform/core/case_fold.h"
#include "stmtmodel/field_types.h"
#include "stmttext/fragment_builders.h"

namespace korvane {

namespace {

using K = SqlFragmentKind;

// Only the assertions ask; a release build compiles them out.
[[maybe_unused]] bool isOrdered(K op) {
    // Turns a comparison of two multi-column values into one condition over their columns. Values
    // of the same layout are compared column by column, in orderedComparison and
    // equalityComparison. Values of different types go through compareCompositeOrdered and
    // compareCompositeEquality, which walk both type vectors like a merge, so the components must
    // stand in ascending order of kind, and compare only kinds found on both sides. A single-table
    // reference stores just its id, so its table number enters as a literal. typeMatchCondition
    // and convertedTypeColumn use the same layout to test and carry over a value's type.
    return op == K::Greater || op == K::Less || op == K::GreaterOrEqual || op == K::LessOrEqual;
}

// Kinds compared while two type vectors are walked together; the type of NULL matches any kind.
int compareWalkKinds(int32_t a, int32_t b) {
    // Zero also when one side is the kind of NULL, so callers must not take zero to mean that both
    // kinds are the same.
    if (a == sql_kind_none || b == sql_kind_none || a == b) return 0;
    return a < b ? -1 : 1;
}

const SqlFragmentRef& column(const StoredValue& v, int32_t index) {
    static const SqlFragmentRef none;
    // A wrong index stops a build with assertions; without them it yields an empty fragment.
    assert(index >= 0 && static_cast<size_t>(index) < v.columns.size());
    if (index < 0 || static_cast<size_t>(index) >= v.columns.size()) return none;
    return v.columns[static_cast<size_t>(index)];
}

bool sameReferencedTable(const SqlTypeComponent& a, const SqlTypeComponent& b) {
    // A reference to any table may hold one to the other's table, so only two fixed tables can
    // differ; their names are compared without regard to case.
    if (a.isAnyRef() || b.isAnyRef()) return true;
    return core::equals_nocase(a.refTable, b.refTable);
}

}  // namespace

// A lone undefined component still has a type column, as it has no value column to store. An empty
// type has none.
bool hasTypeColumn(const SqlType& type) {
    return type.size() > 1 || (type.size() == 1 && type[0].kind == sql_undefined);
}

// The state of a walk over the components of two values of different types.
struct StoredValueComparison::Walk {
    // i and j count components, cL and cR the storage columns where those components begin. They
    // must move together, which is why the walk advances only through stepLeft and stepRight.
    const StoredValue& l;
    const StoredValue& r;
    K op;
    size_t i = 0;
    size_t j = 0;
    int32_t cL = 0;
    int32_t cR = 0;

    const SqlTypeComponent& left() const { return l.type[i]; }
    const SqlTypeComponent& right() const { return r.type[j]; }
    void stepLeft() { cL += componentColumnCount(l.type[i++]); }
    void stepRight() { cR += componentColumnCount(r.type[j++]); }
};

SqlFragmentRef StoredValueComparison::typeColumnOrCode(const StoredValue& v) {
    if (hasTypeColumn(v.type)) return column(v, 0);
    // Without a type column the type is fixed and its code can stand in as a constant; an empty
    // type counts as the kind of NULL.
    return typeCodeFragment(v.type.empty() ? sql_kind_none : v.type[0].kind);
}

// Asked only for references to one table, whose number is known when the statement is built.
SqlFragmentRef StoredValueComparison::literalOf(const SqlTypeComponent& component) {
    return makeLiteral(tables_.tableNumberLiteral(component));
}

// Compares like words in a dictionary: a later column counts only when all earlier ones are equal.
// For >= over two columns the result is x0 > y0 OR (x0 = y0 AND x1 >= y1). Values without columns
// give an empty fragment.
SqlFragmentRef StoredValueComparison::orderedComparison(const StoredValue& l, const StoredValue& r, K op) {
    assert(isOrdered(op) && l.columns.size() == r.columns.size());
    const K strict = strictComparisonKind(op);
    SqlFragmentRef c;
    // From the least significant column (the last) to the most significant (the type column).
    for (size_t k = l.columns.size(); k-- > 0;) {
        const SqlFragmentRef& x = l.columns[k];
        const SqlFragmentRef& y = r.columns[k];
        // Only the last column takes op itself; the others take its strict form, since equality
        // there must pass the decision on to the next column.
        if (!c) {
            c = binaryFragment(op, x, y);
            continue;
        }
        c = binaryFragment(K::Or, binaryFragment(strict, x, y),
                           binaryFragment(K::And, binaryFragment(K::Equal, x, y), c));
    }
    return c;
}

SqlFragmentRef StoredValueComparison::bothTypesNull(const StoredValue& l, const StoredValue& r) {
    return binaryFragment(K::And, functionFragment(K::IsNull, column(l, 0)), functionFragment(K::IsNull, column(r, 0)));
}

SqlFragmentRef StoredValueComparison::equalityComparison(const StoredValue& l, const StoredValue& r, K op,
                                                         bool nullMatching) {
    assert((op == K::Equal || op == K::NotEqual) && l.columns.size() == r.columns.size());
    SqlFragmentRef c;
    size_t first = 0;
    if (nullMatching && !l.columns.empty()) {
        // In SQL NULL = NULL is not true, so two NULL types need a test of their own to match.
        c = binaryFragment(K::Or, bothTypesNull(l, r), binaryFragment(K::Equal, l.columns[0], r.columns[0]));
        first = 1;
    }
    for (size_t k = first; k < l.columns.size(); ++k) {
        SqlFragmentRef e = binaryFragment(op, l.columns[k], r.columns[k]);
        c = op == K::Equal ? andFragments(c, e) : orFragments(c, e);
    }
    return c;
}

// Both column positions of the walk must already be at the components being compared. Kinds other
// than references take op directly on their single columns.
SqlFragmentRef StoredValueComparison::referenceOrdered(const Walk& w) {
    const SqlTypeComponent& a = w.left();
    const SqlTypeComponent& b = w.right();
    const SqlFragmentRef& x = column(w.l, w.cL);
    const SqlFragmentRef& y = column(w.r, w.cR);
    const K strict = strictComparisonKind(w.op);
    if (a.kind != sql_ref || b.kind != sql_ref) return binaryFragment(w.op, x, y);
    // Table numbers first, then ids.
    auto twoPart = [&](const SqlFragmentRef& tl, const SqlFragmentRef& tr, const SqlFragmentRef& il,
                       const SqlFragmentRef& ir) {
        return binaryFragment(K::Or, binaryFragment(strict, tl, tr),
                              binaryFragment(K::And, binaryFragment(K::Equal, tl, tr), binaryFragment(w.op, il, ir)));
    };
    // The id of a reference to any table lies one column after its number, while for a
    // single-table reference x or y is already the id.
    if (a.isAnyRef() && b.isAnyRef()) return twoPart(x, y, column(w.l, w.cL + 1), column(w.r, w.cR + 1));
    if (a.isAnyRef()) return twoPart(x, literalOf(b), column(w.l, w.cL + 1), y);
    if (b.isAnyRef()) return twoPart(literalOf(a), y, x, column(w.r, w.cR + 1));
    // When both count as one table the same literal stands on both sides, so the numbers are equal
    // and the ids decide.
    return twoPart(literalOf(a), literalOf(comparedAsOneTable(a, b) ? a : b), x, y);
}

// Differing types are settled by the strict test of the type codes; each kind in common then adds
// an alternative for equal types with ordered values. With kinds 2, 3 on the left and 3, 5 on the
// right, the walk skips 2, compares 3 and ends, leaving 5 to the type test.
SqlFragmentRef StoredValueComparison::compareCompositeOrdered(const StoredValue& l, const StoredValue& r, K op) {
    assert(isOrdered(op));
    Walk w{l, r, op};
    const bool lComposite = hasTypeColumn(l.type);
    const bool rComposite = hasTypeColumn(r.type);
    // Column 0 is the type column, so the components of a composite value begin at 1.
    if (lComposite) w.cL = 1;
    if (rComposite) w.cR = 1;
    SqlFragmentRef c = binaryFragment(strictComparisonKind(op), typeColumnOrCode(l), typeColumnOrCode(r));
    while (w.i < l.type.size() && w.j < r.type.size()) {
        const int order = compareWalkKinds(w.left().kind, w.right().kind);
        if (order < 0) {
            w.stepLeft();
            continue;
        }
        if (order > 0) {
            w.stepRight();
            continue;
        }
        const bool defined = w.left().kind != sql_undefined;
        SqlFragmentRef x;
        if (defined) x = referenceOrdered(w);
        // Two undefined values are equal, so they satisfy >= and <= by their type alone and add
        // nothing to a strict comparison.
        if (defined || op == K::GreaterOrEqual || op == K::LessOrEqual) {
            // Each type column is tested against the kind of the other side, so the value columns
            // count only in rows that really hold this kind.
            if (rComposite)
                x = andFragments(binaryFragment(K::Equal, typeCodeFragment(w.left().kind), column(r, 0)), x);
            if (lComposite)
                x = andFragments(binaryFragment(K::Equal, column(l, 0), typeCodeFragment(w.right().kind)), x);
        }
        c = orFragments(c, x);
        w.stepLeft();
        w.stepRight();
    }
    return c;
}

// NotEqual is the negation of Equal: number and id must both match for equality, but one
// difference is enough for inequality, hence OR in place of AND.
SqlFragmentRef StoredValueComparison::referenceEquality(const Walk& w) {
    const SqlTypeComponent& a = w.left();
    const SqlTypeComponent& b = w.right();
    const SqlFragmentRef& x = column(w.l, w.cL);
    const SqlFragmentRef& y = column(w.r, w.cR);
    if (a.kind != sql_ref || b.kind != sql_ref) return binaryFragment(w.op, x, y);
    const K join = w.op == K::Equal ? K::And : K::Or;
    auto twoPart = [&](const SqlFragmentRef& tl, const SqlFragmentRef& tr, const SqlFragmentRef& il,
                       const SqlFragmentRef& ir) {
        return binaryFragment(join, binaryFragment(w.op, tl, tr), binaryFragment(w.op, il, ir));
    };
    if (a.isAnyRef() && b.isAnyRef()) return twoPart(x, y, column(w.l, w.cL + 1), column(w.r, w.cR + 1));
    if (a.isAnyRef()) return twoPart(x, literalOf(b), column(w.l, w.cL + 1), y);
    if (b.isAnyRef()) return twoPart(literalOf(a), y, x, column(w.r, w.cR + 1));
    return twoPart(literalOf(a), literalOf(comparedAsOneTable(a, b) ? a : b), x, y);
}

// Equal is an OR over the common kinds, each requiring matching types and values. NotEqual is the
// AND of the opposite tests, so every common kind must differ in type or in value.
SqlFragmentRef StoredValueComparison::compareCompositeEquality(const StoredValue& l, const StoredValue& r, K op,
                                                               bool nullMatching) {
    assert(op == K::Equal || op == K::NotEqual);
    Walk w{l, r, op};
    const bool lComposite = hasTypeColumn(l.type);
    const bool rComposite = hasTypeColumn(r.type);
    if (lComposite) w.cL = 1;
    if (rComposite) w.cR = 1;
    const bool equal = op == K::Equal;
    SqlFragmentRef c;
    if (nullMatching) c = bothTypesNull(l, r);
    bool anyCommon = false;
    while (w.i < l.type.size() && w.j < r.type.size()) {
        const int order = compareWalkKinds(w.left().kind, w.right().kind);
        if (order < 0) {
            w.stepLeft();
            continue;
        }
        if (order > 0) {
            w.stepRight();
            continue;
        }
        SqlFragmentRef x;
        // For the undefined kind x stays empty here and the type tests below are the whole
        // condition.
        if (w.left().kind != sql_undefined) x = referenceEquality(w);
        auto joinTypeTest = [&](const SqlFragmentRef& t) { x = equal ? andFragments(t, x) : orFragments(t, x); };
        if (rComposite) joinTypeTest(binaryFragment(op, column(r, 0), typeCodeFragment(w.left().kind)));
        if (lComposite) joinTypeTest(binaryFragment(op, column(l, 0), typeCodeFragment(w.right().kind)));
        if (x) {
            anyCommon = true;
            c = equal ? orFragments(c, x) : andFragments(c, x);
        }
        w.stepLeft();
        w.stepRight();
    }
    if (anyCommon) return c;
    // No component in common: the values are never equal (two NULLs still are, when asked).
    SqlFragmentRef never = binaryFragment(op, makeLiteral("1"), makeLiteral("0"));
    return c && equal ? orFragments(c, never) : never;
}

// The condition holds for rows in which x is of kind t and its value is not NULL. A kind that x
// cannot hold gives the constant false 1 = 0.
SqlFragmentRef StoredValueComparison::typeMatchCondition(const StoredValue& x, const SqlTypeComponent& t) {
    const bool composite = hasTypeColumn(x.type);
    int32_t p = composite ? 1 : 0;
    size_t found = x.type.size();
    for (size_t k = 0; k < x.type.size(); ++k) {
        if (compareWalkKinds(x.type[k].kind, t.kind) == 0) {
            found = k;
            break;
        }
        // Passes over the columns of a component that does not match, so p ends at the first
        // column of the one found.
        p += componentColumnCount(x.type[k]);
    }
    if (found == x.type.size()) return binaryFragment(K::Equal, makeLiteral("1"), makeLiteral("0"));
    const SqlTypeComponent& c = x.type[found];
    SqlFragmentRef cond;
    if (composite) cond = binaryFragment(K::Equal, column(x, 0), typeCodeFragment(c.kind));
    if (c.kind != sql_undefined) {
        SqlFragmentRef test;
        // Only here can the table differ from row to row, so the stored number is compared with
        // that of t; otherwise a non-NULL value is enough.
        if (c.isAnyRef() && t.kind == sql_ref && !t.isAnyRef())
            test = binaryFragment(K::Equal, column(x, p), literalOf(t));
        else test = functionFragment(K::IsNotNull, column(x, p));
        cond = andFragments(cond, test);
    }
    // For a reference to any table p is the number column, so the id after it needs its own NULL
    // test.
    if (c.isAnyRef()) cond = andFragments(cond, functionFragment(K::IsNotNull, column(x, p + 1)));
    return cond;
}

// The type survives only in rows whose value fits the target. For x of kinds 2 and 3 and a target
// of 3 and 5, rows of kind 3 keep their code and rows of kind 2 get NULL.
SqlFragmentRef StoredValueComparison::convertedTypeColumn(const StoredValue& x, const SqlType& target) {
    SqlFragmentRef matches;
    for (const SqlTypeComponent& t : target) {
        bool common = false;
        for (const SqlTypeComponent& c : x.type) {
            // Single-table references must name the same table here, because typeMatchCondition
            // matches them by kind alone.
            if (c.kind == t.kind && (c.kind != sql_ref || sameReferencedTable(c, t))) {
                common = true;
                break;
            }
        }
        if (common) matches = orFragments(matches, typeMatchCondition(x, t));
    }
    // With no type in common no row can match, so the constant code of NULL replaces the CASE.
    if (!matches) return typeCodeFragment(sql_kind_none);
    return makeFragment(K::Case, {matches, typeColumnOrCode(x), makeLiteral("NULL")});
}

}  // namespace korvane
