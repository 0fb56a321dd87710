// The date converter of a SQL Server connection, as the outside component that attaches the
// connection would give it: the database's dates lie yearOffset years later, as on a server with
// a year offset. dateToEngine adds the offset, dateFromEngine takes it back, and literals are
// CONVERT(DATETIME, 'YYYY-MM-DD hh:mm:ss', 120) with the shifted year. Counts its calls.
#pragma once

#include <algorithm>
#include <string>

#include "interfaces/date_converter.h"
#include "platform/core/object.h"
#include "schema/database_exception.h"

namespace korvane::testing {

class FakeDateConverter : public core::Implements<IDateConverter> {
public:
    static core::InterfacePtr<FakeDateConverter> create(int yearOffset) {
        core::InterfacePtr<FakeDateConverter> c(new FakeDateConverter());
        c->yearOffset_ = yearOffset;
        return c;
    }

    void dateFromEngine(const core::Date& in, core::Date& out) override {
        ++fromEngineCalls;
        out = in.addMonths(-12 * yearOffset_);
    }
    void dateToEngine(const core::Date& in, core::Date& out) override {
        ++toEngineCalls;
        out = in.addMonths(12 * yearOffset_);
    }
    void writeDateLiteral(core::wstring_view d, core::wstring& out) override {
        ++literalCalls;
        if (d.size() != 14 || !std::all_of(d.begin(), d.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
            throw DataBaseException(db_error_internal, u"Not a date literal");
        auto part = [&](size_t at, size_t n) { return core::wstring(d.substr(at, n)); };
        core::wstring rest =
            part(4, 2) + u"-" + part(6, 2) + u" " + part(8, 2) + u":" + part(10, 2) + u":" + part(12, 2);
        int year = std::stoi(std::string(d.begin(), d.begin() + 4)) + yearOffset_;
        std::string y = std::to_string(year);
        while (y.size() < 4) y.insert(y.begin(), '0');
        out += u"CONVERT(DATETIME, '" + core::wstring(y.begin(), y.end()) + u"-" + rest + u"', 120)";
    }

    int fromEngineCalls = 0;
    int toEngineCalls = 0;
    int literalCalls = 0;

private:
    FakeDateConverter() = default;
    int yearOffset_ = 0;
};

}  // namespace korvane::testing
