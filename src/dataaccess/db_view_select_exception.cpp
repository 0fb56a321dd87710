// The filtered-selection error.
#include "dataaccess/db_view_select_exception.h"

#include "platform/core/exception_kinds.h"

namespace korvane {

// Builds the error from a text and an optional inner error under its own kind_id, and registers a
// function that makes a blank one. It adds no fields, so the inherited saving and loading suffice.
DBViewSelectException::DBViewSelectException() : DBViewSelectException(core::wstring()) {}

DBViewSelectException::DBViewSelectException(core::wstring text, core::InterfacePtr<core::IExceptionObject> inner)
    : core::Exception(kind_id, std::move(text), std::move(inner)) {}

namespace {
const core::ExceptionKindRegistrar view_select_exception_registrar(DBViewSelectException::kind_id, [] {
    return std::unique_ptr<core::Exception>(std::make_unique<DBViewSelectException>());
});
}  // namespace

}  // namespace korvane
