// Any script value to its persistent text and back, in memory or in a file (the platform's
// persistence storages write and read the text; these routines choose the files and encodings).
#pragma once

#include "platform/core/generic_value.h"
#include "platform/core/wstring.h"

namespace korvane {

// The value's persistent text. Errors of the platform pass.
void value_to_string_internal(const core::GenericValue& value, core::wstring& out);
// The value read from a persistent text. Errors of the platform pass.
void value_from_string_internal(const core::wstring& text, core::GenericValue& out);
// Writes the value into the file (created when missing), replacing it whole by a new file renamed
// over it; false when the file cannot be made or written (the older file is then left as it was).
bool value_to_file(const core::wstring& fileName, const core::GenericValue& value);
// Reads a value from the file; false (value Undefined) when the file cannot be opened or read or
// holds no persistent form.
bool value_from_file(const core::wstring& fileName, core::GenericValue& out);

}  // namespace korvane
