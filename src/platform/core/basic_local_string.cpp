// core::BasicLocalString: texts by language code, and their brace-list form.
#include "platform/core/basic_local_string.h"

#include <algorithm>

#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/list_stream_exception.h"

namespace core {

namespace {

// Texts sit in a vector that is searched from the front, so serializing writes them in stored
// order. The setter and the reader both refuse a second entry whose code differs only in ASCII
// case, and lookups rely on this by stopping at the first match. Reading fills a separate object
// and moves it into place at the end, so a list that fails part way leaves the old texts as they
// were.
char lower_ascii_char(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_code(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower_ascii_char(a[i]) != lower_ascii_char(b[i])) return false;
    return true;
}

}  // namespace

void BasicLocalString::setString(std::string_view code, wstring text) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return same_code(e.first, code); });
    if (text.empty()) {
        if (it != entries_.end()) entries_.erase(it);
        return;
    }
    if (it != entries_.end()) {
        // The stored code keeps its first spelling: setting "EN" after "en" replaces the text
        // under "en".
        it->second = std::move(text);
        return;
    }
    entries_.emplace_back(std::string(code), std::move(text));
}

wstring BasicLocalString::getString(std::string_view code) const {
    for (const Entry& e : entries_)
        if (same_code(e.first, code)) return e.second;
    return wstring();
}

bool BasicLocalString::hasString(std::string_view code) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return same_code(e.first, code); });
}

bool operator==(const BasicLocalString& a, const BasicLocalString& b) {
    // Codes are unique within each object, so with equal sizes a one-way check is enough, and the
    // order of entries does not matter.
    if (a.entries_.size() != b.entries_.size()) return false;
    // hasString tells a missing language from one read with an empty text, since getString returns
    // "" for both.
    for (const BasicLocalString::Entry& e : a.entries_)
        if (!b.hasString(e.first) || b.getString(e.first) != e.second) return false;
    return true;
}

void BasicLocalString::serialize(ListOutStream& out) const {
    out.putBeginOfList();
    for (const Entry& e : entries_) {
        out.put(ascii_to_wide(e.first));
        out.put(e.second);
    }
    out.putEndOfList();
}

void BasicLocalString::deserialize(ListInStream& in) {
    BasicLocalString read;
    in.getBeginOfList();
    while (in.hasMoreItems()) {
        // Taken before the code is read, so that an error points at the start of the pair.
        int64_t at = in.position();
        wstring code = in.getString();
        wstring text = in.getString();
        std::string narrow;
        for (char16_t c : code) {
            // Limits units to 1..0x7F, so the narrowing cast below loses nothing.
            if (c == 0 || c > 0x7F) throw ListStreamException(u"bad language code: " + code, at);
            narrow.push_back(static_cast<char>(c));
        }
        if (narrow.empty() || read.hasString(narrow)) throw ListStreamException(u"bad language code: " + code, at);
        read.entries_.emplace_back(std::move(narrow), std::move(text));
    }
    in.getEndOfList();
    *this = std::move(read);
}

}  // namespace core
