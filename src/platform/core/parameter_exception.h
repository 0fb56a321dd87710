// core::ParameterException: the script error raised by the parameter reports (parameter_reports.h).
#pragma once

#include <cstdint>

#include "platform/core/context_exception.h"

namespace core {

// A ContextException (same kind, so it is saved and shown as one) that also tells, in process, which
// report raised it and for which parameter (counted from 0; -1 for a property).
class ParameterException final : public ContextException {
public:
    enum class Reason { TypeMismatch, ValueMismatch, PropertyTypeMismatch, CtorTypeMismatch };

    ParameterException(Reason reason, int32_t parameter, wstring text)
        : ContextException(std::move(text)), reason_(reason), parameter_(parameter) {}

    Reason reason() const { return reason_; }
    int32_t parameter() const { return parameter_; }

    std::unique_ptr<Exception> clone() const override { return std::make_unique<ParameterException>(*this); }
    void assignFrom(const core::Exception& e) override {
        core::assign_by_class<ParameterException, ContextException>(*this, e);
    }
    [[noreturn]] void rethrow() const override { throw *this; }

private:
    Reason reason_;
    int32_t parameter_;
};

}  // namespace core
