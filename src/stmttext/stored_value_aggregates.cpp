// Aggregates and functions over storage columns.
#include "stmttext/stored_value_aggregates.h"

#include <cassert>

#include "stmttext/fragment_builders.h"

namespace korvane {

namespace {

using K = SqlFragmentKind;

// Builds fragment trees for functions whose operand may be spread over several storage columns.
// The layout decides the shape: a composite value has its type column at index 0 and the columns
// of its components after it, and a reference to any table takes two neighbouring columns, number
// then id. MIN, MAX and COUNT(DISTINCT) therefore wrap each component in a CASE on the type
// column, while SUBSTRING and MAKEDATE work on finished operands. The dialect supplies empty
// values, the date literal and the final form of a count.
const SqlFragmentRef& columnAt(const StoredValue& v, int32_t index) {
    static const SqlFragmentRef none;
    assert(index >= 0 && static_cast<size_t>(index) < v.columns.size());
    if (index < 0 || static_cast<size_t>(index) >= v.columns.size()) return none;
    return v.columns[static_cast<size_t>(index)];
}

// CASE WHEN condition THEN value ELSE otherwise END.
SqlFragmentRef caseOf(const SqlFragmentRef& condition, const SqlFragmentRef& value, const SqlFragmentRef& otherwise) {
    return makeFragment(K::Case, {condition, value, otherwise});
}

}  // namespace

// A composite operand needs two extrema: that of the type column picks the winning type for the
// group, and that of the value column is taken over rows of this type alone. If a group holds type
// codes 2 and 3, MAX picks 3, so the component of code 3 gets its largest value and the component
// of code 2 gets the empty value.
SqlFragmentRef StoredValueAggregates::minMaxColumn(SqlFragmentKind m, const SqlTypeComponent& t,
                                                   const StoredValue& operand, size_t componentIndex, int32_t c,
                                                   bool tableNumber) const {
    assert(m == K::Min || m == K::Max);
    assert(componentIndex < operand.type.size());
    const SqlTypeComponent& u = operand.type[componentIndex];
    SqlFragmentRef d;
    SqlFragmentRef g;
    // c is the index of the column asked for, so the other half of the pair lies after it for the
    // table number and before it for the id.
    if (tableNumber) {
        d = columnAt(operand, c);
        g = columnAt(operand, c + 1);
    } else if (u.isAnyRef()) {
        d = columnAt(operand, c - 1);
        g = columnAt(operand, c);
    } else {
        d = columnAt(operand, c);
    }
    // The table number (4 bytes) followed by the id (16 bytes): one extremum of both at once.
    const SqlFragmentRef p = makeLiteral(tableNumber ? "1" : "5");
    const SqlFragmentRef l = makeLiteral(tableNumber ? "4" : "16");
    const bool composite = hasTypeColumn(operand.type);
    if (!composite) {
        // Separate extrema of number and id could come from different rows and form a reference
        // that no row holds. SUBSTRING counts from 1, so the 20 joined bytes give the number from
        // 1 for 4 and the id from 5 for 16.
        if (u.isAnyRef()) return makeFragment(K::Substring, {functionFragment(m, makeFragment(K::Add, {d, g})), p, l});
        return functionFragment(m, d);
    }
    const SqlFragmentRef code = typeCodeFragment(t.kind);
    const SqlFragmentRef typeColumn = columnAt(operand, 0);
    // This test runs per row inside the aggregate, where other types become NULL and are skipped;
    // the next one runs once on the aggregated type column.
    const SqlFragmentRef ofType = makeFragment(K::Equal, {typeColumn, code});
    const SqlFragmentRef chosenType = makeFragment(K::Equal, {functionFragment(m, typeColumn), code});
    SqlFragmentRef value = u.isAnyRef() ? makeFragment(K::Add, {d, g}) : d;
    SqlFragmentRef extremum = functionFragment(m, caseOf(ofType, value, makeLiteral("NULL")));
    if (u.isAnyRef()) extremum = makeFragment(K::Substring, {extremum, p, l});
    // The ELSE keeps the column typed when no row has the chosen type.
    return caseOf(chosenType, extremum, dialect_.emptyValueFragment(t, tableNumber));
}

// Values of different types are never equal, so the counts per type can be added up. Two undefined
// rows and three rows of another type with 7, 7 and 9 give 1 + 2 = 3.
SqlFragmentRef StoredValueAggregates::countDistinct(const StoredValue& x) const {
    SqlFragmentRef result;
    if (hasTypeColumn(x.type)) {
        const SqlFragmentRef& typeColumn = columnAt(x, 0);
        int32_t c = 1;
        for (const SqlTypeComponent& k : x.type) {
            const SqlFragmentRef code = typeCodeFragment(k.kind);
            SqlFragmentRef v;
            if (k.kind == sql_undefined) {
                // An undefined value has no column of its own, so c stays put; its constant code
                // makes all such rows count as one.
                v = code;
            } else if (k.isAnyRef()) {
                v = makeFragment(K::Add, {columnAt(x, c), columnAt(x, c + 1)});
                c += 2;
            } else {
                v = columnAt(x, c);
                c += 1;
            }
            SqlFragmentRef term = functionFragment(
                K::CountDistinct, caseOf(makeFragment(K::Equal, {typeColumn, code}), v, makeLiteral("NULL")));
            result = result ? makeFragment(K::Add, {result, term}) : term;
        }
    } else if (!x.type.empty() && x.type[0].isAnyRef()) {
        result = functionFragment(K::CountDistinct, makeFragment(K::Add, {columnAt(x, 0), columnAt(x, 1)}));
    } else {
        result = functionFragment(K::CountDistinct, columnAt(x, 0));
    }
    return dialect_.countResult(result);
}

SqlFragmentRef StoredValueAggregates::substring(const SqlFragmentRef& string, const SqlFragmentRef& start,
                                                const SqlFragmentRef& length) const {
    if (!dialect_.isSqlServer()) return makeFragment(K::Substring, {string, start, length});
    auto asInt = [](const SqlFragmentRef& f) {
        // The cast takes over the scope of its operand, or the constant scope when there is none.
        auto* cast = new SqlFragment(K::Cast, f ? f->scope() : scope_constant, 2u);
        SqlFragmentRef ref(cast);
        cast->setChild(0, f);
        cast->setChild(1, makeLiteral("INT"));
        return ref;
    };
    return makeFragment(K::Substring, {string, asInt(start), asInt(length)});
}

// Year and month are added while the day is still 1, a day every month has, so DATEADD never has
// to shorten the date. For 2024, 3, 15 the steps add 24 years, 2 months and 14 days to 1 January
// 2000. Three operands leave the time at midnight.
SqlFragmentRef StoredValueAggregates::makeDate(const std::vector<SqlFragmentRef>& operands) const {
    assert(operands.size() == 3 || operands.size() == 6);
    core::wstring baseText;
    dialect_.writeTypedLiteral(u"20000101000000", sql_datetime, baseText);
    SqlFragmentRef r = makeLiteral(baseText);
    auto step = [&r](const char* part, const SqlFragmentRef& amount) {
        r = makeFragment(K::DateAdd, {makeLiteral(part), amount, r});
    };
    step("YEAR", makeFragment(K::Subtract, {operands.at(0), makeLiteral("2000")}));
    step("MONTH", makeFragment(K::Subtract, {operands.at(1), makeLiteral("1")}));
    step("DAY", makeFragment(K::Subtract, {operands.at(2), makeLiteral("1")}));
    if (operands.size() > 3) {
        step("HOUR", operands.at(3));
        step("MINUTE", operands.at(4));
        step("SECOND", operands.at(5));
    }
    return r;
}

}  // namespace korvane
