// korvane::DBViewSelectException: the condition text of a filtered selection cannot be built.
#pragma once

#include <memory>

#include "platform/core/exception.h"

namespace korvane {

class DBViewSelectException : public core::Exception {
public:
    static constexpr core::GUID kind_id = core::make_guid("{4775C762-429D-47C5-ACF9-B91FEA41A880}");

    DBViewSelectException();
    explicit DBViewSelectException(core::wstring text, core::InterfacePtr<core::IExceptionObject> inner = {});

    std::unique_ptr<core::Exception> clone() const override { return std::make_unique<DBViewSelectException>(*this); }
    void assignFrom(const core::Exception& e) override {
        core::assign_by_class<DBViewSelectException, core::Exception>(*this, e);
    }
    [[noreturn]] void rethrow() const override { throw *this; }
    // The saved form is the platform's base form alone.
};

}  // namespace korvane
