// Joins the parts of the message table into one sorted array and answers lookups from it.
#include "platform/host/message_table.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "platform/core/messages.h"

namespace host {

namespace {

std::vector<MessageText> join_parts() {
    std::vector<MessageText> all;
    for (auto part : {metadata_messages(), engine_sql_messages(), infobase_messages(), query_messages()})
        all.insert(all.end(), part.begin(), part.end());
    std::sort(all.begin(), all.end(), [](const MessageText& a, const MessageText& b) { return a.id < b.id; });
    // One text per id: a second entry for an id would make one of them unreachable.
    assert(std::adjacent_find(all.begin(), all.end(),
                              [](const MessageText& a, const MessageText& b) { return a.id == b.id; }) == all.end());
    return all;
}

const char16_t* lookup(unsigned id, int language) { return message_text(id, language); }

}  // namespace

std::span<const MessageText> all_messages() {
    static const std::vector<MessageText> table = join_parts();
    return table;
}

const char16_t* message_text(unsigned id, int language) {
    if (language != 0 && language != 1) return nullptr;
    const auto table = all_messages();
    const auto it =
        std::lower_bound(table.begin(), table.end(), id, [](const MessageText& m, unsigned key) { return m.id < key; });
    if (it == table.end() || it->id != id) return nullptr;
    return language == 0 ? it->english : it->russian;
}

void install_message_table() {
    all_messages();  // build the table now rather than on the first lookup of some thread
    core::register_message_table(&lookup);
}

}  // namespace host
