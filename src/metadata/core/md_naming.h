// The naming rules of metadata objects: the name checks, the uniqueness of a text among the
// siblings with its numbered repair, and numbered default texts. Numbers after a base are digit
// runs of any length: they are compared and incremented on their digits, so none overflows.
#pragma once

#include <functional>
#include <vector>

#include "interfaces/md_object.h"

namespace korvane {

// The texts of the name checks: 1 empty name (message 38), 2 invalid name (64), 3 name not unique
// (5044); empty for any other code.
core::wstring name_check_text(int32_t code);

// Whether the first characters of `text`, as many as `prefix` has, equal `prefix` ignoring case.
bool starts_with_nocase(core::wstring_view text, core::wstring_view prefix);

// The base followed by one more than the largest number that follows the base (letter case
// ignored) at the start of any of the texts; texts that are empty or do not start with the base
// do not count. The first text gets base + "1".
core::wstring next_numbered_text(const core::wstring& base, const std::vector<core::wstring>& texts);

// The checks of a Name value: false with message 38 for an empty or blank name, 64 for an invalid
// one.
bool check_name_value(const core::Value& value, core::wstring& message);

// Whether a child's text (its name, its code...) may take the value among its siblings of one
// class (the child itself among them or not). Equal to the child's own text ignoring case, or to
// no sibling's: true. Otherwise, without `allowFix`, false with the duplicate message; with it,
// the value becomes the colliding sibling's text without its trailing digits, followed by one more
// than the largest number found after that base in the texts of the other siblings, and true.
bool validate_unique_text(IMDObject* child, const std::vector<IMDObject*>& siblings, core::Value& value,
                          core::wstring& message, bool allowFix, unsigned duplicateMessage,
                          const std::function<core::wstring(IMDObject*)>& textOf);

}  // namespace korvane
