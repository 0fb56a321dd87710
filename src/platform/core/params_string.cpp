// Reading and writing parameter strings, with quotes escaped by doubling.
#include "platform/core/params_string.h"

#include <algorithm>
#include <cassert>

#include "platform/core/case_fold.h"
#include "platform/core/char_class.h"
#include "platform/core/text.h"

namespace core {

// Turns text such as A="1";B=2 into an ordered list of name and value pairs and back. Parsing
// walks one position through the text; the helpers for blanks and quoted values take it by
// reference and leave it just after what they consumed. Parsing and setting both look for a name,
// ignoring case, before they append, so the list holds a name once at most. Malformed text raises
// an exception carrying the offset of the fault.
ParamsStringException::ParamsStringException(wstring text, size_t position)
    : Exception(kind_id, std::move(text)), position_(position) {}

namespace {

void skip_blanks(wstring_view text, size_t& pos) {
    while (pos < text.size() && is_space(text[pos])) ++pos;
}

wstring position_text(const char16_t* what, size_t pos) {
    return wstring(what) + u" at position " + ascii_to_wide(std::to_string(pos));
}

// Reads a quoted value starting at the opening quote; `pos` ends after the closing quote.
wstring read_quoted(wstring_view text, size_t& pos) {
    // The offset of the opening quote is kept because an unterminated value is only noticed at the
    // end of the text, far from where it began.
    const size_t start = pos;
    const char16_t quote = text[pos++];
    wstring value;
    for (;;) {
        if (pos >= text.size())
            throw ParamsStringException(position_text(u"unterminated quoted value in a parameter string", start),
                                        start);
        const char16_t c = text[pos++];
        if (c != quote) {
            value.push_back(c);
            continue;
        }
        // In "a""b" the second quote is followed by a third, so one quote is stored and both are
        // consumed, giving a"b. A quote followed by anything else, or by the end, closes the
        // value.
        if (pos < text.size() && text[pos] == quote) {
            value.push_back(quote);
            ++pos;
            continue;
        }
        return value;
    }
}

// Blanks inside a name pass; only the first and last characters are tested, because parsing trims
// a name at its ends.
bool valid_name(wstring_view name) {
    if (name.empty() || !is_nonspace(name.front()) || !is_nonspace(name.back())) return false;
    return name.find_first_of(u"=;\"'") == wstring_view::npos;
}

}  // namespace

BasicParamsString::BasicParamsString(wstring_view text) { parse(text); }

void BasicParamsString::parse(wstring_view text) {
    // The old items go first, so after an exception the object holds only the parameters read
    // before the fault.
    items_.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        skip_blanks(text, pos);
        if (pos >= text.size()) break;
        if (text[pos] == u';') {
            ++pos;
            continue;
        }
        const size_t nameStart = pos;
        // Stopping at ';' as well as '=' lets a name stand alone: "A;B=1" gives A an empty value
        // instead of a parameter named "A;B".
        const size_t stop = text.find_first_of(u"=;", pos);
        const size_t nameEnd = stop == wstring_view::npos ? text.size() : stop;
        const wstring name = trim_whitespace(text.substr(nameStart, nameEnd - nameStart));
        if (name.empty()) throw ParamsStringException(position_text(u"parameter without a name", nameStart), nameStart);
        wstring value;
        pos = nameEnd;
        if (pos < text.size() && text[pos] == u'=') {
            ++pos;
            skip_blanks(text, pos);
            if (pos < text.size() && (text[pos] == u'"' || text[pos] == u'\'')) {
                value = read_quoted(text, pos);
                skip_blanks(text, pos);
                // Only ';' or the end may follow the closing quote, so 'a' b is an error and not a
                // value with its tail dropped.
                if (pos < text.size() && text[pos] != u';')
                    throw ParamsStringException(position_text(u"text after a quoted value in a parameter string", pos),
                                                pos);
            } else {
                // Without a further ';' the search gives npos, the largest size_t, and the minimum
                // turns it into the end of the text.
                const size_t end = std::min(text.find(u';', pos), text.size());
                value = trim_whitespace(text.substr(pos, end - pos));
                pos = end;
            }
        }
        if (!has(name)) items_.emplace_back(name, std::move(value));
    }
}

const wstring* BasicParamsString::find(wstring_view name) const {
    for (const auto& item : items_)
        if (equals_nocase(item.first, name)) return &item.second;
    return nullptr;
}

bool BasicParamsString::has(wstring_view name) const { return find(name) != nullptr; }

wstring BasicParamsString::param(wstring_view name) const {
    const wstring* value = find(name);
    return value ? *value : wstring();
}

wstring BasicParamsString::param(std::string_view code) const {
    try {
        // The explicit view selects the wide overload; the converted string it points to lives
        // until that call has returned.
        return param(wstring_view(from_utf8(code)));
    } catch (const Exception&) {
        return {};  // a code that is not text names no parameter
    }
}

void BasicParamsString::set(wstring_view name, wstring_view value) {
    if (!valid_name(name)) throw ParamsStringException(u"invalid parameter name: " + wstring(name), 0);
    for (auto& item : items_) {
        if (equals_nocase(item.first, name)) {
            item.second = value;
            return;
        }
    }
    items_.emplace_back(name, value);
}

void BasicParamsString::remove(wstring_view name) {
    std::erase_if(items_, [&](const auto& item) { return equals_nocase(item.first, name); });
}

wstring BasicParamsString::toString(char16_t quote) const {
    assert(quote == u'"' || quote == u'\'');
    const wstring one(1, quote);
    const wstring two(2, quote);
    wstring out;
    for (const auto& [name, value] : items_) {
        out.append(name).push_back(u'=');
        // With the double quote, the value a"b of N is written as N="a""b"; which the quoted
        // reader turns back into a"b.
        out.append(one).append(replace_all(value, one, two)).append(one).push_back(u';');
    }
    return out;
}

}  // namespace core
