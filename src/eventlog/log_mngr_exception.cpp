// The event log's error, its text, and its registration as an exception kind.
#include "eventlog/log_mngr_exception.h"

#include "interfaces/event_log.h"
#include "platform/core/exception_kinds.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/messages.h"
#include "platform/core/scom_process.h"

namespace korvane {

namespace {
// A saved log error comes back as this class.
const core::ExceptionKindRegistrar registrar(LogMngrException::kind_id, [] {
    return std::unique_ptr<core::Exception>(std::make_unique<LogMngrException>());
});

// The log manager of the process gives the text; without one (a tool with no process) the same
// table is read directly, so the error never loses its text.
core::wstring text_of(int32_t code) {
    if (auto manager = core::current_service<ILogMngr>()) {
        core::wstring text;
        manager->errorText(text, code);
        return text;
    }
    return log_error_text(code);
}
}  // namespace

core::wstring log_error_text(int32_t code) {
    if (code == LogMngrException::not_this_log) return core::load_message(600);
    return {};
}

LogMngrException::LogMngrException(int32_t code, core::InterfacePtr<core::IExceptionObject> inner)
    : core::Exception(kind_id, text_of(code), std::move(inner)), code_(code) {}

LogMngrException::LogMngrException(int32_t code, core::wstring text, core::InterfacePtr<core::IExceptionObject> inner)
    : core::Exception(kind_id, std::move(text), std::move(inner)), code_(code) {}

LogMngrException damaged_log_error(const core::wstring& fileName, const core::wstring& detail) {
    if (detail.empty())
        return LogMngrException(LogMngrException::not_this_log, core::format_message(msg_log_damaged, {fileName}));
    return LogMngrException(LogMngrException::not_this_log,
                            core::format_message(msg_log_damaged_as, {fileName, detail}));
}

void LogMngrException::serialize(core::ListOutStream& out) const {
    out.putBeginOfList();
    core::Exception::serialize(out);
    out.put(static_cast<int>(code_));
    out.putEndOfList();
}

void LogMngrException::deserialize(core::ListInStream& in) {
    in.getBeginOfList();
    core::Exception::deserialize(in);
    code_ = in.getInt();
    in.getEndOfList();
}

}  // namespace korvane
