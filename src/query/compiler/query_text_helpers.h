// Small text helpers of the compiler: the clause-entry text without its comments.
#pragma once

#include "platform/core/wstring.h"

namespace korvane::query {

// The text without its "//" comments (each up to and with the line feed or pilcrow that ends it;
// a comment at the end ends the text), trimmed of leading and trailing white space.
core::wstring strip_query_comments(core::wstring_view text);

}  // namespace korvane::query
