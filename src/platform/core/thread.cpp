// One interruption flag per thread, shared with the handles given out for it.
#include "platform/core/thread.h"

namespace core {

namespace {
const std::shared_ptr<std::atomic<bool>>& own_flag() {
    thread_local const auto flag = std::make_shared<std::atomic<bool>>(false);
    return flag;
}
}  // namespace

Thread Thread::current() { return Thread(own_flag()); }

bool Thread::interrupted() { return own_flag()->exchange(false); }

void Thread::interrupt() const { flag_->store(true); }

bool Thread::isInterruptRequested() const { return flag_->load(); }

}  // namespace core
