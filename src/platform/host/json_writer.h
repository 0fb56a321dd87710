// JsonWriter: a result as one JSON document.
#pragma once

#include <string>

#include "platform/host/result_table.h"

namespace host {

// {"columns":["name","qty"],"rows":[
// ["Apple",3],
// [null,""]
// ]}
// Columns are listed once, so results with repeated column names stay whole; each row is an array
// on a line of its own. NULL is null; numbers are JSON numbers with their exact decimal text at
// their type's scale (never through binary floating point), in whatever column they stand;
// booleans are true and false; other values (dates, references, bytes, undefined) are strings.
// A column of nested record sets is headed {"name":"Lines","columns":["Item","Qty"]} and each of
// its cells is an array of row arrays: [["Apple",3],["Pear",1]]. Strings are UTF-8 with '"', '\'
// and every control character escaped, and U+2028, U+2029 as \u escapes too.
class JsonWriter {
public:
    static std::string write(const ResultTable& table);
    // The same in parts, for rows that come in pieces: the document's head, the rows (`first`: none
    // written yet; it is cleared once one is), and its end (`any`: rows were written).
    static std::string head(const std::vector<ResultColumn>& columns);
    static void appendRows(std::string& out, const std::vector<ResultColumn>& columns,
                           const std::vector<std::vector<ResultCell>>& rows, bool& first);
    static std::string tail(bool any);
    // A JSON string literal of the text, quotes included.
    static std::string quoted(core::wstring_view text);
    // Whether the text is a number as JSON writes one (-?int frac? exp?).
    static bool isJsonNumber(core::wstring_view text);
};

}  // namespace host
