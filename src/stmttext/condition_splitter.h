// splitConditionByScope: the part of a condition that one further query level can evaluate (the
// rest was evaluated by the main level before its rows were stored).
#pragma once

#include <cstdint>

#include "stmtmodel/sql_fragment.h"

namespace korvane {

// The part of the condition that reads a further level, for level n; null when nothing is left.
// An existence test stays whole when it correlates with a level that n does not read itself.
SqlFragmentRef splitConditionByScope(const SqlFragmentRef& condition, int32_t levelNumber);

// NOT of a condition. Over a condition that reads a further level (an existence test, or an AND,
// OR or NOT over one) the NOT goes down through AND and OR (De Morgan) and NOT NOT, into the
// existence tests: NOT (a AND b) chooses what (NOT a) OR (NOT b) chooses, main rows and rows of
// the further level alike. Every other condition is NOT of itself, as the engine evaluates it.
SqlFragmentRef negatedCondition(const SqlFragmentRef& condition);

}  // namespace korvane
