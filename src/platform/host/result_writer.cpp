// Dispatch to the printers, with the separators between results.
#include "platform/host/result_writer.h"

#include "platform/host/csv_writer.h"
#include "platform/host/json_writer.h"
#include "platform/host/table_printer.h"
#include "platform/host/tool_texts.h"

namespace host {

ResultWriter::ResultWriter(std::FILE* out, OutputFormat format, bool held)
    : out_(out), format_(format), held_(held) {}

void ResultWriter::put(const std::string& text) {
    if (held_) {
        pending_ += text;
        return;
    }
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
}

void ResultWriter::flush() {
    std::fwrite(pending_.data(), 1, pending_.size(), out_);
    std::fflush(out_);
    std::string().swap(pending_);
}

std::string ResultWriter::text(const ResultTable& table) {
    std::string out;
    switch (format_) {
        case OutputFormat::table:
            if (written_ > 0) out += '\n';
            out += TablePrinter::print(table);
            out += core::to_utf8(row_count_text(ToolText::row_count, table.rows.size()));
            out += '\n';
            break;
        case OutputFormat::csv:
            if (written_ > 0) out += "\r\n";
            out += CsvWriter::write(table);
            break;
        case OutputFormat::json:
            out += JsonWriter::write(table);
            break;
    }
    ++written_;
    return out;
}

void ResultWriter::write(const ResultTable& table) {
    put(text(table));
}

std::string ResultWriter::statusText(const std::string& tag, int64_t value) {
    const std::string number = std::to_string(value);
    std::string out;
    switch (format_) {
        case OutputFormat::table:
            if (written_ > 0) out += '\n';
            out += tag + " " + number + "\n";
            break;
        case OutputFormat::csv:
            if (written_ > 0) out += "\r\n";
            out += "statement,value\r\n" + tag + "," + number + "\r\n";
            break;
        case OutputFormat::json:
            out += "{\"statement\":" + JsonWriter::quoted(core::from_utf8(tag)) + ",\"value\":" + number + "}\n";
            break;
    }
    ++written_;
    return out;
}

void ResultWriter::writeStatus(const std::string& tag, int64_t value) {
    put(statusText(tag, value));
}

}  // namespace host
