// The output formats of the host tool's results.
#pragma once

#include <optional>
#include <string_view>

namespace host {

enum class OutputFormat { table, csv, json };

// "table", "csv" or "json"; anything else gives no value.
std::optional<OutputFormat> parse_output_format(std::string_view name);

}  // namespace host
