// The SQL executor's statement error.
#include "platform/engine/sql_error.h"

namespace lodrix {

SqlError::SqlError(Kind kind, const std::string& message) : core::Exception(core::from_utf8(message)), kind_(kind) {}

}  // namespace lodrix
