// korvane::ExternalConnectionMessages: the texts of external-connection error codes.
#pragma once

#include "interfaces/error_message.h"
#include "platform/core/object.h"

namespace korvane {

// Code 1 has the text of message 550; every other code the empty text.
class ExternalConnectionMessages : public core::Implements<IExternalConnectionMessages> {
public:
    static core::wstring textOf(int32_t code);

    core::wstring messageText(int32_t code) override { return textOf(code); }
};

}  // namespace korvane
