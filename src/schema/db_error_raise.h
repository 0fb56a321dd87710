// The raise helpers of the database layer: a message by id, filled with typed arguments, thrown as
// a statement error (kind 3) that ends with the statement's position when one is given.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "interfaces/statement_position.h"
#include "schema/db_message.h"

namespace korvane {

[[noreturn]] void raise_db_error_args(IStatementPosition* position, int32_t messageId,
                                      std::initializer_list<MessageArg> args);

[[noreturn]] inline void raise_db_error(IStatementPosition* position, int32_t messageId) {
    raise_db_error_args(position, messageId, {});
}

[[noreturn]] inline void raise_db_error1(IStatementPosition* position, int32_t messageId,
                                         MessageArg arg) {
    raise_db_error_args(position, messageId, {std::move(arg)});
}

[[noreturn]] inline void raise_db_error_fmt(IStatementPosition* position, int32_t messageId,
                                            MessageArg first, MessageArg second) {
    raise_db_error_args(position, messageId, {std::move(first), std::move(second)});
}

}  // namespace korvane
