// The parameters of "ibtool query": "--param NAME=VALUE" read into a query name and a value typed
// from its text (Null, Undefined, Boolean, an exact number, a date, a record reference, a quoted or
// plain string).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "interfaces/table_record_ref.h"
#include "platform/core/value.h"
#include "platform/core/wstring.h"

namespace host {

struct QueryParameterText {
    core::wstring name;
    core::Value value;
    // A reference text: the value is made by the object manager once the infobase is open.
    std::optional<korvane::TableRecordRef> reference;
};

// NAME, the text before the first "=", and its value. UsageError (in the process language) for a
// word without "=", a name that is not a query name, or a date that names no real moment.
QueryParameterText parse_query_parameter(const std::string& word);

// The value of a text, first match wins: NULL; UNDEFINED or НЕОПРЕДЕЛЕНО; TRUE, ИСТИНА, FALSE or
// ЛОЖЬ (any letter case); an optional "-", digits, optionally "." and digits (an exact number);
// YYYY-MM-DD or YYYY-MM-DD hh:mm:ss (a date; an impossible one is a UsageError); the reference text
// form "number:32 hexadecimal digits" (into `reference`); a text in double quotes (the text inside,
// a doubled quote standing for one); anything else the text itself as a string.
QueryParameterText parse_parameter_value(const core::wstring& text);

// The reference text form read strictly: a decimal table number that fits 32 bits, ":" and exactly
// 32 hexadecimal digits (the id's bytes in storage order), nothing before or after.
std::optional<korvane::TableRecordRef> parse_reference_text(core::wstring_view text);

// Every "--param" in order; a later value for a name (letter case ignored) replaces the earlier.
std::vector<QueryParameterText> parse_query_parameters(const std::vector<std::string>& words);

}  // namespace host
