// CsvWriter: a result as comma-separated values with a header line, quoted as RFC 4180 says.
#pragma once

#include <string>

#include "platform/host/result_table.h"

namespace host {

// UTF-8, records end in CR LF. A field holding a comma, a double quote, CR or LF is put in double
// quotes with its double quotes doubled. NULL is an empty field and an empty text the quoted empty
// field "", so the two stay apart (as database import tools read them).
class CsvWriter {
public:
    static std::string write(const ResultTable& table);
    // The same in parts, for rows that come in pieces: the header line, then the records.
    static std::string head(const std::vector<ResultColumn>& columns);
    static void appendRows(std::string& out, const std::vector<std::vector<ResultCell>>& rows);
};

}  // namespace host
