// The file engine's literal writer: the storage adapter's one timestamp literal.
#include "infobase/engine_literal_writer.h"

#include "dataaccess/file_engine_storage.h"

namespace korvane {

void EngineLiteralWriter::appendTimestampLiteral(core::wstring_view text, core::wstring& out) {
    korvane::appendTimestampLiteral(text, out);
}

}  // namespace korvane
