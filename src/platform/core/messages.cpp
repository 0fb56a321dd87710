// Loads message texts through the table the host installed, in the process language.
#include "platform/core/messages.h"

#include <atomic>

#include "platform/core/language.h"

namespace core {

namespace {
// Atomic, so that a table can be swapped while other threads load texts; null means none is
// installed.
std::atomic<MessageLookup> g_lookup{nullptr};
}

MessageLookup register_message_table(MessageLookup lookup) { return g_lookup.exchange(lookup); }

wstring load_message_in(unsigned id, int language) {
    // Checked before the table is asked, so the lookup gets only 0 or 1.
    if (language != 0 && language != 1) return {};
    // Read once, so the null check and the call use the same table even if another thread replaces
    // it in between.
    const MessageLookup lookup = g_lookup.load();
    if (lookup == nullptr) return {};
    const char16_t* text = lookup(id, language);
    return text ? wstring(text) : wstring();
}

wstring internal_load_wstring(unsigned id) { return load_message_in(id, current_language()); }

wstring internal_load_wstring(const void*, unsigned id) { return internal_load_wstring(id); }

wstring load_message(unsigned id) { return internal_load_wstring(id); }

PresentationAndDescription split_at_first_line_feed(wstring_view text) {
    const size_t lf = text.find(u'\n');
    if (lf == wstring_view::npos) return {wstring(text), wstring()};
    // Only the first line feed is dropped: "A\nB\nC" gives "A" and "B\nC".
    return {wstring(text.substr(0, lf)), wstring(text.substr(lf + 1))};
}

wstring format_message(unsigned id, std::initializer_list<FormatArg> args) { return format(load_message(id), args); }

}  // namespace core
