// The interruption exception.
#include "platform/core/thread_death.h"

#include "platform/core/thread.h"

namespace core {

// The default constructor supplies a standard message; throw_if_interrupted consumes the pending
// request before throwing, so one request throws once.
ThreadDeath::ThreadDeath() : ThreadDeath(u"The thread was interrupted.") {}

ThreadDeath::ThreadDeath(wstring text) : Exception(kind_id, std::move(text)) {}

void throw_if_interrupted() {
    if (Thread::interrupted()) throw ThreadDeath();
}

}  // namespace core
