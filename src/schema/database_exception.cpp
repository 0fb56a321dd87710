// The database error and the composition of its text from its kind and detail.
#include "schema/database_exception.h"

#include "platform/core/exception_kinds.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/messages.h"

namespace korvane {

DataBaseException::DataBaseException() : DataBaseException(db_error_none, {}) {}

DataBaseException::DataBaseException(int32_t code, core::wstring detail,
                                     core::InterfacePtr<core::IExceptionObject> inner, int32_t messageId)
    : core::Exception(kind_id, database_error_text(code, detail), std::move(inner)),
      code_(code),
      detail_(std::move(detail)),
      messageId_(messageId) {}

namespace {
// A saved database error comes back as this class.
const core::ExceptionKindRegistrar registrar(DataBaseException::kind_id, [] {
    return std::unique_ptr<core::Exception>(std::make_unique<DataBaseException>());
});
}  // namespace

void DataBaseException::serialize(core::ListOutStream& out) const {
    out.putBeginOfList();
    core::Exception::serialize(out);
    out.put(static_cast<int>(code_));
    out.put(detail_);
    out.putEndOfList();
}

void DataBaseException::deserialize(core::ListInStream& in) {
    in.getBeginOfList();
    core::Exception::deserialize(in);
    code_ = in.getInt();
    detail_ = in.getString();
    messageId_ = 0;  // the saved form keeps code and detail only
    in.getEndOfList();
}

bool DataBaseException::isForScriptAuthor() const {
    switch (code_) {
        case 0:
        case 1:
        case 2:
        case 5:
        case 6:
        case 7: return true;
        default: return false;
    }
}

int32_t database_error_message_id(int32_t kind) {
    switch (kind) {
        case db_error_lock: return 450;
        case db_error_engine: return 451;
        case db_error_statement: return 452;
        case db_error_internal: return 453;
        case db_error_engine5: return 457;
        case db_error_engine6: return 458;
        case db_error_broken: return 454;
        default: return 0;
    }
}

core::wstring database_error_text(int32_t kind, const core::wstring& detail) {
    const int32_t id = database_error_message_id(kind);
    if (id == 0) return {};
    // The lock kind's own message names the locked table; a refusal that cannot name it (one the
    // engine reports) says so without the name, never with the bare pattern.
    const unsigned textId = kind == db_error_lock ? 459u : static_cast<unsigned>(id);
    core::wstring text = core::load_message(textId);
    const bool showsDetail = kind >= db_error_engine && kind <= db_error_engine6;
    if (showsDetail && !text.empty() && !detail.empty()) {
        text += u'\n';
        text += detail;
    }
    return text;
}

void raise_commit_refused() {
    throw DataBaseException(db_error_lock, u"the commit waited for another connection in vain");
}

}  // namespace korvane
