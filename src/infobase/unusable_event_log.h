// UnusableEventLog: what a file infobase keeps in place of an event log it could not open (a
// damaged "Z7k5.log"): the infobase opens and works on its data, and every use of the log ends in
// the error the log's opening met, which names the file and says how to go on.
#pragma once

#include <cstdlib>
#include <memory>

#include "interfaces/event_log.h"
#include "platform/core/exception.h"
#include "platform/core/object.h"

namespace korvane {

class UnusableEventLog : public core::Implements<IEventLog> {
  public:
    explicit UnusableEventLog(const core::Exception& refusal) : refusal_(refusal.clone()) {}

    void writeEvent(const EventLogEventId&, const core::wstring&, const core::GUID&, const core::Value&,
                    const core::wstring&) override {
        refuse();
    }
    uint64_t readForward(uint64_t, unsigned, const EventLogFilter&, std::vector<EventLogRecord>&) override { refuse(); }
    uint64_t readBackward(uint64_t, unsigned, const EventLogFilter&, std::vector<EventLogRecord>&) override { refuse(); }
    void getDictionaryLists(EventLogNameLists&) override { refuse(); }
    void reduce(int, const core::Date&, core::IFile*) override { refuse(); }
    void extract(const EventLogFilter&, core::IFile*) override { refuse(); }

  private:
    [[noreturn]] void refuse() const {
        refusal_->rethrow();
        std::abort();  // rethrow never returns
    }

    std::unique_ptr<core::Exception> refusal_;
};

}  // namespace korvane
