// Field types: precedence, compatibility, searches, storage columns, NUMERIC results and merging.
#include "stmtmodel/field_types.h"

#include <algorithm>
#include <cassert>

#include "platform/core/case_fold.h"

namespace korvane {

namespace {
// Orders, searches, widens and merges the lists of components that make up field types. Merging
// inserts by kind, and the searches turn a component's place in the list into its storage column,
// so list order decides column order. References are told apart by table name without regard to
// case, with REF ANY as the form that takes in the named ones. Reading a field's type adds the
// full path for self references of nested tables, which the name comparisons then work with.
constexpr int64_t max_precision = 38;

int32_t sign_of(int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

bool same_table(const SqlTypeComponent& a, const SqlTypeComponent& b) {
    return core::equals_nocase(a.refTable, b.refTable);
}

// The REF part of the orders: REF ANY after every named reference, names without regard to case.
int32_t compare_references(const SqlTypeComponent& a, const SqlTypeComponent& b) {
    const bool anyA = a.refKind == ref_any, anyB = b.refKind == ref_any;
    if (anyA && anyB) return 0;
    if (anyA) return 1;
    if (anyB) return -1;
    return sign_of(core::compare_nocase(a.refTable, b.refTable));
}

// Returns the index of the component and sets `column` to its storage column. For {UNDEFINED,
// STRING} and a string, the index is 1, the type column adds 1 and the passed UNDEFINED takes 1
// off, giving column 1. Searching UNDEFINED itself gives 0, the type column. If nothing matches,
// the index is t.size().
size_t find_column(const SqlType& t, const SqlTypeComponent& a, int32_t& column, bool exact) {
    bool passedUndefined = false;
    size_t i = 0;
    for (; i < t.size(); ++i) {
        const SqlTypeComponent& c = t[i];
        if (c.kind == sql_undefined) passedUndefined = true;
        if (c.kind != a.kind) continue;
        // An exact search skips a reference only when both sides name a table and the names
        // differ; REF ANY on either side still matches.
        if (exact && c.kind == sql_ref && c.refKind != ref_any && a.refKind != ref_any && !same_table(c, a)) continue;
        break;
    }
    // UNDEFINED has no value column; the type column comes first.
    column = static_cast<int32_t>(i) + (needsTypeColumn(t) ? 1 : 0) - (passedUndefined ? 1 : 0);
    return i;
}
}  // namespace

// A component without a kind compares equal to every kind. It acts as a wildcard, so this is no
// strict ordering to sort by when such components occur.
int32_t compareTypeKinds(int32_t a, int32_t b) {
    if (a == sql_kind_none || b == sql_kind_none) return 0;
    return a - b;
}

int32_t compareTypeKinds(const SqlTypeComponent& a, const SqlTypeComponent& b) {
    return compareTypeKinds(a.kind, b.kind);
}

// Kinds other than references are equal here whatever their length or scale.
int32_t compareTypeComponents(const SqlTypeComponent& a, const SqlTypeComponent& b) {
    const int32_t byKind = compareTypeKinds(a, b);
    if (byKind != 0 || a.kind != sql_ref) return byKind;
    return compare_references(a, b);
}

// Tells whether a value of type `a` may go into a component `b`, so the order of arguments
// matters: a named reference fits REF ANY, but REF ANY does not fit a named one. Binary and row
// version mix only when the binary side has length 8. Other lengths and scales are not checked.
bool isAssignableComponent(const SqlTypeComponent& a, const SqlTypeComponent& b) {
    switch (b.kind) {
        case sql_undefined:
        case sql_boolean:
        case sql_numeric:
        case sql_datetime:
        case sql_string: return a.kind == b.kind;
        case sql_binary: return a.kind == sql_binary || (a.kind == sql_rowversion && b.length == 8);
        case sql_rowversion: return a.kind == sql_rowversion || (a.kind == sql_binary && a.length == 8);
        case sql_ref:
            if (a.kind != sql_ref) return false;
            if (b.refKind == ref_any) return true;
            return a.refKind != ref_any && same_table(a, b);
        default: return false;
    }
}

// A lone UNDEFINED has no value column, so the type column is all that it stores.
bool needsTypeColumn(const SqlType& t) { return t.size() >= 2 || (t.size() == 1 && t[0].kind == sql_undefined); }

bool isMultiComponent(const SqlType& t) { return t.size() >= 2; }

// For strings and binaries, length 0 means no limit, not an empty value.
bool hasUnlimitedComponent(const SqlType& t) {
    return std::any_of(t.begin(), t.end(), [](const SqlTypeComponent& c) {
        return (c.kind == sql_string || c.kind == sql_binary) && c.length == 0;
    });
}

// The number of components decides first, then the first differing component. Numerics are ordered
// by length alone, and strings and binaries by length and then by varying.
int32_t compareFieldTypes(const SqlType& t, const SqlType& u) {
    if (t.size() != u.size()) return sign_of(static_cast<int64_t>(t.size()) - static_cast<int64_t>(u.size()));
    for (size_t i = 0; i < t.size(); ++i) {
        const SqlTypeComponent& a = t[i];
        const SqlTypeComponent& b = u[i];
        if (a.kind != b.kind) return sign_of(a.kind - b.kind);
        int32_t r = 0;
        switch (a.kind) {
            // One side is widened to 64 bits so that the subtraction cannot overflow.
            case sql_numeric: r = sign_of(static_cast<int64_t>(a.length) - b.length); break;
            case sql_string:
            case sql_binary:
                r = sign_of(static_cast<int64_t>(a.length) - b.length);
                if (r == 0) r = sign_of(a.varying - b.varying);
                break;
            case sql_ref: r = compare_references(a, b); break;
            default: break;
        }
        if (r != 0) return r;
    }
    return 0;
}

// Checks one direction: each component of `t` must have a counterpart in `u`, while `u` may hold
// more. An empty `t` therefore passes against anything.
bool sameTypeComponents(const SqlType& t, const SqlType& u) {
    for (const SqlTypeComponent& a : t) {
        const size_t i = findTypeComponentByKind(u, a);
        if (i >= u.size()) return false;
        if (a.kind != sql_ref) continue;
        const SqlTypeComponent& b = u[i];
        // REF ANY in `t` needs REF ANY in `u`; a named reference accepts REF ANY or the same
        // table.
        if (a.refKind == ref_any) {
            if (b.refKind != ref_any) return false;
        } else if (b.refKind != ref_any && !same_table(a, b)) {
            return false;
        }
    }
    return true;
}

// A component of the same kind wins over one that is merely assignable. The second pass can only
// add the pairing of binary and row version, since the other kinds are assignable only to their
// own. A miss returns t.size().
size_t findTypeComponentByKind(const SqlType& t, const SqlTypeComponent& a) {
    for (size_t i = 0; i < t.size(); ++i)
        if (compareTypeKinds(t[i], a) == 0) return i;
    for (size_t i = 0; i < t.size(); ++i)
        if (isAssignableComponent(a, t[i])) return i;
    return t.size();
}

// Unlike the search by kind, the first pass compares reference names too. REF(B) in {REF(A), REF
// ANY} passes over REF(A) and settles on index 1 in the second pass.
size_t findTypeComponent(const SqlType& t, const SqlTypeComponent& a) {
    for (size_t i = 0; i < t.size(); ++i)
        if (compareTypeComponents(t[i], a) == 0) return i;
    for (size_t i = 0; i < t.size(); ++i)
        if (isAssignableComponent(a, t[i])) return i;
    return t.size();
}

size_t findComponentColumn(const SqlType& t, const SqlTypeComponent& a, int32_t& column) {
    return find_column(t, a, column, false);
}

size_t findComponentColumnExact(const SqlType& t, const SqlTypeComponent& a, int32_t& column) {
    return find_column(t, a, column, true);
}

int32_t storageKindOf(int32_t kind) { return kind >= 1 && kind <= 9 ? kind : 0; }

// REF ANY takes two columns and UNDEFINED none of its own: {STRING, REF ANY} needs 1 for the type,
// 1 and 2, so 4, and {UNDEFINED} alone needs 1.
int32_t storageColumnCount(const SqlType& t) {
    int32_t count = needsTypeColumn(t) ? 1 : 0;
    for (const SqlTypeComponent& c : t) {
        if (c.kind == sql_undefined) continue;
        ++count;
        if (c.kind == sql_ref && c.refKind == ref_any) ++count;
    }
    return count;
}

// Keeps the larger integer part and the larger scale: (10,2) with (8,4) has 8 integer digits and
// scale 4, giving (12,4). The scale must not exceed the length, or the unsigned difference wraps.
SqlTypeComponent numericResultType(const SqlTypeComponent& a, const SqlTypeComponent& b) {
    // Lengths and scales are unsigned: integer digits d, scale e; above 38 digits the scale gives
    // way by the excess, or down to the smaller scale when the excess is not below the difference.
    const auto la = static_cast<uint32_t>(a.length), sa = static_cast<uint32_t>(a.scale);
    const auto lb = static_cast<uint32_t>(b.length), sb = static_cast<uint32_t>(b.scale);
    const uint32_t d = std::max(la - sa, lb - sb);
    uint32_t e = std::max(sa, sb);
    uint32_t p = d + e;
    if (p > static_cast<uint32_t>(max_precision)) {
        const uint32_t m = std::min(sa, sb);
        // (32,10) with (32,2) needs 30 + 10 = 40 digits; the excess 2 is below 10 - 2, so the
        // result is (38,8). (38,10) with (38,4) needs 44; the excess 6 is not below 6, so the
        // scale drops to 4, giving (38,4).
        if (p - static_cast<uint32_t>(max_precision) < e - m) e -= p - static_cast<uint32_t>(max_precision);
        else e = m;
        p = static_cast<uint32_t>(max_precision);
    }
    SqlTypeComponent result;
    result.kind = a.kind;
    result.length = static_cast<int32_t>(p);
    result.scale = static_cast<int32_t>(e);
    return result;
}

// Merges `c` into `t`, keeping kinds in ascending order. The result tells what changed:
// merge_widened_reference when a named reference became REF ANY, merge_named_reference or a
// storage kind when a component was gained, and 0 when an existing one absorbed `c`.
int32_t mergeTypeComponent(SqlType& t, const SqlTypeComponent& c, core::wstring* refTable) {
    size_t pos = 0;
    for (; pos < t.size(); ++pos) {
        SqlTypeComponent& x = t[pos];
        const int32_t order = compareTypeKinds(x, c);
        if (order > 0) break;
        if (order < 0) continue;
        if (x.kind == sql_ref && c.kind == sql_ref && x.refKind != ref_any &&
            (c.refKind == ref_any || !same_table(x, c))) {
            // The old table name has to be saved before x is overwritten, as REF ANY no longer
            // holds it.
            if (refTable != nullptr) *refTable = x.refTable;
            if (c.refKind == ref_any) {
                x = c;
            } else {
                x = SqlTypeComponent(sql_ref, 0, 0, false, 0, core::wstring(), ref_any);
            }
            return merge_widened_reference;
        }
        if (x.kind != sql_kind_none || c.kind == sql_kind_none) {
            if (c.kind == sql_numeric) {
                x = numericResultType(x, c);
            } else if (c.kind != sql_kind_none) {
                int32_t length = x.length;
                bool replaced = false;
                // Length 0 is the widest: 10 with 20 gives 20, and 0 with 20 stays 0. Varying on
                // either side makes the result varying.
                if (c.length == 0 || (x.length != 0 && x.length < c.length)) {
                    length = c.length;
                    replaced = true;
                }
                const bool varying = x.varying != 0 || c.varying != 0;
                if (replaced || varying != (x.varying != 0)) {
                    SqlTypeComponent widened = x;
                    widened.length = length;
                    widened.varying = varying ? 1 : 0;
                    x = widened;
                }
            } else if (x.refKind == ref_self) {
                x.refKind = ref_table;
            }
            return 0;
        }
        // x has no kind yet and c has one: x becomes c.
        x = c;
        if (x.refKind == ref_self) x.refKind = ref_table;
        if (x.kind == sql_ref && x.refKind != ref_any) return merge_named_reference;
        return storageKindOf(x.kind);
    }
    // `c` may refer to an element of `t`, which the insertion can move; the copy stays readable
    // for the tests after it.
    const SqlTypeComponent added = c;
    t.insert(t.begin() + static_cast<std::ptrdiff_t>(pos), added);
    if (added.kind == sql_ref && added.refKind != ref_any) {
        if (refTable != nullptr) *refTable = added.refTable;
        return merge_named_reference;
    }
    return storageKindOf(added.kind);
}

// Builds the path from the outermost owner down, so "B" nested in "A" gives "A.B".
core::wstring referencedTableName(const IDBTable* table) {
    if (table == nullptr) return core::wstring();
    core::wstring name = table->name();
    for (const IDBTable* owner = table->parent(); owner != nullptr; owner = owner->parent())
        name = owner->name() + u"." + name;
    return name;
}

// Relies on the dotted form of referencedTableName(): a name without a dot is a top-level table.
bool namesNestedTable(const core::wstring& refTable) { return refTable.find(u'.') != core::wstring::npos; }

// Compares only what follows the last dot, so "A.B" matches both "B" and "C.b".
bool comparedAsOneTable(const SqlTypeComponent& a, const SqlTypeComponent& b) {
    const auto ownName = [](const core::wstring& name) {
        const size_t dot = name.rfind(u'.');
        return dot == core::wstring::npos ? core::wstring_view(name) : core::wstring_view(name).substr(dot + 1);
    };
    return core::equals_nocase(ownName(a.refTable), ownName(b.refTable));
}

// Works on a copy, so the field's stored type stays as it is. From `table` upwards it looks for
// the table that holds this very field object; if none does, the type is returned unchanged.
SqlType readFieldType(const IDBTable* table, const IDBField* field) {
    if (field == nullptr) return SqlType();
    SqlType type = field->type();
    if (!field->isSelfRef()) return type;
    for (const IDBTable* t = table; t != nullptr; t = t->parent()) {
        if (std::none_of(t->fields().begin(), t->fields().end(), [&](const auto& f) { return f.get() == field; }))
            continue;
        // A top-level table has no path to add, so its self references stay as stored.
        if (t->parent() == nullptr) break;
        for (SqlTypeComponent& c : type)
            if (c.isSelfRef()) c.refTable = referencedTableName(t);
        break;
    }
    return type;
}

// Only the first component is looked at, and the empty test must come before front(). The first
// such field in table order is returned.
IDBField* rowVersionFieldOf(const IDBTable* table) {
    if (table == nullptr) return nullptr;
    for (const auto& field : table->fields())
        if (!field->type().empty() && field->type().front().kind == sql_rowversion) return field.get();
    return nullptr;
}

}  // namespace korvane
