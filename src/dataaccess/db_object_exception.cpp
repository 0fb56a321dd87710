// The data-access error about one object and its saved form.
#include "dataaccess/db_object_exception.h"

#include "platform/core/exception_kinds.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "schema/record_ref_list.h"

namespace korvane {

// Extends the data-access error with an info number and a record reference, saved in a list around
// the base class's own list. The constructors and the registrar use the same kind_id, so a saved
// error comes back as this class and not as its base.
DBObjectException::DBObjectException() : DBObjectException(4, 0, TableRecordRef(), {}) {}

DBObjectException::DBObjectException(int32_t code, int32_t info, const TableRecordRef& record, core::wstring text,
                                     core::InterfacePtr<core::IExceptionObject> inner)
    : DBDataException(kind_id, code, std::move(text), std::move(inner)), info_(info), record_(record) {}

namespace {
const core::ExceptionKindRegistrar object_exception_registrar(DBObjectException::kind_id, [] {
    return std::unique_ptr<core::Exception>(std::make_unique<DBObjectException>());
});
}  // namespace

void DBObjectException::serialize(core::ListOutStream& out) const {
    out.putBeginOfList();
    DBDataException::serialize(out);
    out.put(static_cast<int>(info_));
    // The record follows info, and deserialize() reads the two in this order with the matching
    // read_record_ref().
    write_record_ref(out, record_);
    out.putEndOfList();
}

void DBObjectException::deserialize(core::ListInStream& in) {
    // Read into locals first: a malformed list leaves the exception as it was.
    in.getBeginOfList();
    DBObjectException read;
    // The qualified call reads only the inner list with the base form and the code; a plain
    // read.deserialize(in) would enter this method again.
    read.DBDataException::deserialize(in);
    const int32_t info = in.getInt();
    TableRecordRef record;
    read_record_ref(in, record);
    in.skipListContent();
    in.getEndOfList();
    read.info_ = info;
    read.record_ = record;
    *this = read;
}

}  // namespace korvane
