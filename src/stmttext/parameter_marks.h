// The marks of request parameters in written statement texts. A request parameter ("@name") is
// written as a mark that names it; only when a text is sent do its marks become the engine's
// positional "?", with the values listed in the order of the marks in that final text. The texts
// are assembled from clauses written in another order (GROUP BY and ORDER BY before the select
// list, subqueries and derived tables before the clause that holds them), so the order of the
// marks is known only once the text is whole.
#pragma once

#include <functional>

#include "platform/core/wstring.h"

namespace korvane {

// Appends the mark of the parameter of that name (the name as the request gives it).
void appendParameterMark(core::wstring_view name, core::wstring& out);

// Whether the text holds a mark (inside a string literal or not): a text without one is sent as
// it is.
bool hasParameterMarks(core::wstring_view text);

// The text with every mark outside string literals replaced by what `take` answers for it ("?",
// or "?N" for a value the engine was given before); `take` is called with each mark's name, in
// the order of the marks. Marks inside a string literal are the literal's own characters and stay
// as they are.
core::wstring replaceParameterMarks(core::wstring_view text,
                                    const std::function<core::wstring(core::wstring_view name)>& take);

}  // namespace korvane
