// The keyset cursor's scanner errors: the message is filled, never used as a printf format.
#include "dataaccess/cursor_error.h"

#include "platform/core/messages.h"
#include "schema/database_exception.h"

namespace korvane {

void raise_cursor_error(int32_t messageId, const core::FormatArg& first, const core::FormatArg& second) {
    core::wstring text = core::format_message(static_cast<unsigned>(messageId), {first, second});
    throw DataBaseException(db_error_statement, std::move(text), {}, messageId);
}

}  // namespace korvane
