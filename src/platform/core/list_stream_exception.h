// core::ListStreamException: malformed or unexpected brace-list text, with the position of the fault.
#pragma once

#include <cstdint>

#include "platform/core/exception.h"

namespace core {

class ListStreamException : public Exception {
public:
    static constexpr GUID kind_id = make_guid("{78F2A07E-A800-44FC-8A00-EE255C8E508C}");
    static constexpr int64_t no_position = -1;

    ListStreamException();
    // `position` counts UTF-16 units from the start of the text; no_position when not known.
    explicit ListStreamException(wstring reason, int64_t position = no_position,
                                 InterfacePtr<IExceptionObject> inner = {});

    int64_t position() const { return position_; }
    const wstring& reason() const { return reason_; }

    std::unique_ptr<Exception> clone() const override { return std::make_unique<ListStreamException>(*this); }
    void assignFrom(const core::Exception& e) override {
        core::assign_by_class<ListStreamException, Exception>(*this, e);
    }
    [[noreturn]] void rethrow() const override { throw *this; }
    // {<base form>, reason, position}
    void serialize(ListOutStream& out) const override;
    void deserialize(ListInStream& in) override;

private:
    wstring reason_;
    int64_t position_ = no_position;
};

}  // namespace core
