// splitConditionByScope: the part of a condition that one further query level can evaluate (the
// rest was evaluated by the main level before its rows were stored).
#pragma once

#include <cstdint>

#include "stmtmodel/sql_fragment.h"

namespace korvane {

// The part of the condition that reads a further level, for level n; null when nothing is left.
// An existence test stays whole when it correlates with a level that n does not read itself.
SqlFragmentRef splitConditionByScope(const SqlFragmentRef& condition, int32_t levelNumber);

}  // namespace korvane
