// The third start-up routine: the presentations of the standard events, given to the log manager.
#include <cassert>

#include "interfaces/event_log.h"
#include "interfaces/standard_events.h"
#include "module/startup_routines.h"
#include "platform/core/messages.h"

namespace korvane {

void register_event_presentations(core::SCOM_Process* process) {
    assert(process != nullptr);
    core::InterfacePtr<ILogMngr> manager;
    // Without the log manager service nobody would read the presentations.
    if (process->queryInterface(ILogMngr::iid, manager.putVoid()) != core::S_OK || !manager) return;
    for (const StandardEvent& event : standard_events)
        manager->registerPresentation(event.id, core::load_message(event.presentationMessage));
}

}  // namespace korvane
