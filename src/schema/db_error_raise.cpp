// Raising statement errors by message id.
#include "schema/db_error_raise.h"

#include "schema/database_exception.h"

namespace korvane {

void raise_db_error_args(IStatementPosition* position, int32_t messageId,
                         std::initializer_list<MessageArg> args) {
    core::wstring detail = format_db_message(messageId, args);
    if (position != nullptr) {
        core::wstring where;
        position->positionText(where);
        detail += where;
    }
    throw DataBaseException(db_error_statement, std::move(detail), {}, messageId);
}

}  // namespace korvane
