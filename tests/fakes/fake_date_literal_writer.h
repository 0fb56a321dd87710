// Date converters of both dialects for statement text tests: the file engine's "{ts '...'}" and a
// SQL Server stand-in that writes a CONVERT with the year shifted by the database's year offset.
#pragma once

#include <string>

#include "stmttext/date_literal_writer.h"

namespace korvane::testing {

class FakeDateLiteralWriter : public DateLiteralWriter {
  public:
    // yearOffset < 0: the file engine's literal; otherwise SQL Server's with that offset.
    explicit FakeDateLiteralWriter(int yearOffset) : yearOffset_(yearOffset) {}

    void writeDateLiteral(core::wstring_view d, core::wstring& out) const override {
        auto part = [&](size_t at, size_t n) { return core::wstring(d.substr(at, n)); };
        core::wstring rest = part(4, 2) + u"-" + part(6, 2) + u" " + part(8, 2) + u":" + part(10, 2) + u":" + part(12, 2);
        if (yearOffset_ < 0) {
            out += u"{ts '" + part(0, 4) + u"-" + rest + u"'}";
            return;
        }
        int year = std::stoi(std::string(d.begin(), d.begin() + 4)) + yearOffset_;
        std::string y = std::to_string(year);
        while (y.size() < 4)
            y.insert(y.begin(), '0');
        out += u"CONVERT(DATETIME, '" + core::wstring(y.begin(), y.end()) + u"-" + rest + u"', 120)";
    }

  private:
    int yearOffset_;
};

}  // namespace korvane::testing
