// The keyset predicates of a keyset cursor: the conditions that select the rows after, from, or
// before a remembered row in the order of the cursor's keys, and the literals of key values.
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/db_schema.h"
#include "interfaces/record_set.h"
#include "platform/core/wstring.h"

namespace korvane {

// One key of a cursor: the expression written for it, its direction (0 ascending, 1 descending),
// its column in the statement's result and its field (none when the name resolves to no field).
struct CursorKey {
    core::wstring expression;
    int32_t direction = 0;
    int32_t column = 0;
    core::InterfacePtr<IDBField> field;

    // A key without a field may hold Null: its predicates then keep the Null alternatives.
    bool nullable() const { return !field || field->nullable(); }
};

// A predicate: no row can match, a condition, or every row matches.
struct KeyPredicate {
    enum class Kind { none, condition, unconstrained };
    Kind kind = Kind::none;
    core::wstring text;

    static KeyPredicate none() { return {}; }
    static KeyPredicate condition(core::wstring text) { return {Kind::condition, std::move(text)}; }
    static KeyPredicate unconstrained() { return {Kind::unconstrained, {}}; }
    bool isCondition() const { return kind == Kind::condition; }
};

// The engine SQL literal of the value in `column` of the reader's current row, by its type kind:
// UNDEFINED, TRUE/FALSE, a number, DATETIME(y,m,d,h,m,s), a double-quoted string, 0x and hex
// digits, a record reference, NULL; nothing for other kinds.
core::wstring keyLiteral(IRecordReader* values, int32_t column);

// Nulls sort before every value in ascending order and after every value in descending order.
// `values` holds one value per key, in key order, on its current row.
class KeysetPredicates {
public:
    KeysetPredicates(const std::vector<CursorKey>& keys, IRecordReader* values) : keys_(keys), values_(values) {}

    // Rows strictly after the remembered row.
    // Without keys there is no order to continue in: nothing is after or before a row.
    KeyPredicate after() const { return keys_.empty() ? KeyPredicate::none() : afterFrom(0); }
    // Rows at or after it.
    KeyPredicate from() const { return keys_.empty() ? KeyPredicate::unconstrained() : fromFrom(0); }
    // Rows before it, or at or before it.
    KeyPredicate before(bool inclusive) const {
        if (keys_.empty()) return inclusive ? KeyPredicate::unconstrained() : KeyPredicate::none();
        return beforeFrom(0, inclusive);
    }

private:
    KeyPredicate afterFrom(size_t i) const;
    KeyPredicate fromFrom(size_t i) const;
    KeyPredicate beforeFrom(size_t i, bool inclusive) const;
    bool isNull(size_t i) const;

    const std::vector<CursorKey>& keys_;
    IRecordReader* values_;
};

}  // namespace korvane
