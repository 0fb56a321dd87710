// The predicates of the expression translator, decided over whole values: ordered and equality
// comparisons, IN and NOT IN, IS and IS NOT, LIKE, REFS, and the correlated existence test.
#include <algorithm>
#include <cassert>

#include "platform/core/case_fold.h"
#include "stmtmodel/field_types.h"
#include "stmtmodel/sql_source.h"
#include "stmttext/fragment_builders.h"
#include "stmttext/plan_questions.h"
#include "stmttext/sql_expr_translator.h"

namespace korvane {

namespace {

using K = SqlFragmentKind;

// Turns each predicate of an expression into one SQL condition and stores it on the expression
// through setCondition. The builders read the operands' types and storage columns, so the operands
// must have been translated before. A value that needs a type column keeps it as storage column 0,
// and the tests on such a value compare that column with type codes as well as the value's own
// columns. Conditions are built up from an empty fragment, which the joining helpers are given as
// their left side at the first step. The correlation step stands apart: it takes a finished
// condition and decides whether it has to be wrapped in an existence test.
SqlFragmentRef join(K kind, const SqlFragmentRef& a, const SqlFragmentRef& b) {
    return kind == K::And ? andFragments(a, b) : orFragments(a, b);
}

// Gives a constant condition: 1 = 0 is false for Equal, and the same operands under NotEqual are
// true.
SqlFragmentRef oneEqualsZero(K kind) { return binaryFragment(kind, makeLiteral("1"), makeLiteral("0")); }

// Outside references the kind alone decides, so two strings of different lengths count as one
// component. A reference to any table matches only another such reference, because it also carries
// a table number that a named one does not store.
bool sameComponent(const SqlTypeComponent& a, const SqlTypeComponent& b) {
    if (a.kind != b.kind) return false;
    if (a.kind != sql_ref) return true;
    if (a.isAnyRef() || b.isAnyRef()) return a.isAnyRef() == b.isAnyRef();
    return comparedAsOneTable(a, b);
}

// A reference to one table (REF SELF or REF(t)).
bool isNamedRef(const SqlTypeComponent& c) { return c.kind == sql_ref && !c.isAnyRef(); }

// A subquery in an IN list stands without the parentheses of a scalar subquery: the list's own
// parentheses enclose it, and a second pair would make it a single-row value.
SqlFragmentRef listedSubquery(const SqlFragmentRef& scalar) {
    // "(SELECT a FROM t)" becomes "SELECT a FROM t" in a new fragment of the same scope; the
    // scalar fragment itself is left unchanged. A fragment without text, or without both
    // parentheses, is returned as it is.
    if (!scalar || !scalar->hasText()) return scalar;
    const core::wstring& text = scalar->text();
    if (text.size() < 2 || text.front() != u'(' || text.back() != u')') return scalar;
    return makeTextFragment(SqlFragmentKind::Name, scalar->scope(),
                            core::wstring_view(text).substr(1, text.size() - 2));
}

}  // namespace

// ---- comparisons ----

void SqlExprTranslator::buildOrderedComparison(SqlExpr& expr, SqlFragmentKind kind) {
    const SqlExpr& a = *expr.operands().at(0);
    const SqlExpr& b = *expr.operands().at(1);
    SqlFragmentRef condition;
    // Equal types are not enough for the direct comparison: both sides must also be stored in the
    // same number of columns. Otherwise the composite comparison takes over.
    if (sameTypes(a.type, b.type) && a.storageColumns.size() == b.storageColumns.size())
        condition = comparison_.orderedComparison(storedValueOf(a), storedValueOf(b), kind);
    else condition = comparison_.compareCompositeOrdered(storedValueOf(a), storedValueOf(b), kind);
    setCondition(expr, condition);
}

// Shared by the equality predicates and by the IN items that cannot stand in a list. The choice
// between direct and composite comparison follows the same test as for ordered comparisons.
SqlFragmentRef SqlExprTranslator::equalityOf(const SqlExpr& a, const SqlExpr& b, SqlFragmentKind kind,
                                             bool nullMatching) {
    if (sameTypes(a.type, b.type) && a.storageColumns.size() == b.storageColumns.size())
        return comparison_.equalityComparison(storedValueOf(a), storedValueOf(b), kind, nullMatching);
    return comparison_.compareCompositeEquality(storedValueOf(a), storedValueOf(b), kind, nullMatching);
}

void SqlExprTranslator::buildEquality(SqlExpr& expr, SqlFragmentKind kind) {
    const SqlExpr& a = *expr.operands().at(0);
    const SqlExpr& b = *expr.operands().at(1);
    // Only the null-safe operator asks for NULL to match NULL.
    setCondition(expr, equalityOf(a, b, kind, expr.kind == expr_null_safe_equal));
}

// ---- IN and NOT IN ----

void SqlExprTranslator::buildInList(SqlExpr& expr, SqlFragmentKind kind) {
    // NOT IN is built as the exact negation of IN, so every operator is swapped: Equal with
    // NotEqual, and And with Or at both levels. Changing one of the four without its partner
    // breaks that symmetry. For a numeric x, x IN (1, 2, y) becomes x = y OR x IN (1, 2), and NOT
    // IN gives x <> y AND x NOT IN (1, 2).
    assert(kind == K::In || kind == K::NotIn);
    const bool in = kind == K::In;
    const K perItem = in ? K::Equal : K::NotEqual;
    const K itemJoin = in ? K::Or : K::And;
    const K partJoin = in ? K::And : K::Or;
    const SqlExpr& x = *expr.operands().at(0);
    const bool composite = needsTypeColumn(x.type);
    SqlFragmentRef result;
    std::vector<const SqlExpr*> listed;  // constants and subqueries
    for (size_t i = 1; i < expr.operands().size(); ++i) {
        const SqlExpr& item = *expr.operands()[i];
        // Constants and subqueries are gathered into real IN lists below; any other item, such as
        // a column, gets a comparison of its own.
        if (item.constant || item.kind == expr_subquery) {
            listed.push_back(&item);
            continue;
        }
        result = join(itemJoin, result, equalityOf(x, item, perItem, false));
    }
    // The components of the listed items, each once, in type order.
    SqlType collected;
    for (const SqlExpr* item : listed)
        for (const SqlTypeComponent& c : item->type) {
            if (c.kind == sql_kind_none) continue;
            if (std::none_of(collected.begin(), collected.end(),
                             [&](const SqlTypeComponent& k) { return sameComponent(k, c); }))
                collected.push_back(c);
        }
    std::stable_sort(collected.begin(), collected.end(), [](const SqlTypeComponent& a, const SqlTypeComponent& b) {
        return compareTypeComponents(a, b) < 0;
    });
    for (const SqlTypeComponent& k : collected) {
        // x's component of this kind (a reference to any table holds every reference).
        size_t xi = 0;
        for (; xi < x.type.size(); ++xi) {
            const SqlTypeComponent& c = x.type[xi];
            if (c.kind != k.kind) continue;
            if (c.kind != sql_ref || c.isAnyRef() || k.isAnyRef() || comparedAsOneTable(c, k)) break;
        }
        // If x cannot hold this component, its items can never be equal to x and add nothing. A
        // numeric x tested against strings alone therefore leaves the result empty, which is
        // settled after the loop.
        if (xi >= x.type.size() || x.type[xi].kind == sql_undefined) continue;
        const SqlTypeComponent& xc = x.type[xi];
        SqlFragmentRef part;
        // The type column guards the list test. IN requires type = code AND the list; NOT IN
        // accepts type <> code OR the negated list, since a value of another type is not in this
        // list.
        if (composite) part = binaryFragment(perItem, x.storageColumns.at(0), typeCodeFragment(k.kind));
        if (xc.isAnyRef() && isNamedRef(k))
            part = join(partJoin, part,
                        binaryFragment(perItem, storageColumnOf(x, storageColumnOfComponent(x.type, xi, true)),
                                       makeLiteral(tables_.tableNumberLiteral(k))));
        // The list test: x's column against the items that hold this component.
        const SqlFragmentRef xValue = storageColumnOf(x, storageColumnOfComponent(x.type, xi, false));
        // The first child is the tested value and the rest are the list. When the items are
        // references to any table, table number and reference are joined into one value, because a
        // list compares single values; a named x supplies its number as a literal.
        std::vector<SqlFragmentRef> children;
        if (xc.isAnyRef() && k.isAnyRef())
            children.push_back(
                binaryFragment(K::Add, storageColumnOf(x, storageColumnOfComponent(x.type, xi, true)), xValue));
        else if (isNamedRef(xc) && k.isAnyRef())
            children.push_back(binaryFragment(K::Add, makeLiteral(tables_.tableNumberLiteral(xc)), xValue));
        else children.push_back(xValue);
        for (const SqlExpr* item : listed) {
            const SqlTypeComponent& first = item->type.empty() ? SqlTypeComponent() : item->type[0];
            // An untyped NULL item belongs to no component, so it goes into the list of each
            // component that x has.
            const bool nullItem = first.kind == sql_kind_none;
            if (!nullItem && !sameComponent(first, k) && !(first.kind == k.kind && first.kind != sql_ref)) continue;
            SqlFragmentRef value = storageColumnOf(*item, 0);
            if (item->kind == expr_subquery) value = listedSubquery(value);
            if (k.isAnyRef() && !nullItem) {
                // The item is joined in the same order as the tested value, table number first, or
                // the two would not match.
                if (first.isAnyRef() && item->storageColumns.size() > 1)
                    value = binaryFragment(K::Add, storageColumnOf(*item, 0), storageColumnOf(*item, 1));
                else if (isNamedRef(first))
                    value = binaryFragment(K::Add, makeLiteral(tables_.tableNumberLiteral(first)), value);
            }
            children.push_back(value);
        }
        part = join(partJoin, part, makeFragment(kind, std::move(children)));
        result = join(itemJoin, result, part);
    }
    // No item could be compared with x: IN is then false and NOT IN true.
    if (!result) result = oneEqualsZero(perItem);
    else if (!in && composite)
        result = binaryFragment(K::And, functionFragment(K::IsNotNull, x.storageColumns.at(0)), result);
    // For NOT IN on a composite x, the added type column test makes a row with NULL there fail,
    // instead of leaving the outcome to the joined parts.
    setCondition(expr, result);
}

// ---- IS and IS NOT ----

void SqlExprTranslator::buildNullTest(SqlExpr& expr, SqlFragmentKind kind) {
    const SqlExpr& x = *expr.operands().at(0);
    const SqlFragmentRef& first = storageColumnOf(x, 0);
    SqlFragmentRef condition = functionFragment(kind, first);
    if (needsTypeColumn(x.type)) {
        // A composite value is NULL when its type column holds none of its own type codes.
        std::vector<SqlFragmentRef> codes{first};
        for (const SqlTypeComponent& c : x.type) codes.push_back(typeCodeFragment(c.kind));
        const bool is = kind == K::IsNull;
        condition =
            binaryFragment(is ? K::Or : K::And, condition, makeFragment(is ? K::NotIn : K::In, std::move(codes)));
    }
    setCondition(expr, condition);
}

// ---- LIKE ----

void SqlExprTranslator::buildLike(SqlExpr& expr) {
    const SqlExpr& x = *expr.operands().at(0);
    const SqlExpr& pattern = *expr.operands().at(1);
    const SqlExpr* escape = expr.operands().size() > 2 ? expr.operands()[2].get() : nullptr;
    SqlFragmentRef condition;
    const SqlFragmentRef stringCode = typeCodeFragment(sql_string);
    // A plain string needs no guard, so the condition stays empty until the LIKE is added. A
    // composite value must currently hold a string. For a single other type two different type
    // codes are compared, which is constantly false, and the loop below adds no LIKE.
    if (needsTypeColumn(x.type)) condition = binaryFragment(K::Equal, x.storageColumns.at(0), stringCode);
    else if (x.type.empty() || x.type[0].kind != sql_string)
        condition =
            binaryFragment(K::Equal, typeCodeFragment(x.type.empty() ? sql_kind_none : x.type[0].kind), stringCode);
    for (size_t i = 0; i < x.type.size(); ++i) {
        if (x.type[i].kind != sql_string) continue;
        std::vector<SqlFragmentRef> children{storageColumnOf(x, storageColumnOfComponent(x.type, i, false)),
                                             storageColumnOf(pattern, 0)};
        // The escape character is an optional third child; without it the LIKE has two.
        if (escape != nullptr) children.push_back(storageColumnOf(*escape, 0));
        condition = andFragments(condition, makeFragment(K::Like, std::move(children)));
    }
    setCondition(expr, condition);
}

// ---- REFS ----

void SqlExprTranslator::buildRefsTest(SqlExpr& expr) {
    const SqlExpr& x = *expr.operands().at(0);
    const SqlExpr& table = *expr.operands().at(1);
    const SqlTypeComponent target(sql_ref, 0, 0, false, 0, table.literalText, ref_table);
    // An index equal to the size of the type means that no component was found, hence the range
    // test before it is used.
    const size_t found = findTypeComponent(x.type, target);
    SqlFragmentRef condition;
    if (found < x.type.size() && x.type[found].kind == sql_ref) {
        const SqlFragmentRef literal = makeLiteral(tables_.tableNumberLiteral(target));
        // Only a reference to any table stores its table number, so only there is a column tested.
        // A named reference has its table fixed by its type, and the literal compared with itself
        // is constantly true.
        if (x.type[found].isAnyRef())
            condition =
                binaryFragment(K::Equal, storageColumnOf(x, storageColumnOfComponent(x.type, found, true)), literal);
        else condition = binaryFragment(K::Equal, literal, literal);
        // In a composite value the reference columns count only while the type column says that a
        // reference is held.
        if (needsTypeColumn(x.type))
            condition = binaryFragment(
                K::And, binaryFragment(K::Equal, x.storageColumns.at(0), typeCodeFragment(sql_ref)), condition);
    } else {
        condition = binaryFragment(K::Equal, typeCodeFragment(x.type.empty() ? sql_kind_none : x.type[0].kind),
                                   typeCodeFragment(sql_ref));
    }
    setCondition(expr, condition);
}

// ---- correlation ----

SqlFragmentRef SqlExprTranslator::correlate(const SqlExpr& predicate, const SqlFragmentRef& condition) {
    if (!predicate.operandList || predicate.operands().empty()) return condition;
    const SqlExpr& first = *predicate.operands()[0];
    const SqlExpr* second = predicate.operands().size() > 1 ? predicate.operands()[1].get() : nullptr;
    // A missing second operand counts as level 0, the same as an operand that needs no existence
    // test.
    const int32_t a = exprSourceLevel(first);
    const int32_t b = second != nullptr ? exprSourceLevel(*second) : 0;
    auto selfRef = [](const SqlExpr& e) { return !e.type.empty() && e.type[0].isSelfRef(); };
    // Two self references can be compared directly when the second is at level 2 or deeper. With
    // levels 0 and 2 the condition stays as it is; with 0 and 1, or with any first level other
    // than 0, it is wrapped.
    const bool keyJoin = b >= 2 && second != nullptr && selfRef(first) && selfRef(*second);
    if (a == 0 && (b == 0 || keyJoin)) return condition;
    const bool having = containsAggregate(const_cast<SqlExpr&>(predicate), position_);
    SqlFragmentRef exists = SqlFragment::makeExists(a, b, having);
    // The condition becomes child 2 of the EXISTS fragment, which is made from both levels and
    // from whether the predicate contains an aggregate.
    exists->setChild(2, condition);
    return exists;
}

}  // namespace korvane
