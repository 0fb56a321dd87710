// The checks of names that go into the file engine's definition texts: table, column, index and
// files-table names are refused before they reach the engine.
#pragma once

#include "platform/core/wstring.h"

namespace korvane {

// The longest name of a files table (its definition text then has at most 239 characters) and the
// longest file name a files table holds.
inline constexpr size_t max_files_table_name = 113;
inline constexpr size_t max_stored_file_name = 128;

// Whether `name` is 1 to 128 letters, digits and "_", optionally after one leading "#" (a
// temporary table) when `allowTemporary`.
bool is_engine_name(core::wstring_view name, bool allowTemporary);

// Raise korvane::DataBaseException (kind 3, messages 162, 163, 164) naming the refused name.
void check_table_name(core::wstring_view name);
void check_column_name(core::wstring_view name);
void check_index_name(core::wstring_view name);
// A files table or serialized-object table name: a table name of at most 113 characters.
void check_storage_name(core::wstring_view name);
// A file name of a files table: 1 to 128 characters of any kind (it never enters a text);
// core::FileException 3 for an empty name, 8 for a longer one.
void check_file_name(core::wstring_view name);

}  // namespace korvane
