// core::LocaleException: a locale that cannot be found or used.
#pragma once

#include "platform/core/exception.h"

namespace core {

class LocaleException : public Exception {
public:
    static constexpr GUID kind_id = make_guid("{A1D47247-55CE-4FEA-A080-CE600BBACB3B}");

    explicit LocaleException(wstring text, InterfacePtr<IExceptionObject> inner = {})
        : Exception(kind_id, std::move(text), std::move(inner)) {}

    std::unique_ptr<Exception> clone() const override {
        return std::make_unique<LocaleException>(*this);
    }
    [[noreturn]] void rethrow() const override { throw *this; }
};

}  // namespace core
