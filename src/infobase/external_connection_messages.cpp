// The external-connection error texts and the external-connection error.
#include "infobase/external_connection_messages.h"

#include "infobase/external_connection_exception.h"
#include "module/module_instance.h"
#include "platform/core/exception_kinds.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/messages.h"

namespace korvane {

core::wstring ExternalConnectionMessages::textOf(int32_t code) {
    return code == 1 ? core::load_message(550) : core::wstring();
}

namespace {
// A saved external-connection error comes back as its own class.
const core::ExceptionKindRegistrar external_connection_exception_kind(ExternalConnectionException::kind_id, [] {
    return std::unique_ptr<core::Exception>(std::make_unique<ExternalConnectionException>());
});

// The text through the message source the process knows (the host may offer its own), else ours.
core::wstring external_connection_text(int32_t code) {
    auto messages = create_module_instance<IExternalConnectionMessages>(CLSID_ExternalConnectionMessages);
    return messages ? messages->messageText(code) : ExternalConnectionMessages::textOf(code);
}
}  // namespace

ExternalConnectionException::ExternalConnectionException() : core::Exception(kind_id, {}) {}

ExternalConnectionException::ExternalConnectionException(int32_t code)
    : core::Exception(kind_id, external_connection_text(code)), code_(code) {}

void ExternalConnectionException::serialize(core::ListOutStream& out) const {
    out.putBeginOfList();
    core::Exception::serialize(out);
    out.put(static_cast<int>(code_));
    out.putEndOfList();
}

void ExternalConnectionException::deserialize(core::ListInStream& in) {
    in.getBeginOfList();
    core::Exception::deserialize(in);
    code_ = in.getInt();
    in.getEndOfList();  // items a later writer appended are skipped
}

}  // namespace korvane
