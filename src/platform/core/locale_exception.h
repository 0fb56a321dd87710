// core::LocaleException: a locale name that the locale data does not know.
#pragma once

#include "platform/core/exception.h"

namespace core {

class LocaleException : public Exception {
public:
    static constexpr GUID kind_id = make_guid("{5B0E2C61-7A4D-4E8F-9C3B-1D6A2F4E8B07}");

    explicit LocaleException(wstring localeName);

    const wstring& localeName() const { return localeName_; }

    std::unique_ptr<Exception> clone() const override { return std::make_unique<LocaleException>(*this); }
    void assignFrom(const core::Exception& e) override { core::assign_by_class<LocaleException, Exception>(*this, e); }
    [[noreturn]] void rethrow() const override { throw *this; }
    // {<base form>, locale name}
    void serialize(ListOutStream& out) const override;
    void deserialize(ListInStream& in) override;

private:
    wstring localeName_;
};

}  // namespace core
