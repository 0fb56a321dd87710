// korvane::ExternalConnectionException: an error of the external connection, with its code.
#pragma once

#include <cstdint>

#include "platform/core/exception.h"

namespace korvane {

// Saved as {<base form>, code}; a reader skips items after these two. Its exception object is
// the platform's, with the kind as class id.
class ExternalConnectionException : public core::Exception {
public:
    static constexpr core::GUID kind_id = core::make_guid("{D69A4B5C-0948-42F7-98ED-B0EC587054FA}");

    // Code 0, empty text, no inner object.
    ExternalConnectionException();
    // The text comes from the external-connection message source (empty for a code without one).
    explicit ExternalConnectionException(int32_t code);

    int32_t code() const { return code_; }

    std::unique_ptr<core::Exception> clone() const override {
        return std::make_unique<ExternalConnectionException>(*this);
    }
    void assignFrom(const core::Exception& e) override {
        core::assign_by_class<ExternalConnectionException, core::Exception>(*this, e);
    }
    [[noreturn]] void rethrow() const override { throw *this; }
    void serialize(core::ListOutStream& out) const override;
    void deserialize(core::ListInStream& in) override;

private:
    int32_t code_ = 0;
};

}  // namespace korvane
