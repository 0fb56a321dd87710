// The engine's exception class and its raise helper.
#include "platform/engine/database_exception.h"

namespace lodrix {

DatabaseException8::DatabaseException8(int32_t code, core::wstring text)
    : core::Exception(kind_id, std::move(text)), code_(code) {}

void raise(int32_t code, const std::string& text) {
    throw DatabaseException8(code, core::from_utf8(text));
}

}  // namespace lodrix
