// The file engine's date-time literal, written from the 14 digits of a date.
#include <cassert>

#include "stmttext/date_literal_writer.h"

namespace korvane {

namespace {

class EngineDateLiterals : public DateLiteralWriter {
  public:
    void writeDateLiteral(core::wstring_view d, core::wstring& out) const override {
        assert(d.size() == 14);
        out += u"{ts '";
        out += d.substr(0, 4);
        out += u"-";
        out += d.substr(4, 2);
        out += u"-";
        out += d.substr(6, 2);
        out += u" ";
        out += d.substr(8, 2);
        out += u":";
        out += d.substr(10, 2);
        out += u":";
        out += d.substr(12, 2);
        out += u"'}";
    }
};

}  // namespace

const DateLiteralWriter& engine_date_literals() {
    static const EngineDateLiterals literals;
    return literals;
}

}  // namespace korvane
