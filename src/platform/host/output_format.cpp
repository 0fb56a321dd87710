// Names of the output formats on the command line.
#include "platform/host/output_format.h"

namespace host {

std::optional<OutputFormat> parse_output_format(std::string_view name) {
    if (name == "table") return OutputFormat::table;
    if (name == "csv") return OutputFormat::csv;
    if (name == "json") return OutputFormat::json;
    return std::nullopt;
}

}  // namespace host
