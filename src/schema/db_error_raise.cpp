// Raising statement errors by message id.
#include "schema/db_error_raise.h"

#include "platform/core/messages.h"
#include "schema/database_exception.h"

namespace korvane {

// Turns a numbered message into a DataBaseException and throws it, so control never comes back to
// the caller. The two statement forms append the position's text when a position is given; the
// last form takes the error kind from its caller and has no position.
void raise_db_error_args(IStatementPosition* position, int32_t messageId, std::initializer_list<core::FormatArg> args) {
    core::wstring detail = core::format_message(static_cast<unsigned>(messageId), args);
    if (position != nullptr) {
        core::wstring where;
        position->positionText(where);
        detail += where;
    }
    throw DataBaseException(db_error_statement, std::move(detail), {}, messageId);
}

void raise_db_error_line(IStatementPosition* position, int32_t messageId, const core::wstring& line) {
    core::wstring detail = core::load_message(static_cast<unsigned>(messageId));
    if (position != nullptr) {
        core::wstring where;
        position->positionText(where);
        detail += where;
    }
    detail += u'\n';
    detail += line;
    throw DataBaseException(db_error_statement, std::move(detail), {}, messageId);
}

void raise_db_message(int32_t kind, int32_t messageId, std::initializer_list<core::FormatArg> args) {
    const core::wstring text = core::format_message(static_cast<unsigned>(messageId), args);
    DataBaseException error(kind, text, {}, messageId);
    // The constructor composed a text from the kind, which for kind 1 omits the detail; this makes
    // the formatted message the whole text.
    error.setText(text);
    throw error;
}

}  // namespace korvane
