// The users manager's error and its texts.
#include "users/user_mngr_exception.h"

#include "platform/core/exception_kinds.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/messages.h"

namespace korvane {

// The name is used for duplicate_name alone. Code 0, which the default constructor passes, matches
// no case and gives the empty text.
core::wstring user_mngr_error_text(int32_t code, const core::wstring& name) {
    if (code == UserMngrException::duplicate_name) {
        core::wstring text = core::load_message(294);
        if (!name.empty()) text += u"\n'" + name + u"'";
        return text;
    }
    if (code == UserMngrException::write_lock_refused) return core::load_message(295);
    if (code == UserMngrException::reserved_id) return core::load_message(7060);
    return {};
}

namespace {
// A saved users-manager error comes back as this class.
const core::ExceptionKindRegistrar registrar(UserMngrException::kind_id, [] {
    // Starts as an empty error with code 0; deserialize() can then fill in the saved state.
    return std::unique_ptr<core::Exception>(std::make_unique<UserMngrException>());
});
}  // namespace

UserMngrException::UserMngrException() : UserMngrException(0, {}) {}

// The text is composed once, here, and handed to the base. The name itself is not kept, so code_
// alone cannot rebuild the text later.
UserMngrException::UserMngrException(int32_t code, const core::wstring& name,
                                     core::InterfacePtr<core::IExceptionObject> inner)
    : core::Exception(kind_id, user_mngr_error_text(code, name), std::move(inner)), code_(code) {}

void UserMngrException::serialize(core::ListOutStream& out) const {
    out.putBeginOfList();
    core::Exception::serialize(out);
    out.put(static_cast<int>(code_));
    out.putEndOfList();
}

// Reads in the order serialize() writes: the base form first, then the code. The text is not
// composed again from the code.
void UserMngrException::deserialize(core::ListInStream& in) {
    in.getBeginOfList();
    core::Exception::deserialize(in);
    code_ = in.getInt();
    in.getEndOfList();
}

}  // namespace korvane
