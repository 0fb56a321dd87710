// korvane::LogMngr: the process-wide event log service: the presentations of event ids and the
// texts of the event log's errors.
#pragma once

#include <unordered_map>
#include <utility>

#include "interfaces/event_log.h"
#include "platform/core/case_fold.h"
#include "platform/core/mutex.h"
#include "platform/core/object.h"

namespace korvane {

class LogMngr final : public core::Implements<ILogMngr, core::MutexPart> {
public:
    LogMngr();

    // Replaces what was registered for the id in any letter case: the last registration wins.
    void registerPresentation(const core::wstring& eventId, const core::wstring& presentation) override;
    // The empty text for an id that was never registered.
    void presentation(core::wstring& out, const core::wstring& eventId) override;
    void errorText(core::wstring& out, int code) override;

private:
    // The id as registered, and its presentation, by id compared without regard to letter case.
    std::unordered_map<core::wstring, std::pair<core::wstring, core::wstring>, core::NoCaseHash, core::NoCaseEqual>
        presentations_;
};

}  // namespace korvane
