// core::ContextException: an error meant for the author of a script, shown to them as it is.
#pragma once

#include "platform/core/exception.h"

namespace core {

class ContextException : public Exception {
public:
    // The kind of ordinary script errors.
    static constexpr GUID kind_id = make_guid("{9EB54383-09BD-4F22-BDDE-B7B67ECFBA52}");
    // The kind of the report of an index or a key that a collection does not have.
    static constexpr GUID bad_index_kind = make_guid("{F08D92F8-9EB2-4E19-9DD9-977D907CEC2D}");

    explicit ContextException(wstring text) : Exception(kind_id, std::move(text)) {}
    // `inner` may carry the exception object of the error behind this one.
    ContextException(const GUID& kind, wstring text, InterfacePtr<IExceptionObject> inner = {})
        : Exception(kind, std::move(text), std::move(inner)) {}

    std::unique_ptr<Exception> clone() const override { return std::make_unique<ContextException>(*this); }
    void assignFrom(const core::Exception& e) override { core::assign_by_class<ContextException, Exception>(*this, e); }
    [[noreturn]] void rethrow() const override { throw *this; }
};

}  // namespace core
