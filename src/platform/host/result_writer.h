// ResultWriter: the results of one run of the host tool written to a stream in the chosen format.
#pragma once

#include <cstdint>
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
    // `held`: the text is kept until flush(), so that the command lets go of what it read (the
    // infobase's session, the event log) before a reader of the output that takes its time (a
    // pager left open) holds it.
    ResultWriter(std::FILE* out, OutputFormat format, bool held = false);

    void write(const ResultTable& table);
    // Writes the text held so far.
    void flush();
    // The text that write() adds for the table (the separator before it included).
    std::string text(const ResultTable& table);
    // The result of a statement that answers a number (INSERT 3, UPDATE 0, GET 1): in a table
    // the line "TAG N", in CSV the records "statement,value" and "TAG,N", in JSON
    // {"statement":"TAG","value":N}.
    void writeStatus(const std::string& tag, int64_t value);
    std::string statusText(const std::string& tag, int64_t value);
    OutputFormat format() const { return format_; }

private:
    void put(const std::string& text);

    std::FILE* out_;
    OutputFormat format_;
    bool held_ = false;
    std::string pending_;
    size_t written_ = 0;
};

}  // namespace host
