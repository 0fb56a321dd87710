// The component object that carries a database error across component boundaries and lists.
#pragma once

#include "platform/core/object.h"
#include "schema/database_exception.h"

namespace korvane {

class DataBaseExceptionObject : public core::Implements<core::IExceptionObject> {
public:
    static constexpr core::GUID clsid = DataBaseException::kind_id;

    DataBaseExceptionObject() = default;

    // IExceptionObject
    void setException(const core::Exception& e) override;
    [[noreturn]] void raise() override;
    const core::Exception* exception() const override { return &held_; }

    const DataBaseException& held() const { return held_; }

    // A new object holding a copy of e.
    static core::InterfacePtr<core::IExceptionObject> wrap(const DataBaseException& e);

private:
    DataBaseException held_;
};

}  // namespace korvane
