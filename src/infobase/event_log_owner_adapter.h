// EventLogOwnerAdapter: what the event log reads of its file infobase, given to the log in place of
// the infobase itself so that the log's counted reference does not keep the infobase alive.
#pragma once

#include "interfaces/event_log.h"
#include "platform/core/object.h"

namespace korvane {

class FileInfoBase;

class EventLogOwnerAdapter : public core::Implements<IEventLogOwner> {
  public:
    EventLogOwnerAdapter() = default;
    void setInfoBase(FileInfoBase* infoBase) { infoBase_ = infoBase; }

    void eventLogSettings(core::GUID& infobaseId, int& threshold) override;
    uint32_t sessionNumber() override;
    void applicationName(core::wstring& out) override;
    void computerName(core::wstring& out) override;
    void currentUserId(core::GUID& out) override;

  private:
    FileInfoBase* infoBase_ = nullptr;  // not counted; cleared when the infobase detaches its log
};

}  // namespace korvane
