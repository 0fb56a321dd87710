// core::BasicLocalString: one text per language, keyed by a narrow language code ("en", "ru", ...).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/wstring.h"

namespace core {

class ListInStream;
class ListOutStream;

// Codes compare without regard to ASCII case and keep the order in which they were first set.
class BasicLocalString {
public:
    using Entry = std::pair<std::string, wstring>;

    BasicLocalString() = default;

    // Sets the text of a language; an empty text removes the language.
    void setString(std::string_view code, wstring text);
    // The text of the language, "" when it has none.
    wstring getString(std::string_view code) const;
    bool hasString(std::string_view code) const;

    const std::vector<Entry>& entries() const { return entries_; }
    bool isEmpty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

    friend bool operator==(const BasicLocalString& a, const BasicLocalString& b);

    // The brace-list form: {"code","text","code","text",...}. Reading raises ListStreamException
    // for a malformed list, an empty or non-ASCII code, or a code given twice.
    void serialize(ListOutStream& out) const;
    void deserialize(ListInStream& in);

private:
    std::vector<Entry> entries_;
};

}  // namespace core
