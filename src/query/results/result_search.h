// Searching a selection by column values: FindNext with a value and column names or with a
// structure of column values, and NextByFieldValue, which walks the distinct values of a column
// together with Next.
#pragma once

#include "platform/core/structure.h"
#include "platform/core/value.h"
#include "platform/core/wstring.h"
#include "query/results/result_selection.h"

namespace korvane::query {

// The next record at which one of the named columns (every column whose type admits the value's
// type when `names` is blank) equals `value`. False, the selection where it was, when none does.
// A name that names no visible column: ContextException (message 4983 and the name), nothing moved.
bool find_next(ResultSelection& selection, const core::Value& value, const core::wstring& names);
// The next record at which every column the structure names holds the structure's value.
bool find_next(ResultSelection& selection, core::IStructure& values);
// The next record with another value of the named column while the columns watched before it
// keep theirs (message 4988 for an unknown name). The first call on a column watches it and
// answers true without moving.
bool next_by_field_value(ResultSelection& selection, const core::wstring& name);

}  // namespace korvane::query
