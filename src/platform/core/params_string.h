// Parameter strings: connection strings Name="value";… and multilingual strings ru='…'; en='…'.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/wstring.h"

namespace core {

// A malformed parameter string (an unterminated quote, a parameter without a name), with the
// position of the fault in units from the start of the text.
class ParamsStringException : public Exception {
public:
    static constexpr GUID kind_id = make_guid("{3A6F0C7E-2D4B-4E51-9C8A-7B1E5F2D6A93}");

    ParamsStringException(wstring text, size_t position);

    size_t position() const { return position_; }

    std::unique_ptr<Exception> clone() const override { return std::make_unique<ParamsStringException>(*this); }
    void assignFrom(const core::Exception& e) override {
        core::assign_by_class<ParamsStringException, Exception>(*this, e);
    }
    [[noreturn]] void rethrow() const override { throw *this; }

private:
    size_t position_;
};

// Named parameters read from and written to the text form
//     Name="value";Name2=value2; ru='текст'; en='text'
// Parameters are separated by ';'. A value is either quoted with '"' or '\'' (the quote written
// twice inside stands for itself, so any text round-trips) or bare (up to the next ';', trimmed).
// Names compare without regard to case; when a name comes twice, the first value is kept.
// White space around names, '=' and values is ignored; empty items (";;") are skipped.
class BasicParamsString {
public:
    BasicParamsString() = default;
    // Parses the text; raises ParamsStringException when it is malformed.
    explicit BasicParamsString(wstring_view text);

    void parse(wstring_view text);

    bool has(wstring_view name) const;
    // The value of the parameter, or null when there is none.
    const wstring* find(wstring_view name) const;
    // The value of the parameter, or the empty text.
    wstring param(wstring_view name) const;
    // The value for a language code of a multilingual string ("ru", "en").
    wstring param(std::string_view code) const;

    // Sets (replaces, or appends at the end) a parameter. A name must be a non-empty text
    // without '=', ';', quotes and surrounding white space; anything else raises
    // ParamsStringException, so that no name can change the meaning of the written text.
    void set(wstring_view name, wstring_view value);
    void remove(wstring_view name);
    void clear() { items_.clear(); }

    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const wstring& name(size_t index) const { return items_.at(index).first; }
    const wstring& value(size_t index) const { return items_.at(index).second; }

    // The text form: Name="value"; for each parameter, in order, quotes doubled. The quote may
    // be '"' (connection strings) or '\'' (multilingual strings).
    wstring toString(char16_t quote = u'"') const;

private:
    std::vector<std::pair<wstring, wstring>> items_;
};

}  // namespace core
