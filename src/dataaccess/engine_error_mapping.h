// map_engine_exception: the one road by which a file engine failure becomes a database error.
#pragma once

#include <cstdint>

#include "platform/engine/database_exception.h"

namespace korvane {

// The database error kind of an engine code: 34 → 2, 36 and 12 (a lock wait that ran out) → 1,
// 40/127/128/129 → 5, 52 → 6, any other → 4.
int32_t engine_error_kind(int32_t engineCode);

// Throws the korvane::DataBaseException of the engine failure: its kind by the engine code, the
// engine's text as detail and the engine failure as inner object. A statement beyond the engine's
// limits (code 130) is kind 4 as any other, its detail naming the limit in the engine's words.
[[noreturn]] void map_engine_exception(const lodrix::DatabaseException8& engineError);

// Runs an operation with engine failures mapped onto database errors (map_engine_exception).
template <class Operation>
auto engine_errors_mapped(Operation&& operation) {
    try {
        return operation();
    } catch (const lodrix::DatabaseException8& e) {
        map_engine_exception(e);
    }
}

}  // namespace korvane
