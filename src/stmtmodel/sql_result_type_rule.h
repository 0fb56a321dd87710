// SqlResultTypeRule: how a node's result type is found when the statement texts are written: a
// fixed kind, the type of one operand, or the explicit type of a CAST.
#pragma once

#include <cstdint>

#include "stmtmodel/sql_ref_counted.h"

namespace korvane {

class SqlResultTypeRule : public SqlRefCounted {
public:
    enum Mode : int32_t { fixed_kind = 0, operand_type = 1, explicit_type = 2 };
    SqlResultTypeRule(int32_t mode_, int32_t value_, int32_t parameter_)
        : mode(mode_), value(value_), parameter(parameter_) {}
    int32_t mode;
    int32_t value;      // the fixed kind (mode 0) or the operand index (mode 1)
    int32_t parameter;  // the node's kind, or the function's parameter
};

}  // namespace korvane
