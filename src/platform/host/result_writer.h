// ResultWriter: the results of one run of the host tool written to a stream in the chosen format.
#pragma once

#include <cstdio>
#include <string>

#include "platform/host/output_format.h"
#include "platform/host/result_table.h"

namespace host {

// table: the aligned table and a line with the number of rows, a blank line between results;
// csv: the records, a blank line between results; json: one document per result, one after the
// other (a stream of JSON values, as jq and the like read them).
class ResultWriter {
public:
    ResultWriter(std::FILE* out, OutputFormat format);

    void write(const ResultTable& table);
    // The text that write() adds for the table (the separator before it included).
    std::string text(const ResultTable& table);
    OutputFormat format() const { return format_; }

private:
    std::FILE* out_;
    OutputFormat format_;
    size_t written_ = 0;
};

}  // namespace host
