// The component object that carries an infobase error across component boundaries and lists.
#pragma once

#include "infobase/infobase_exception.h"
#include "platform/core/object.h"

namespace korvane {

class InfoBaseExceptionObject : public core::Implements<core::IExceptionObject> {
public:
    static constexpr core::GUID clsid = InfoBaseException::kind_id;

    InfoBaseExceptionObject() = default;

    // IExceptionObject
    void setException(const core::Exception& e) override;
    [[noreturn]] void raise() override;
    const core::Exception* exception() const override { return &held_; }

    const InfoBaseException& held() const { return held_; }

private:
    InfoBaseException held_;
};

// An exception object holding a copy of e as its own class: the infobase error's object for an
// infobase error, else a plain holder that raises e's class again.
core::InterfacePtr<core::IExceptionObject> wrap_exception(const core::Exception& e);

}  // namespace korvane
