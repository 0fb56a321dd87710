// The raise helpers of the database layer: a message by id, filled with typed arguments (never used
// as a printf format), thrown as a statement error (kind 3) ending with the statement's position.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "interfaces/statement_position.h"
#include "platform/core/format.h"

namespace korvane {

[[noreturn]] void raise_db_error_args(IStatementPosition* position, int32_t messageId,
                                      std::initializer_list<core::FormatArg> args);

[[noreturn]] inline void raise_db_error(IStatementPosition* position, int32_t messageId) {
    raise_db_error_args(position, messageId, {});
}

[[noreturn]] inline void raise_db_error1(IStatementPosition* position, int32_t messageId, const core::FormatArg& arg) {
    raise_db_error_args(position, messageId, {arg});
}

[[noreturn]] inline void raise_db_error_fmt(IStatementPosition* position, int32_t messageId,
                                            const core::FormatArg& first, const core::FormatArg& second) {
    raise_db_error_args(position, messageId, {first, second});
}

// A statement error whose message (its text as it stands) and position are followed, on a line of
// their own, by `line`: what the error names beside its message.
[[noreturn]] void raise_db_error_line(IStatementPosition* position, int32_t messageId, const core::wstring& line);

// A database error of `kind` whose whole text is the message `messageId` filled with `args` (no
// heading of the kind, no statement position): for errors that are no statement's (a lock wait
// that ran out, a closed database).
[[noreturn]] void raise_db_message(int32_t kind, int32_t messageId, std::initializer_list<core::FormatArg> args);

}  // namespace korvane
