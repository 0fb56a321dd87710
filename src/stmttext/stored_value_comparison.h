// Comparisons of values that occupy several storage columns (a type column and one column per
// type component, two for a reference to any table): ordered and equality comparisons of values
// of the same or of different types, type tests and type-column conversions, as conditions over
// the single columns.
#pragma once

#include <vector>

#include "interfaces/db_schema.h"
#include "platform/core/wstring.h"
#include "stmtmodel/sql_fragment.h"

namespace korvane {

// The storage columns of one type component beside the type column: none for UNDEFINED, two
// for a reference, one otherwise.
inline int32_t componentColumnCount(const SqlTypeComponent& c) {
    if (c.kind == sql_undefined) return 0;
    return c.isAnyRef() ? 2 : 1;
}

// A value as the comparisons see it: its type (components in kind order) and one fragment per
// storage column, type column first when the type is composite.
struct StoredValue {
    SqlType type;
    std::vector<SqlFragmentRef> columns;
};

// The table-number literal of a component that references one named table ("0x" and 8 hex
// digits); given by the statement's schema, which refuses an unknown table.
class TableNumberLiterals {
public:
    virtual ~TableNumberLiterals() = default;
    virtual core::wstring tableNumberLiteral(const SqlTypeComponent& component) = 0;
};

// A value with a type column: several components, or a single UNDEFINED one.
bool hasTypeColumn(const SqlType& type);

class StoredValueComparison {
public:
    explicit StoredValueComparison(TableNumberLiterals& tables) : tables_(tables) {}

    // <, >, <=, >= of two values of the same type: the type column most significant, then the
    // components in order.
    SqlFragmentRef orderedComparison(const StoredValue& l, const StoredValue& r, SqlFragmentKind op);
    // = (every column equal) and <> (some column differs) of two values of the same type; with
    // nullMatching, two NULLs in column 0 count as equal.
    SqlFragmentRef equalityComparison(const StoredValue& l, const StoredValue& r, SqlFragmentKind op,
                                      bool nullMatching = false);
    // The same for values of different types, over their common components.
    SqlFragmentRef compareCompositeOrdered(const StoredValue& l, const StoredValue& r, SqlFragmentKind op);
    SqlFragmentRef compareCompositeEquality(const StoredValue& l, const StoredValue& r, SqlFragmentKind op,
                                            bool nullMatching = false);
    // Column 0 of both values IS NULL.
    SqlFragmentRef bothTypesNull(const StoredValue& l, const StoredValue& r);
    // The value holds a value of the component's kind (and table, for a reference).
    SqlFragmentRef typeMatchCondition(const StoredValue& x, const SqlTypeComponent& t);
    // The type column of the value as a value of the target type (NULL where the target has no
    // component of the value's type).
    SqlFragmentRef convertedTypeColumn(const StoredValue& x, const SqlType& target);

private:
    struct Walk;
    SqlFragmentRef typeColumnOrCode(const StoredValue& v);
    SqlFragmentRef literalOf(const SqlTypeComponent& component);
    SqlFragmentRef referenceOrdered(const Walk& w);
    SqlFragmentRef referenceEquality(const Walk& w);

    TableNumberLiterals& tables_;
};

}  // namespace korvane
