// The log manager service: a table of event presentations under the service's mutex.
#include "eventlog/log_mngr.h"

#include <mutex>

#include "eventlog/log_mngr_exception.h"

namespace korvane {

LogMngr::LogMngr() { presentations_.reserve(100); }

void LogMngr::registerPresentation(const core::wstring& eventId, const core::wstring& presentation) {
    std::lock_guard guard(mutex());
    presentations_.erase(eventId);
    presentations_.emplace(eventId, std::make_pair(eventId, presentation));
}

void LogMngr::presentation(core::wstring& out, const core::wstring& eventId) {
    std::lock_guard guard(mutex());
    auto it = presentations_.find(eventId);
    out = it == presentations_.end() ? core::wstring() : it->second.second;
}

void LogMngr::errorText(core::wstring& out, int code) { out = log_error_text(code); }

}  // namespace korvane
