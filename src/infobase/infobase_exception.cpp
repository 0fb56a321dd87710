// The infobase error, its text and the mapping of file engine errors onto it.
#include "infobase/infobase_exception.h"

#include "platform/core/exception_kinds.h"
#include "platform/core/exception_object.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/messages.h"

namespace korvane {

core::wstring infobase_error_text(int32_t code, const core::wstring& argument) {
    if (code < 1 || code > 26) return {};
    core::wstring text = core::load_message(static_cast<unsigned>(64 + code));
    if (!text.empty() && !argument.empty()) {
        text += u'\n';
        text += argument;
    }
    return text;
}

namespace {
// A saved infobase error comes back as this class.
const core::ExceptionKindRegistrar infobase_exception_kind(InfoBaseException::kind_id, [] {
    return std::unique_ptr<core::Exception>(std::make_unique<InfoBaseException>());
});
}  // namespace

void InfoBaseException::serialize(core::ListOutStream& out) const {
    out.putBeginOfList();
    core::Exception::serialize(out);
    out.put(static_cast<int>(code_));
    out.putEndOfList();
}

void InfoBaseException::deserialize(core::ListInStream& in) {
    in.getBeginOfList();
    core::Exception::deserialize(in);
    code_ = in.getInt();
    in.getEndOfList();
}

InfoBaseException::InfoBaseException() : InfoBaseException(0, {}) {}

InfoBaseException::InfoBaseException(int32_t code, const core::wstring& argument)
    : core::Exception(kind_id, infobase_error_text(code, argument)), code_(code) {}

InfoBaseException InfoBaseException::fromException(int32_t code, const core::Exception& e) {
    InfoBaseException error(code, e.text());
    error.setInner(core::make_exception_object(e));
    return error;
}

namespace {
constexpr unsigned msg_held_by_schema_change = 551;  // the data file's name
}  // namespace

InfoBaseException toInfoBaseException(int32_t engineCode, const core::Exception& engineError) {
    switch (engineCode) {
        case 0:
            return InfoBaseException(0, {});
        case 1:
            return InfoBaseException::fromException(5, engineError);
        case 5:
            return InfoBaseException::fromException(10, engineError);
        case 7:
            return InfoBaseException::fromException(20, engineError);
        case 10:
            return InfoBaseException::fromException(6, engineError);
        case 12:
            return InfoBaseException::fromException(11, engineError);
        case 13: {
            // In use as for 12, saying that a change of the schema in another session holds it.
            InfoBaseException error = InfoBaseException::fromException(11, engineError);
            error.setText(core::format_message(msg_held_by_schema_change, {engineError.text()}));
            return error;
        }
        case 128:
            // A damaged data file is the data file's fault ("cannot be opened"), not the
            // temporary database's.
            return InfoBaseException::fromException(5, engineError);
        default:
            return InfoBaseException::fromException(26, engineError);
    }
}

}  // namespace korvane
