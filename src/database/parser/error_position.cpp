// The position text of statement errors.
#include "database/parser/error_position.h"

#include <string>

namespace korvane {

// Formats where a statement error occurred by asking the stored lexer at the moment of the call,
// not at creation.
core::InterfacePtr<SqlErrorPosition> SqlErrorPosition::create(const SqlLexer* lexer) {
    core::InterfacePtr<SqlErrorPosition> result(new SqlErrorPosition());
    result->lexer_ = lexer;
    return result;
}

void SqlErrorPosition::positionText(core::wstring& out) {
    // Without a lexer the position reads 0.
    const int32_t position = lexer_ != nullptr ? lexer_->errorPosition() : 0;
    out = u" (pos=" + core::ascii_to_wide(std::to_string(position)) + u")";
}

}  // namespace korvane
