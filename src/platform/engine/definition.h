// Table and index definition texts: their parsed form, the parser and the canonical printer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/wstring.h"

namespace lodrix {

struct ColumnDefinition {
    core::wstring name;
    int32_t kind = 0;    // a ColumnKind
    int32_t length = 0;  // characters, bytes, or the precision of NUMERIC (0: unlimited)
    int32_t scale = 0;
    bool nullable = false;
    bool nocase = false;
};

struct TableDefinition {
    core::wstring name;
    std::vector<ColumnDefinition> columns;
    bool recordLock = false;
};

struct IndexDefinition {
    core::wstring name;
    std::vector<core::wstring> columns;
};

inline constexpr size_t max_name_length = 128;
inline constexpr size_t max_columns = 1000;
inline constexpr size_t max_index_columns = 16;

// A name of a table, column or index: letters, digits and "_", at most max_name_length units; a
// table name may begin with "#" (a table of this connection only).
bool is_valid_name(core::wstring_view name, bool allowTemporary);

// Parse "name (col TYPE [NOCASE] [NULL], ...) [OPTIONS (RECORDLOCK ON|OFF)]" and
// "name (col, ...)"; keywords in any letter case. Bad texts raise DatabaseException8 with
// error_bad_definition naming what is wrong.
TableDefinition parse_table_definition(core::wstring_view text);
IndexDefinition parse_index_definition(core::wstring_view text);

// The canonical texts, which the parsers accept back.
core::wstring print_table_definition(const TableDefinition& table);
core::wstring print_index_definition(const IndexDefinition& index);

}  // namespace lodrix
