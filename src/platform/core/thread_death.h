// core::ThreadDeath: thrown by work that stops because its thread was interrupted.
#pragma once

#include "platform/core/exception.h"

namespace core {

// Handlers that swallow errors must let this one pass: it carries the request to stop.
class ThreadDeath : public Exception {
public:
    static constexpr GUID kind_id = make_guid("{5B0E7D0A-3E6C-4F7A-9C21-8D4B6A2F1E37}");

    ThreadDeath();
    explicit ThreadDeath(wstring text);

    std::unique_ptr<Exception> clone() const override { return std::make_unique<ThreadDeath>(*this); }
    void assignFrom(const core::Exception& e) override { core::assign_by_class<ThreadDeath, Exception>(*this, e); }
    [[noreturn]] void rethrow() const override { throw *this; }
};

// Throws ThreadDeath when the calling thread was asked to stop (the request is consumed).
void throw_if_interrupted();

}  // namespace core
