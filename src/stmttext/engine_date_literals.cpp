// The file engine's date-time literal as a date-literal writer: the storage adapter's own form.
#include "dataaccess/file_engine_storage.h"
#include "stmttext/date_literal_writer.h"

namespace korvane {

namespace {

class EngineDateLiterals : public DateLiteralWriter {
  public:
    void writeDateLiteral(core::wstring_view digits, core::wstring& out) const override {
        appendTimestampLiteral(digits, out);
    }
};

}  // namespace

const DateLiteralWriter& engine_date_literals() {
    static const EngineDateLiterals literals;
    return literals;
}

}  // namespace korvane
