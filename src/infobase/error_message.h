// korvane::ErrorMessage: the text of an error code of the range 0 to 50, from the message resources.
#pragma once

#include "interfaces/error_message.h"
#include "platform/core/object.h"

namespace korvane {

// Stateless: any thread may ask.
class ErrorMessage : public core::Implements<IErrorMessage> {
public:
    // The message id of a code, or 0 for a code outside 0 to 50.
    static unsigned messageId(int32_t code);

    core::wstring& messageText(core::wstring& out, int32_t code) override;
};

}  // namespace korvane
