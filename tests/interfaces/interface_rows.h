// The rows the interface tests hold the headers against: per interface its id and, per operation,
// the slot its table gives (3 is the first after query-interface, add-reference and release) beside
// the slot computed from the member pointer; and the compile-time shape of an operation.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/guid.h"
#include "support/vtable_slot.h"

namespace interface_rows {

struct OperationRow {
    std::string operation;
    size_t slot;
    size_t expected;
};

struct InterfaceTable {
    const char* interface;
    const core::GUID* iid;
    std::optional<core::GUID> expectedIid;  // none where the table gives no id
    std::vector<OperationRow> rows;
};

// A class that adds one operation to I: that operation takes the slot right after I's last, so its
// row holds where I's table ends (a caller built to the table must find nothing beyond it).
template <class I>
struct OneMore : I {
    virtual void oneMore() {}
};

inline void check(const std::vector<InterfaceTable>& tables) {
    for (const InterfaceTable& table : tables) {
        SCOPED_TRACE(table.interface);
        if (table.expectedIid) {
            EXPECT_EQ(*table.iid, *table.expectedIid);
        }
        for (const OperationRow& row : table.rows) EXPECT_EQ(row.slot, row.expected) << row.operation;
    }
}

}  // namespace interface_rows

// An operation by its name in the table.
#define OP(I, op, expected) \
    interface_rows::OperationRow { #op, test_support::slot_of(&I::op), expected }
// An operation the table names otherwise than the header does (the label gives both).
#define OP_AS(I, label, member, expected) \
    interface_rows::OperationRow { label, test_support::slot_of(&I::member), expected }
// An overloaded operation, picked by its type.
#define OP_CAST(I, label, type, member, expected) \
    interface_rows::OperationRow { label, test_support::slot_of(static_cast<type>(&I::member)), expected }
// The row that holds where I's table ends.
#define END(I, lastSlot)                                                                                     \
    interface_rows::OperationRow {                                                                           \
        "(after the last slot)", test_support::slot_of(&interface_rows::OneMore<I>::oneMore), (lastSlot) + 1 \
    }

// The operation's type is exactly the one its table gives.
#define OPERATION_TYPE(I, op, ...) static_assert(std::is_same_v<decltype(&I::op), __VA_ARGS__>, #I "::" #op)
// An overloaded operation: the overload of that type exists.
#define OVERLOAD_TYPE(I, op, ...) \
    static_assert(std::is_same_v<decltype(static_cast<__VA_ARGS__>(&I::op)), __VA_ARGS__>, #I "::" #op)
