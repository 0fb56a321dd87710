// Message loading and filling for the database layer. The texts are the host's; a message text is
// read as a template whose placeholders take the typed arguments in order, never as a printf format.
#include "schema/db_message.h"

#include <string>

namespace korvane {

namespace {
core::wstring decimal(int64_t v) { return core::ascii_to_wide(std::to_string(v)); }

bool is_conversion_letter(char16_t c) {
    return c == u's' || c == u'S' || c == u'd' || c == u'i' || c == u'u';
}
}  // namespace

MessageArg::MessageArg(int32_t value) : text_(decimal(value)) {}
MessageArg::MessageArg(uint32_t value) : text_(decimal(value)) {}
MessageArg::MessageArg(int64_t value) : text_(decimal(value)) {}

core::wstring load_db_message(int32_t messageId) {
    // Stand-in until the host's message table is reachable from here: a marked text per id.
    return u"msg" + decimal(messageId);
}

core::wstring format_db_message(int32_t messageId, std::initializer_list<MessageArg> args) {
    const core::wstring pattern = load_db_message(messageId);
    core::wstring out;
    auto next = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        char16_t c = pattern[i];
        if (c != u'%' || i + 1 == pattern.size()) {
            out += c;
            continue;
        }
        if (pattern[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        size_t j = i + 1;
        if (pattern[j] == u'l' && j + 1 < pattern.size()) ++j;
        if (!is_conversion_letter(pattern[j])) {
            out += c;
            continue;
        }
        if (next != args.end()) out += (next++)->text();
        i = j;
    }
    return out;
}

}  // namespace korvane
