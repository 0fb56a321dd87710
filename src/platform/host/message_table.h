// The host's message table: the English and Russian text of every message id, installed in core.
#pragma once

#include <span>

namespace host {

// One message: its id and its texts. Texts used as formats carry printf-like placeholders that
// core::format fills; no text is ever a printf format.
struct MessageText {
    unsigned id;
    const char16_t* english;
    const char16_t* russian;
};

// Installs the table as the process's message table (core::register_message_table), so that
// core::load_message answers from it in the process language. Called by the bootstrap.
void install_message_table();

// The text of `id` in `language` (0 English, 1 Russian); null for an id the table lacks or
// another language.
const char16_t* message_text(unsigned id, int language);

// Every message of the table, sorted by id.
std::span<const MessageText> all_messages();

// The parts of the table, one per area (each defined in its own file).
std::span<const MessageText> metadata_messages();
std::span<const MessageText> engine_sql_messages();
std::span<const MessageText> infobase_messages();
std::span<const MessageText> query_messages();

}  // namespace host
