// korvane::UserMngrException: the error of the users manager, a code whose text names the user.
// Its exception object is the platform's, with the kind as class id.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/exception.h"

namespace korvane {

class UserMngrException : public core::Exception {
public:
    static constexpr core::GUID kind_id = core::make_guid("{6705DB36-D1D1-45FF-826F-0B05A11C81F3}");

    // Codes: 1 another user has the name; 2 the infobase refused its write lock; 3 the user has
    // the built-in user's id, which no stored user may have.
    static constexpr int32_t duplicate_name = 1;
    static constexpr int32_t write_lock_refused = 2;
    static constexpr int32_t reserved_id = 3;

    UserMngrException();
    UserMngrException(int32_t code, const core::wstring& name, core::InterfacePtr<core::IExceptionObject> inner = {});

    int32_t code() const { return code_; }

    std::unique_ptr<core::Exception> clone() const override { return std::make_unique<UserMngrException>(*this); }
    void assignFrom(const core::Exception& e) override {
        core::assign_by_class<UserMngrException, core::Exception>(*this, e);
    }
    [[noreturn]] void rethrow() const override { throw *this; }
    // {<base form>, code}
    void serialize(core::ListOutStream& out) const override;
    void deserialize(core::ListInStream& in) override;

private:
    int32_t code_ = 0;
};

// Code 1: message 294, then a line feed and the name in apostrophes when the name is not empty;
// code 2: message 295; code 3: message 7060; any other code: the empty text.
core::wstring user_mngr_error_text(int32_t code, const core::wstring& name);

}  // namespace korvane
