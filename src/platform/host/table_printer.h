// TablePrinter: a result as an aligned text table for the terminal.
#pragma once

#include <string>

#include "platform/host/result_table.h"

namespace host {

// Columns are as wide as their widest text in terminal columns (Cyrillic one column a letter, East
// Asian characters two, combining marks none); numbers are right-aligned, other values left.
// NULL prints as "NULL", an empty text as nothing. Control characters in values print as escapes
// ("\n", "\t", "\r", "\xHH"), so a value can neither break the layout nor send commands to the
// terminal. Lines end in "\n" and carry no trailing blanks of padding.
//
//   name   | qty
//   -------+----
//   Apple  |   3
//   Яблоко | NULL
class TablePrinter {
public:
    // The header, the rule and the rows, UTF-8.
    static std::string print(const ResultTable& table);
    // The same in parts, for rows that come in pieces: the widths of the header, widened by every
    // row measured; the header and the rule; then the rows, in as many calls as they come.
    static std::vector<size_t> headerWidths(const std::vector<ResultColumn>& columns);
    static void measure(const std::vector<ResultCell>& row, std::vector<size_t>& widths);
    static std::string head(const std::vector<ResultColumn>& columns, const std::vector<size_t>& widths);
    static void appendRows(std::string& out, const std::vector<ResultColumn>& columns,
                           const std::vector<std::vector<ResultCell>>& rows, const std::vector<size_t>& widths);
    // A value's text as a table cell shows it.
    static core::wstring cellText(const ResultCell& cell);
};

}  // namespace host
