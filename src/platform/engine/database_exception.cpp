// The engine's exception class, its saved form, and its raise helper.
#include "platform/engine/database_exception.h"

#include "platform/core/exception_kinds.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"

namespace lodrix {

namespace {
// A saved engine exception loads back as its own class.
const core::ExceptionKindRegistrar registrar(DatabaseException8::kind_id,
                                             [] { return std::unique_ptr<core::Exception>(new DatabaseException8()); });
}  // namespace

DatabaseException8::DatabaseException8(int32_t code, core::wstring text)
    : core::Exception(kind_id, std::move(text)), code_(code) {}

void DatabaseException8::serialize(core::ListOutStream& out) const {
    out.putBeginOfList();
    core::Exception::serialize(out);
    out.put(static_cast<int>(code_));
    out.putEndOfList();
}

void DatabaseException8::deserialize(core::ListInStream& in) {
    in.getBeginOfList();
    core::Exception::deserialize(in);
    code_ = in.getInt();
    in.skipListContent();  // items of later versions
    in.getEndOfList();
}

void raise(int32_t code, const std::string& text) { throw DatabaseException8(code, core::from_utf8(text)); }

}  // namespace lodrix
