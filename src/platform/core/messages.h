// Message texts by numeric id: the registration point of the host's table, and the loaders.
#pragma once

#include <initializer_list>

#include "platform/core/format.h"
#include "platform/core/wstring.h"

namespace core {

// The host's message table: the text of `id` in `language` (0 English, 1 Russian), or null when it
// has none. It must be safe to call from any thread and return static text.
using MessageLookup = const char16_t* (*)(unsigned id, int language);

// Installs the table the loaders read (null removes it); returns the one installed before.
MessageLookup register_message_table(MessageLookup lookup);

// The text of `id` in the process language; the empty text for an id the table lacks, or when no
// table is installed. The module handle is accepted for the callers that keep one and not used:
// the process has one table.
wstring internal_load_wstring(const void* module, unsigned id);
wstring internal_load_wstring(unsigned id);
// The same text in a given language (0 or 1; other languages give the empty text).
wstring load_message_in(unsigned id, int language);

// What the module calls: the message text of `id` in the process language.
wstring load_message(unsigned id);
inline void load_message(wstring& out, unsigned id) { out = load_message(id); }

// The two parts of a text that holds a presentation and a description separated by the first line
// feed (rights and property records): {"Read", "Reading data"} from "Read\nReading data"; a text
// without a line feed is all presentation.
struct PresentationAndDescription {
    wstring presentation;
    wstring description;
};
PresentationAndDescription split_at_first_line_feed(wstring_view text);

// The message text of `id` used as a format with typed arguments (see core::format for the rules).
wstring format_message(unsigned id, std::initializer_list<FormatArg> args);

}  // namespace core
