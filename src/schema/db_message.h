// Message texts of the database layer: loaded by id and filled with typed arguments.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/core/wstring.h"

namespace korvane {

// One argument of a message: its text, already converted from its type.
class MessageArg {
public:
    MessageArg(core::wstring text) : text_(std::move(text)) {}
    MessageArg(const char16_t* text) : text_(text) {}
    MessageArg(int32_t value);
    MessageArg(uint32_t value);
    MessageArg(int64_t value);

    const core::wstring& text() const { return text_; }

private:
    core::wstring text_;
};

// The text of a message id (empty when the id has no text).
core::wstring load_db_message(int32_t messageId);

// The text of a message id with its placeholders filled, in order, by the arguments. A placeholder
// without an argument becomes empty; arguments never act as placeholders themselves.
core::wstring format_db_message(int32_t messageId, std::initializer_list<MessageArg> args);

}  // namespace korvane
