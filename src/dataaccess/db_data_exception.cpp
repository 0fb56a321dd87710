// The data-access error and its saved form.
#include "dataaccess/db_data_exception.h"

#include "platform/core/exception_kinds.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"

namespace korvane {

// Adds a numeric code to the platform's exception and saves and restores both. The public
// constructors pass this class's kind_id to the protected one, which a derived class calls with
// its own kind. On loading, the registrar's function supplies a blank object with code 0, and
// deserialize() fills it in the order in which serialize() wrote it.
DBDataException::DBDataException() : DBDataException(0, {}) {}

DBDataException::DBDataException(int32_t code, core::wstring text, core::InterfacePtr<core::IExceptionObject> inner)
    : DBDataException(kind_id, code, std::move(text), std::move(inner)) {}

DBDataException::DBDataException(const core::GUID& kind, int32_t code, core::wstring text,
                                 core::InterfacePtr<core::IExceptionObject> inner)
    : core::Exception(kind, std::move(text), std::move(inner)), code_(code) {}

namespace {
// A saved data-access error comes back as this class.
const core::ExceptionKindRegistrar data_exception_registrar(DBDataException::kind_id, [] {
    return std::unique_ptr<core::Exception>(std::make_unique<DBDataException>());
});
}  // namespace

void DBDataException::serialize(core::ListOutStream& out) const {
    out.putBeginOfList();
    core::Exception::serialize(out);
    out.put(static_cast<int>(code_));
    out.putEndOfList();
}

void DBDataException::deserialize(core::ListInStream& in) {
    in.getBeginOfList();
    core::Exception::deserialize(in);
    code_ = in.getInt();
    // Without this, an extra item after the code would stand where getEndOfList() expects the end
    // of the list.
    in.skipListContent();
    in.getEndOfList();
}

}  // namespace korvane
